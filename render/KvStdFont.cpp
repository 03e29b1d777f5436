#include "render/KvStdFont.h"

#include "platform/gdi/GdiApi.h"

#include <memory>

namespace {
// Made with the first object inside, so that it is destroyed at exit before the drawing device
// it was created from.
std::unique_ptr<KvStdFont>& SharedFont() {
    static std::unique_ptr<KvStdFont> font = std::make_unique<KvStdFont>();
    return font;
}
} // namespace

KvStdFont::KvStdFont() {
    LOGFONTW lf{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    const char16_t face[] = u"Arial";
    for (size_t i = 0; i < sizeof(lf.lfFaceName) / sizeof(lf.lfFaceName[0]); ++i)
        lf.lfFaceName[i] = i < sizeof(face) / sizeof(face[0]) ? face[i] : 0;
    CreateFontIndirectW(&lf);
}

KvStdFont::~KvStdFont() {
    try {
        DeleteObject();
    } catch (...) {
    }
}

KvStdFont* KvStdFont::GetShared() {
    if (!SharedFont())
        SharedFont() = std::make_unique<KvStdFont>();
    return SharedFont().get();
}

void KvStdFont::ReleaseShared() {
    SharedFont().reset();
}

KvStdFont* GetStdFont() {
    return KvStdFont::GetShared();
}
