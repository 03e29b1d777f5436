// A rectangular region (device units), used for clipping.
#pragma once

#include "platform/gdi/CGdiObject.h"

// Adds typed region calls to the handle ownership of CGdiObject. A default-constructed object
// holds no region, so one must be created or attached before the calls that change or test it.
class CRgn : public CGdiObject {
public:
    CRgn() = default;
    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRectRgnIndirect(const RECT* r);
    void SetRectRgn(int left, int top, int right, int bottom);
    void SetRectRgn(const RECT* r) { SetRectRgn(r->left, r->top, r->right, r->bottom); }
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    // Overwrites the region already held here; RGN_COPY ignores the second source.
    int CopyRgn(const CRgn* src) { return CombineRgn(src, nullptr, RGN_COPY); }
    int GetRgnBox(RECT* r) const;
    int OffsetRgn(int dx, int dy);
    BOOL PtInRegion(int x, int y) const;
    BOOL RectInRegion(const RECT* r) const;
    BOOL EqualRgn(const CRgn* other) const;
    operator HRGN() const { return reinterpret_cast<HRGN>(m_hObject); }
    static CRgn* FromHandle(HRGN rgn);
};
