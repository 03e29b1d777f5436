// A frame of a physical width (hundredths of an inch) drawn inside a rectangle, in one of six
// styles: 0 none, 1 ridge, 2 groove, 3 sunken, 4 raised, 5 flat. Edges are on-screen edges
// (1 top, 4 bottom, 16 left, 64 right) whatever the mapping. With the themed flag the flat style
// takes its colour from the control painter's look.
#pragma once

#include "render/KvDrawPrimitive.h"

class KvBorderPrimitive : public KvDrawPrimitive {
public:
    KvBorderPrimitive();
    explicit KvBorderPrimitive(INT_PTR tag);

    void Reset() override; // every default
    void Draw(CDC* pDC, const RECT& clip) override;

    virtual COLORREF GetHighlightColor() const;
    virtual void SetHighlightColor(COLORREF color);
    virtual COLORREF GetShadowColor() const;
    virtual void SetShadowColor(COLORREF color);
    // A negative width is stored as 0.
    virtual void SetFrame(const RECT& rect, int style, int width, DWORD edges);
    virtual void GetFrame(RECT& rect, int& style, int& width, DWORD& edges) const;

    // The colour of the flat style (not a slot: the border has no single main colour).
    COLORREF GetFrameColor() const { return m_frameColor; }
    void SetFrameColor(COLORREF color) { m_frameColor = color; }
    int GetThemedFrame() const { return m_themedFrame; }
    void SetThemedFrame(int themed) { m_themedFrame = themed; }

private:
    struct Pens;
    void DrawEdges(CDC* pDC, const RECT& rect, DWORD set, DWORD onScreen, int lines, HPEN topLeft,
                   HPEN bottomRight) const;
    COLORREF FlatColor() const;

    int m_themedFrame = 0;
    int m_style = 5;
    int m_width = 3;
    DWORD m_edges = 85;
    RECT m_rect{};
    COLORREF m_frameColor;
    COLORREF m_highlightColor;
    COLORREF m_shadowColor;
};
