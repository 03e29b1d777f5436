/*
 * Forwards palette calls to the handle-level functions with the held handle.
 */
#include "platform/gdi/CPalette.h"

BOOL CPalette::CreatePalette(const LOGPALETTE* lp) {
    return Attach(ToGdiObj(::CreatePalette(lp)));
}

int CPalette::GetEntryCount() const {
    WORD n = 0;
    // For a palette, GetObject writes the number of entries as one WORD; a failed call counts as
    // 0.
    return GetObject(sizeof(WORD), &n) ? n : 0;
}

UINT CPalette::GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const {
    return ::GetPaletteEntries(*this, start, count, entries);
}

CPalette* CPalette::FromHandle(HPALETTE pal) {
    return static_cast<CPalette*>(CGdiObject::FromHandle(ToGdiObj(pal)));
}
