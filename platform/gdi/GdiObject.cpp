/*
 * Hands out drawing objects as handles that are simply the records' own addresses, so From has to
 * find an address in the registry before it may look inside the record. Creation enters the record
 * there. Delete only marks it while selections remain, and then the Unuse that ends the last one
 * frees it through Destroy.
 */
#include "platform/gdi/GdiObject.h"

#include <unordered_set>

#include "platform/gdi/CGdiObject.h"
#include "platform/gdi/PixelSurface.h"

namespace {
std::unordered_set<GdiObject*>& Registry() {
    static std::unordered_set<GdiObject*> live;
    return live;
}
int& LiveOfType(DWORD type) {
    static int counts[16] = {};
    return counts[type & 15];
}
} // namespace

// The object looked up last, the common case when one pen or brush is used over and over.
static GdiObject* gLastObject = nullptr;

GdiObject* GdiObject::From(HGDIOBJ h) {
    auto* obj = reinterpret_cast<GdiObject*>(h);
    if (obj && obj == gLastObject)
        return obj->deleted ? nullptr : obj;
    // Membership is tested before deleted is read, because a stale handle may point at freed
    // memory.
    if (!obj || !Registry().count(obj) || obj->deleted)
        return nullptr;
    gLastObject = obj;
    return obj;
}

GdiObject* GdiObject::From(DWORD type, HGDIOBJ h) {
    GdiObject* obj = From(h);
    return obj && obj->type == type ? obj : nullptr;
}

GdiObject* GdiObject::Create(DWORD type) {
    auto* obj = new GdiObject;
    obj->type = type;
    Registry().insert(obj);
    ++LiveOfType(type);
    return obj;
}

GdiObject* GdiObject::CreateStock(DWORD type) {
    auto* obj = new GdiObject;
    obj->type = type;
    obj->stock = true;
    Registry().insert(obj);
    return obj;
}

void GdiObject::Unuse() {
    if (--uses <= 0 && deleted)
        Destroy();
}

bool GdiObject::Delete() {
    if (stock)
        return false;
    // The live count drops once, at the first call, even if the record itself stays in use for
    // longer.
    if (!deleted) {
        deleted = true;
        --LiveOfType(type);
    }
    if (uses <= 0)
        Destroy();
    return true;
}

void GdiObject::Destroy() {
    Registry().erase(this);
    // From accepts this cached pointer without asking the registry, so it must not outlive the
    // record.
    if (gLastObject == this)
        gLastObject = nullptr;
    if (wrapper) {
        wrapper->m_hObject = nullptr;
        if (wrapperOwned)
            delete wrapper;
    }
    delete this;
}

int GdiObject::LiveCount(DWORD type) {
    if (type != 0)
        return LiveOfType(type);
    int n = 0;
    for (DWORD t = 1; t < 16; ++t)
        n += LiveOfType(t);
    return n;
}
