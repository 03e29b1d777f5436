// A circle around a centre, drawn with a pen and a brush (bounding box as for Ellipse).
#pragma once

#include "platform/gdi/GdiDefs.h"
#include "render/KvDrawPrimitive.h"

class KvCirclePrimitive : public KvDrawPrimitive {
public:
    KvCirclePrimitive();
    explicit KvCirclePrimitive(INT_PTR tag);

    COLORREF GetColor() const override;
    void SetColor(COLORREF color) override;
    void Reset() override; // centre (0, 0), radius 0
    void Draw(CDC* pDC, const RECT& clip) override;

    virtual LOGPEN GetPen() const;
    virtual void SetPen(const LOGPEN& pen);
    virtual LOGBRUSH GetBrush() const;
    virtual void SetBrush(const LOGBRUSH& brush);
    virtual void GetCircle(POINT& centre, int& radius) const;
    virtual void SetCircle(const POINT& centre, int radius);

private:
    LOGPEN m_pen;
    LOGBRUSH m_brush;
    POINT m_centre{};
    int m_radius = 0;
};
