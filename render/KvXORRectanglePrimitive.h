// A halftone rubber band drawn with exclusive-or: drawing it twice with the same rectangle
// restores every pixel under it.
#pragma once

#include "render/KvDrawPrimitive.h"

class KvXORRectanglePrimitive : public KvDrawPrimitive {
public:
    KvXORRectanglePrimitive();
    explicit KvXORRectanglePrimitive(INT_PTR tag);

    void Reset() override; // empties the rectangle
    void Draw(CDC* pDC, const RECT& clip) override;

    virtual RECT GetRect() const;
    virtual void SetRect(const RECT& rect);

private:
    RECT m_rect{};
};
