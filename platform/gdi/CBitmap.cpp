/*
 * Creates bitmaps through the global GDI functions and reads their dimensions back from the
 * attached object.
 */
#include "platform/gdi/CBitmap.h"

#include "platform/gdi/CDC.h"

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return Attach(ToGdiObj(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height)));
}

int CBitmap::GetBitmap(BITMAP* bm) const {
    return GetObject(sizeof(BITMAP), bm);
}

SIZE CBitmap::GetSize() const {
    // Not initialised, so its fields may be read only after GetBitmap succeeds; otherwise the size
    // is 0 by 0.
    BITMAP bm;
    if (!GetBitmap(&bm))
        return SIZE{};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

CBitmap* CBitmap::FromHandle(HBITMAP bitmap) {
    return static_cast<CBitmap*>(CGdiObject::FromHandle(ToGdiObj(bitmap)));
}
