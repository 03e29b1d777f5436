/*
 * Keeps a device's pen and brush replaced from construction to destruction.
 */
#include "render/KvSelectedPenBrush.h"

#include "platform/gdi/CDC.h"
#include "render/KvDeviceUnits.h"

KvSelectedPenBrush::KvSelectedPenBrush(CDC* pDC, const LOGPEN& pen, const LOGBRUSH& brush)
    : m_dc(pDC) {
    LOGPEN lp = pen;
    lp.lopnWidth.x = KvDeviceUnits::PixelsToLogicalX(pDC, lp.lopnWidth.x);
    m_pen.CreatePenIndirect(&lp);
    m_brush.CreateBrushIndirect(&brush);
    m_oldPen = pDC->SelectObject(&m_pen);
    m_oldBrush = pDC->SelectObject(&m_brush);
}

// This body runs before the members are destroyed, so both objects are out of the device by the
// time they are deleted.
KvSelectedPenBrush::~KvSelectedPenBrush() {
    m_dc->SelectObject(m_oldBrush);
    m_dc->SelectObject(m_oldPen);
}
