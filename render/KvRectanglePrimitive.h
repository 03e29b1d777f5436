// A rectangle drawn with a pen and a brush, extended by one pixel on its on-screen right and
// bottom so that the outline covers the whole rectangle. Fill mode 1 paints the themed background
// of the control painter instead (on the screen; a printer gets pen and brush).
#pragma once

#include "platform/gdi/GdiDefs.h"
#include "render/KvDrawPrimitive.h"

class KvRectanglePrimitive : public KvDrawPrimitive {
public:
    KvRectanglePrimitive();
    explicit KvRectanglePrimitive(INT_PTR tag);

    COLORREF GetColor() const override;     // pen colour
    void SetColor(COLORREF color) override; // pen and brush colour
    void Reset() override;                  // empties the rectangle
    void Draw(CDC* pDC, const RECT& clip) override;

    virtual LOGPEN GetPen() const;
    virtual void SetPen(const LOGPEN& pen);
    virtual LOGBRUSH GetBrush() const;
    virtual void SetBrush(const LOGBRUSH& brush);
    virtual RECT GetRect() const;
    virtual void SetRect(const RECT& rect);

    // 0: pen and brush; 1: the control painter's themed background.
    int GetFillMode() const { return m_fillMode; }
    void SetFillMode(int mode) { m_fillMode = mode; }

private:
    LOGPEN m_pen;
    LOGBRUSH m_brush;
    RECT m_rect{};
    int m_fillMode = 0;
};
