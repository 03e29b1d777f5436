#include "render/KvAnchorPlacement.h"

#include "platform/gdi/CDC.h"
#include "render/KvDeviceUnits.h"

#include <algorithm>

namespace {

// Places a span of length `size` on `anchor` along one axis. `nearBit`, `farBit` and `centreBit`
// name the on-screen near edge (top or left), far edge and centre; when the axis is flipped the
// on-screen near edge is the larger logical coordinate.
void PlaceSpan(DWORD bits, DWORD nearBit, DWORD farBit, DWORD centreBit, bool flipped, int anchor,
               int size, LONG& low, LONG& high) {
    low = anchor;
    if (bits & nearBit)
        low = flipped ? anchor - size : anchor;
    if (bits & farBit)
        low = flipped ? anchor : anchor - size;
    if (bits & centreBit)
        low = anchor - size / 2;
    high = low + size;
}

} // namespace

KvAnchorPlacement::Mapping KvAnchorPlacement::ReadMapping(CDC* pDC) {
    return Mapping{pDC->GetWindowExt(), pDC->GetWindowOrg(), KvDeviceUnits::IsFlippedX(pDC),
                   KvDeviceUnits::IsFlippedY(pDC)};
}

int KvAnchorPlacement::Anchor(double value, bool relative, LONG origin, LONG extent) {
    return relative ? origin + ToCoordinate(extent * value) : ToCoordinate(value);
}

RECT KvAnchorPlacement::PlaceBox(DWORD alignment, const Mapping& m, POINT anchor, SIZE size) {
    RECT box{};
    PlaceSpan(alignment, kLeft, kRight, kHCentre, m.flipX, anchor.x, size.cx, box.left, box.right);
    PlaceSpan(alignment, kTop, kBottom, kVCentre, m.flipY, anchor.y, size.cy, box.top, box.bottom);
    return box;
}

int KvAnchorPlacement::ToCoordinate(double v) {
    constexpr double kLimit = 1e9;
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}
