// A pen and a brush made from their descriptions and selected into a device for one drawing
// call; the previous objects are selected back and both are deleted when it goes out of scope.
// The pen width is given in pixels and converted to the device's logical units.
#pragma once

#include "platform/gdi/CBrush.h"
#include "platform/gdi/CPen.h"

class CDC;

class KvSelectedPenBrush {
public:
    KvSelectedPenBrush(CDC* pDC, const LOGPEN& pen, const LOGBRUSH& brush);
    ~KvSelectedPenBrush();
    KvSelectedPenBrush(const KvSelectedPenBrush&) = delete;
    KvSelectedPenBrush& operator=(const KvSelectedPenBrush&) = delete;

    CBrush* Brush() { return &m_brush; }

private:
    CDC* m_dc;
    CPen m_pen;
    CBrush m_brush;
    CPen* m_oldPen = nullptr;
    CBrush* m_oldBrush = nullptr;
};
