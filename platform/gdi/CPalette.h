// A logical palette. On the true-colour surfaces of this device selecting and realizing it has no
// visible effect, but it is a real object with its entries.
#pragma once

#include "platform/gdi/CGdiObject.h"

class CPalette : public CGdiObject {
public:
    CPalette() = default;
    BOOL CreatePalette(const LOGPALETTE* lp);
    int GetEntryCount() const;
    UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const;
    operator HPALETTE() const { return reinterpret_cast<HPALETTE>(m_hObject); }
    static CPalette* FromHandle(HPALETTE pal);
};
