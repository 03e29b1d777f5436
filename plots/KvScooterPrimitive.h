// One scooter: a cursor line across the plot with a three-dimensional edge (highlight on the
// on-screen left or top, shadow on the other side) and a stack of value bubbles, one per text,
// spread evenly along the line. The bubbles sit right of a vertical line, and go to its left
// near the window's right edge or when another scooter stands where they would be. In
// exclusive-or mode only the centre line is drawn, so drawing it twice restores the picture (the
// ghost of a drag).
//
// Its handle is its tag. The label (usually the time) is shown by a text primitive of the
// manager's label band, which reports where its box went (labelBox).
#pragma once

#include "platform/gdi/GdiDefs.h"
#include "render/KvDrawPrimitive.h"

#include <string>
#include <vector>

class KvVertScooterMgrObject;

class KvScooterPrimitive : public KvDrawPrimitive {
public:
    using Texts = std::vector<std::u16string>;
    using Colors = std::vector<COLORREF>;

    // ---- construction: the defaults of Reset ------------------------------------------------
    KvScooterPrimitive();
    explicit KvScooterPrimitive(INT_PTR tag);

    // ---- primitive slots ----------------------------------------------------------------
    COLORREF GetColor() const override; // the centre line
    void SetColor(COLORREF color) override;
    // System button colours, white bubbles, extent 0..5000, vertical, no texts, position 0, not
    // exclusive-or, no manager; the label is kept.
    void Reset() override;
    void Draw(CDC* pDC, const RECT& clip) override;

    // ---- geometry and texts ---------------------------------------------------------------
    // The line runs from begin to end along its length; vertical unless horizontal.
    void SetExtent(int begin, int end, bool horizontal);
    void GetExtent(int& begin, int& end, bool& horizontal) const;
    // Null texts or colours empty them; the colours are padded with the line colour up to the
    // number of texts.
    void SetPositionAndTexts(int position, const Texts* texts, const Colors* colors);
    void GetPositionAndTexts(int* position, Texts* texts, Colors* colors) const;
    int GetPosition() const { return m_position; }
    int GetValueCount() const { return static_cast<int>(m_valueTexts.size()); }
    // New texts drawn at once (with a solid fill) over the bubbles at the current position.
    void UpdateTexts(CDC* pDC, const Texts* texts, const Colors* colors);
    // Width and height of one bubble, in logical units, with the bubble font selected.
    SIZE MeasureBubble(CDC* pDC) const;
    // Every bubble, filled with the bubble brush or, when solid, with a solid brush of its colour.
    void DrawBubbles(CDC* pDC, bool solid);

    // ---- appearance, set by the manager ---------------------------------------------------
    COLORREF highlightColor = 0;
    COLORREF shadowColor = 0;
    COLORREF bubbleOutlineColor = 0;
    LOGBRUSH bubbleBrush{BS_SOLID, 0xFFFFFF, HS_CROSS};
    // When not 0, a bubble is (this + 1) widths of "M" wide; never negative.
    void SetBubbleWidthInChars(int chars) { m_bubbleWidthInChars = chars < 0 ? 0 : chars; }
    int GetBubbleWidthInChars() const { return m_bubbleWidthInChars; }
    // 1: only the centre line, with exclusive-or.
    int xorMode = 0;
    // The manager whose other scooters the bubbles keep clear of; not owned.
    KvVertScooterMgrObject* manager = nullptr;
    std::u16string label;
    // The label's box as its text primitive last placed it (the label band's logical units).
    RECT labelBox{};

private:
    void DrawLine(CDC* pDC);
    RECT PlaceBubble(CDC* pDC, int index, SIZE bubble) const;

    COLORREF m_lineColor = 0;
    int m_begin = 0;
    int m_end = 5000;
    bool m_horizontal = false;
    int m_bubbleWidthInChars = 0;
    Texts m_valueTexts;
    Colors m_valueColors;
    int m_position = 0;
};
