/*
 * Places a picture held elsewhere and lets its holder paint it. Each draw works out the box afresh
 * from the anchor, the alignment and the size under the device's current mapping, adds a margin,
 * moves the box clear of a neighbouring label and passes it to the holder. The primitive owns none
 * of the objects it points to, so they must outlive it or be unset first.
 */
#include "render/KvImagePrimitive.h"

#include "platform/gdi/CDC.h"
#include "platform/sys/RectOps.h"
#include "render/ImageHolder.h"
#include "render/KvDeviceUnits.h"
#include "render/KvLabelNeighbours.h"
#include "render/KvPointTextPrimitive.h"

#include <cstdlib>
#include <utility>

namespace {

using Place = KvAnchorPlacement;

} // namespace

KvImagePrimitive::KvImagePrimitive() = default;
KvImagePrimitive::KvImagePrimitive(INT_PTR tag) : KvDrawPrimitive(tag) {}

// ---- primitive slots ---------------------------------------------------------------------

void KvImagePrimitive::Reset() {
    // This makes layout ignore m_size, although GetSize still reports the old value until SetSize
    // is called.
    m_useNaturalSize = TRUE;
    m_x = m_y = 0;
    m_xRelative = m_yRelative = false;
    m_holder = nullptr;
    m_placementManager = nullptr;
    m_placementRecord = nullptr;
    m_owner = nullptr;
}

void KvImagePrimitive::Draw(CDC* pDC, const RECT& /*clip*/) {
    if (m_holder == nullptr || !IsVisible())
        return;
    RECT box = ComputeBox(pDC);
    // The margin is added before the neighbour check, so the gap is measured from the enlarged
    // box. The swap for a flipped axis comes last, so that the stored label box still has top <
    // bottom.
    InflateRect(&box, 1, 1);
    AvoidNeighbours(box);
    // The holder draws from the rectangle's top edge down: hand it the on-screen top.
    if (Place::ReadMapping(pDC).flipY)
        std::swap(box.top, box.bottom);
    m_holder->Render(pDC, box);
}

// Like a boxed text, a picture keeps clear of neighbouring scooter labels.
void KvImagePrimitive::AvoidNeighbours(RECT& box) {
    // Both links are needed: the manager answers the query and the record tells it whose label to
    // leave out. The call also stores the box when nothing overlaps, so labels drawn later can
    // keep clear of it.
    if (m_placementManager != nullptr && m_placementRecord != nullptr)
        m_placementManager->KeepApart(box, m_placementRecord, KvPointTextPrimitive::kNeighbourGap);
}

// ---- settings ----------------------------------------------------------------------------

DWORD KvImagePrimitive::GetAlignment() const {
    return m_alignment;
}
void KvImagePrimitive::SetAlignment(DWORD alignment) {
    m_alignment = alignment;
}
SIZE KvImagePrimitive::GetSize() const {
    return m_size;
}
void KvImagePrimitive::SetSize(int cx, int cy) {
    m_size = SIZE{cx, cy};
    // Only a pair of zeros selects the natural size; (0, 50) counts as an explicit size with no
    // width.
    m_useNaturalSize = cx == 0 && cy == 0;
}

void KvImagePrimitive::GetX(double& value, bool& relative) const {
    value = m_x;
    relative = m_xRelative;
}
void KvImagePrimitive::SetX(double value, bool relative) {
    m_x = value;
    m_xRelative = relative;
}
void KvImagePrimitive::GetY(double& value, bool& relative) const {
    value = m_y;
    relative = m_yRelative;
}
void KvImagePrimitive::SetY(double value, bool relative) {
    m_y = value;
    m_yRelative = relative;
}

// ---- layout ------------------------------------------------------------------------------

SIZE KvImagePrimitive::LogicalSize(CDC* pDC) const {
    // This reads the holder without a check; ComputeBox has already returned when there is none.
    SIZE size = m_useNaturalSize ? m_holder->GetSizePixels(nullptr) : m_size;
    // The signs are dropped so that the box cannot turn inside out.
    size.cx = std::labs(size.cx);
    size.cy = std::labs(size.cy);
    pDC->DPtoLP(&size);
    if (pDC->IsPrinting()) {
        // Without this a picture would shrink on paper by the ratio of the resolutions. A width of
        // 100 with a 96 dpi screen and a 600 dpi printer becomes 625.
        size.cx =
            MulDiv(size.cx, pDC->GetDeviceCaps(LOGPIXELSX), KvDeviceUnits::ScreenCaps(LOGPIXELSX));
        size.cy =
            MulDiv(size.cy, pDC->GetDeviceCaps(LOGPIXELSY), KvDeviceUnits::ScreenCaps(LOGPIXELSY));
    }
    return size;
}

RECT KvImagePrimitive::ComputeBox(CDC* pDC) const {
    if (m_holder == nullptr)
        return RECT{};
    Place::Mapping m = Place::ReadMapping(pDC);
    // Each axis resolves its anchor separately, so one may be a fraction of the window while the
    // other is a logical coordinate.
    POINT anchor{Place::Anchor(m_x, m_xRelative, m.windowOrg.x, m.windowExt.cx),
                 Place::Anchor(m_y, m_yRelative, m.windowOrg.y, m.windowExt.cy)};
    return Place::PlaceBox(m_alignment, m, anchor, LogicalSize(pDC));
}
