/*
 * Maps a logical rectangle onto a device rectangle by changing a device's window and viewport, and
 * undoes that later. Apply saves each old setting as it replaces it, and Restore, also run by the
 * destructor, writes them back. The two axis scales are computed from the same rectangles and
 * origin bits but are independent of any device. The device passed to Apply is only pointed to, so
 * it must outlive the mapping or Restore must run first.
 */
#include "layout/KvMapRect.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiApi.h"

#include <algorithm>
#include <utility>

KvMapRect::KvMapRect() {
    // GetClipRgn copies into an existing region, so Apply needs this placeholder handle; its
    // initial size does not matter.
    m_savedClipRegion = ::CreateRectRgn(0, 0, 1, 1);
}

KvMapRect::KvMapRect(CDC* pDC, const RECT& deviceRect, const RECT& logicalRect, bool clip,
                     int mapMode, DWORD origin, bool setViewportOrigin)
    : m_clip(clip), m_deviceRect(deviceRect), m_logicalRect(logicalRect), m_mapMode(mapMode),
      m_origin(origin) {
    m_savedClipRegion = ::CreateRectRgn(0, 0, 1, 1);
    RebuildScales();
    Apply(pDC, setViewportOrigin);
}

KvMapRect::~KvMapRect() {
    // An exception leaving a destructor would end the program, so it is swallowed and the region
    // is still deleted.
    try {
        Restore();
    } catch (...) {
    }
    if (m_savedClipRegion)
        ::DeleteObject(m_savedClipRegion);
}

void KvMapRect::SetClip(bool clip) {
    m_clip = clip;
}
bool KvMapRect::GetClip() const {
    return m_clip;
}

void KvMapRect::SetDeviceRect(const RECT& rect) {
    m_deviceRect = rect;
    RebuildScales();
}

void KvMapRect::GetDeviceRect(RECT& rect) const {
    rect = m_deviceRect;
}

void KvMapRect::SetLogicalRect(const RECT& rect) {
    m_logicalRect = rect;
    RebuildScales();
}

void KvMapRect::GetLogicalRect(RECT& rect) const {
    rect = m_logicalRect;
}
void KvMapRect::SetMapMode(int mode) {
    // The scales do not depend on the mode, so nothing is rebuilt; a mapping already applied keeps
    // its mode until the next Apply.
    m_mapMode = mode;
}
int KvMapRect::GetMapMode() const {
    return m_mapMode;
}

void KvMapRect::SetOrigin(DWORD origin) {
    m_origin = origin;
    RebuildScales();
}

DWORD KvMapRect::GetOrigin() const {
    return m_origin;
}

void KvMapRect::RebuildScales() {
    const RECT& d = m_deviceRect;
    const RECT& l = m_logicalRect;
    m_xScale.SetDeviceRange(d.left, d.right);
    if (m_origin & 0x40)
        m_xScale.SetLogicalRange(l.right, l.left);
    else
        m_xScale.SetLogicalRange(l.left, l.right);
    m_yScale.SetDeviceRange(d.top, d.bottom);
    if (m_origin & 0x04)
        m_yScale.SetLogicalRange(l.bottom, l.top);
    else
        m_yScale.SetLogicalRange(l.top, l.bottom);
}

void KvMapRect::Apply(CDC* pDC, bool setViewportOrigin) {
    const RECT& d = m_deviceRect;
    const RECT& l = m_logicalRect;
    // A zero width or height is refused because it would give a zero extent to divide by. The
    // m_applied test keeps a second call from overwriting the saved settings with mapped ones.
    if (m_applied || !pDC || l.right == l.left || l.bottom == l.top || d.right == d.left ||
        d.bottom == d.top)
        return;
    m_device = pDC;
    // GetClipRgn answers 1 when a region was copied, 0 when there is none and -1 on failure.
    // Restore selects the copy only for 1, otherwise it removes clipping.
    m_hadClipRegion = ::GetClipRgn(pDC->GetSafeHdc(), m_savedClipRegion) > 0;
    // The clip must be set before the mapping changes, since d is in the device's current
    // coordinates. GDI excludes right and bottom, so the + 1 keeps the edge pixels.
    if (m_clip)
        pDC->IntersectClipRect(d.left, d.top, d.right + 1, d.bottom + 1);

    // The corners are converted from the device's current logical coordinates so that a mapping
    // applied inside another one lands where the outer mapping puts it.
    POINT corners[2] = {{d.left, d.top}, {d.right, d.bottom}};
    // Swapping the corners flips the axis: for 10 to 110 the viewport origin becomes 110 and the
    // extent 10 - 110 = -100, so logical left lands on the right edge.
    if (m_origin & 0x40)
        std::swap(corners[0].x, corners[1].x);
    if (m_origin & 0x04)
        std::swap(corners[0].y, corners[1].y);
    pDC->LPtoDP(corners, 2);

    // The mode comes first because GDI ignores extent calls in fixed-scale modes such as MM_TEXT.
    m_savedMapMode = pDC->SetMapMode(m_mapMode);
    m_savedWindowOrg = pDC->SetWindowOrg(l.left, l.top);
    m_savedWindowExt = pDC->SetWindowExt(l.right - l.left, l.bottom - l.top);
    if (setViewportOrigin)
        m_savedViewportOrg = pDC->SetViewportOrg(corners[0].x, corners[0].y);
    else
        m_savedViewportOrg = pDC->GetViewportOrg();
    m_savedViewportExt =
        pDC->SetViewportExt(corners[1].x - corners[0].x, corners[1].y - corners[0].y);
    m_applied = true;
}

void KvMapRect::Restore() {
    if (!m_applied)
        return;
    CDC* pDC = m_device;
    // For the same reason the extents go back before the map mode, while the mode set by Apply is
    // still active.
    pDC->SetWindowOrg(m_savedWindowOrg.x, m_savedWindowOrg.y);
    pDC->SetWindowExt(m_savedWindowExt.cx, m_savedWindowExt.cy);
    pDC->SetViewportOrg(m_savedViewportOrg.x, m_savedViewportOrg.y);
    pDC->SetViewportExt(m_savedViewportExt.cx, m_savedViewportExt.cy);
    pDC->SetMapMode(m_savedMapMode);
    ::SelectClipRgn(pDC->GetSafeHdc(), m_hadClipRegion ? m_savedClipRegion : nullptr);
    m_applied = false;
    m_device = nullptr;
}

bool KvMapRect::ClipToLogical(RECT& rect) {
    RECT common;
    if (!::IntersectRect(&common, &rect, &m_logicalRect))
        return false;
    POINT p1{rect.left, rect.top};
    POINT p2{rect.right, rect.bottom};
    for (POINT* p : {&p1, &p2}) {
        if (::PtInRect(&m_logicalRect, *p)) {
            p->x = m_xScale.DeviceToLogical(p->x);
            p->y = m_yScale.DeviceToLogical(p->y);
        }
    }
    // A flipped axis turns left into the larger value, so the corners are sorted again.
    rect = RECT{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.x, p2.x),
                std::max(p1.y, p2.y)};
    return true;
}
