// A pen and a list of points in the owner's logical coordinates: trend, dataset, grid and
// annotation lines. Long lines are handed to the device in chunks that share their joining
// segment, and the last vertex (which the device leaves out) is painted as a one-pixel dot.
#pragma once

#include "platform/gdi/GdiDefs.h"
#include "render/KvDrawPrimitive.h"

#include <vector>

class KvPolylinePrimitive : public KvDrawPrimitive {
public:
    using Points = std::vector<POINT>;

    // Most points one device call takes, for thin pens and for pens wider than one unit.
    static constexpr int kMaxThinChunk = 15000;
    static constexpr int kMaxWideChunk = 1000;

    // ---- construction -------------------------------------------------------------------
    KvPolylinePrimitive();
    explicit KvPolylinePrimitive(INT_PTR tag);

    // ---- primitive slots ----------------------------------------------------------------
    COLORREF GetColor() const override; // pen colour
    void SetColor(COLORREF color) override;
    void Reset() override; // empties the points
    void Draw(CDC* pDC, const RECT& clip) override;
    // Draws the points first..last only, for an owner that knows the rest cannot show: the pixels
    // Draw paints there. A patterned pen starts where Draw's chunk holding first starts, so the
    // pattern falls as in a whole draw.
    void DrawRange(CDC* pDC, const RECT& clip, size_t first, size_t last);

    // ---- pen, background and points -----------------------------------------------------
    virtual LOGPEN GetPen() const;
    virtual void SetPen(const LOGPEN& pen);
    virtual COLORREF GetBackColor() const;
    // Device background while drawing: the gaps of styled pens on an opaque background.
    virtual void SetBackColor(COLORREF color);
    virtual void CompactPoints();
    // The array itself, for the owner to fill in place.
    virtual Points& GetPoints();
    virtual void CopyPointsTo(Points& out) const;
    virtual void SetPoints(const Points& points);

private:
    int ConvertedPenWidth(CDC* pDC) const;
    // Points first..last, in the chunks a whole draw uses (from the start of first's chunk, or
    // from first itself when anyStart).
    void DrawChunks(CDC* pDC, int chunk, size_t first, size_t last, bool anyStart);
    void DrawLastPixel(CDC* pDC, const RECT& clip);

    LOGPEN m_pen{PS_SOLID, {0, 0}, 0};
    Points m_points;
    COLORREF m_backColor = 0xFFFFFF;
};
