// A closed, filled list of points in the owner's logical coordinates, outlined with a pen.
#pragma once

#include "platform/gdi/GdiDefs.h"
#include "render/KvDrawPrimitive.h"

#include <vector>

class KvPolygonPrimitive : public KvDrawPrimitive {
public:
    using Points = std::vector<POINT>;

    // Most points one device call takes; further points are not drawn.
    static constexpr int kMaxPoints = 15000;

    // ---- construction -------------------------------------------------------------------
    KvPolygonPrimitive();
    explicit KvPolygonPrimitive(INT_PTR tag);

    // ---- primitive slots ----------------------------------------------------------------
    COLORREF GetColor() const override;     // pen colour
    void SetColor(COLORREF color) override; // pen and brush colour
    void Reset() override;                  // empties the points
    void Draw(CDC* pDC, const RECT& clip) override;

    // ---- pen, brush and points ----------------------------------------------------------
    virtual LOGPEN GetPen() const;
    virtual void SetPen(const LOGPEN& pen);
    virtual LOGBRUSH GetBrush() const;
    virtual void SetBrush(UINT style, COLORREF color, ULONG_PTR hatch);
    virtual void CompactPoints();
    virtual void CopyPointsTo(Points& out) const;
    virtual Points& GetPoints();
    virtual void SetPoints(const Points& points);

private:
    LOGPEN m_pen{PS_SOLID, {0, 0}, 0};
    LOGBRUSH m_brush{BS_SOLID, 0, HS_CROSS};
    Points m_points;
};
