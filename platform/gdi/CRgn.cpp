/*
 * Forwards region operations to the handle-level functions; the create methods attach a new
 * region, while SetRectRgn, CombineRgn and OffsetRgn change the one already held.
 */
#include "platform/gdi/CRgn.h"

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
    return Attach(ToGdiObj(::CreateRectRgn(left, top, right, bottom)));
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* r) {
    return Attach(ToGdiObj(::CreateRectRgnIndirect(r)));
}

void CRgn::SetRectRgn(int left, int top, int right, int bottom) {
    ::SetRectRgn(*this, left, top, right, bottom);
}

// A null operand goes on as a null handle, which suits RGN_COPY, where only the first source is
// read.
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
    return ::CombineRgn(*this, a ? HRGN(*a) : nullptr, b ? HRGN(*b) : nullptr, mode);
}

int CRgn::GetRgnBox(RECT* r) const {
    return ::GetRgnBox(*this, r);
}

int CRgn::OffsetRgn(int dx, int dy) {
    return ::OffsetRgn(*this, dx, dy);
}

BOOL CRgn::PtInRegion(int x, int y) const {
    return ::PtInRegion(*this, x, y);
}

BOOL CRgn::RectInRegion(const RECT* r) const {
    return ::RectInRegion(*this, r);
}

// A null other counts as unequal and is not dereferenced.
BOOL CRgn::EqualRgn(const CRgn* other) const {
    return other && ::EqualRgn(*this, *other);
}

CRgn* CRgn::FromHandle(HRGN rgn) {
    return static_cast<CRgn*>(CGdiObject::FromHandle(ToGdiObj(rgn)));
}
