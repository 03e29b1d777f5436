// One straight tick of a fixed physical length (hundredths of an inch) from an anchor point: axis
// and grid ticks. The direction uses the edge bits: 1 toward smaller y, 4 toward larger y, 16
// toward smaller x, 64 toward larger x; 5 and 80 are vertical and horizontal ticks centred on the
// anchor.
#pragma once

#include "platform/gdi/GdiDefs.h"
#include "render/KvDrawPrimitive.h"

class KvFixedLenSegmentPrimitive : public KvDrawPrimitive {
public:
    enum Direction : int {
        kUp = 1,
        kDown = 4,
        kVerticalCentred = 5,
        kLeft = 16,
        kRight = 64,
        kHorizontalCentred = 80,
    };

    // ---- construction -------------------------------------------------------------------
    KvFixedLenSegmentPrimitive();
    explicit KvFixedLenSegmentPrimitive(INT_PTR tag);

    // ---- primitive slots ----------------------------------------------------------------
    COLORREF GetColor() const override; // pen colour
    void SetColor(COLORREF color) override;
    void Reset() override; // anchor (0, 0), length 100, direction 64
    void Draw(CDC* pDC, const RECT& clip) override;

    // ---- pen and geometry ---------------------------------------------------------------
    virtual LOGPEN GetPen() const;
    virtual void SetPen(const LOGPEN& pen);
    virtual void GetGeometry(POINT& anchor, int& length, int& direction) const;
    virtual void SetGeometry(POINT anchor, int length, int direction);

private:
    LOGPEN m_pen{PS_SOLID, {0, 0}, 0};
    POINT m_anchor{0, 0};
    int m_length = 100;
    int m_direction = kRight;
};
