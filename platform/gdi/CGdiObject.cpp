/*
 * Ties a C++ wrapper to its handle through two links: m_hObject here and the wrapper pointer in
 * the GdiObject. Attach and FromHandle set them, Detach cuts them, and DeleteObject detaches
 * before it deletes.
 */
#include "platform/gdi/CGdiObject.h"

#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CFont.h"
#include "platform/gdi/CPalette.h"
#include "platform/gdi/CPen.h"
#include "platform/gdi/CRgn.h"
#include "platform/gdi/GdiObject.h"

CGdiObject::~CGdiObject() {
    DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ obj) {
    GdiObject* o = GdiObject::From(obj);
    if (!o)
        return FALSE;
    m_hObject = obj;
    // The first wrapper attached stays the one FromHandle answers; a second one holds the handle
    // without replacing it.
    if (!o->wrapper) {
        o->wrapper = this;
        o->wrapperOwned = false;
    }
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    if (GdiObject* o = GdiObject::From(h))
        if (o->wrapper == this)
            o->wrapper = nullptr;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject)
        return FALSE;
    // Detaching first clears both links, so the object no longer points to this wrapper while it
    // is being deleted.
    return ::DeleteObject(Detach());
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ obj) {
    GdiObject* o = GdiObject::From(obj);
    if (!o)
        return nullptr;
    if (o->wrapper)
        return o->wrapper;
    CGdiObject* w = nullptr;
    // The class must match the object type, because the typed FromHandle functions static_cast the
    // result without a check.
    switch (o->type) {
    case OBJ_PEN:
        w = new CPen;
        break;
    case OBJ_BRUSH:
        w = new CBrush;
        break;
    case OBJ_FONT:
        w = new CFont;
        break;
    case OBJ_REGION:
        w = new CRgn;
        break;
    case OBJ_BITMAP:
        w = new CBitmap;
        break;
    case OBJ_PAL:
        w = new CPalette;
        break;
    default:
        w = new CGdiObject;
        break;
    }
    w->m_hObject = obj; // kept with the object and deleted with it
    o->wrapper = w;
    o->wrapperOwned = true;
    return w;
}

int CGdiObject::GetObject(int size, void* buffer) const {
    return ::GetObjectW(m_hObject, size, buffer);
}

UINT CGdiObject::GetObjectType() const {
    return ::GetObjectType(m_hObject);
}

BOOL CGdiObject::CreateStockObject(int index) {
    return Attach(::GetStockObject(index));
}
