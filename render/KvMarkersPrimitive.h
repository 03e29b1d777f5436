// One marker symbol at each of a list of points, in one of fourteen styles, one colour and a
// physical size. It draws only through DrawMarkers, which skips markers outside the visible area
// before any device call; the base Draw (which draws nothing) is left as it is, so markers inside
// a graphic are not drawn with it.
#pragma once

#include "platform/gdi/GdiDefs.h"
#include "render/KvDrawPrimitive.h"

#include <vector>

// Marker styles (the automation enumeration kvMarkerStyleEnum).
enum kvMarkerStyleEnum {
    kvNullMarker = 0,
    kvSquareMarker = 1,
    kvDiamondMarker = 2,
    kvCircleMarker = 3,
    kvUpTriangleMarker = 4,
    kvDownTriangleMarker = 5,
    kvPlusMarker = 6,
    kvXMarker = 7,
    kvEmptySquareMarker = 8,
    kvEmptyDiamondMarker = 9,
    kvEmptyCircleMarker = 10,
    kvEmptyUpTriangleMarker = 11,
    kvEmptyDownTriangleMarker = 12,
    kvStarMarker = 13,
};

class KvMarkersPrimitive : public KvDrawPrimitive {
public:
    using Points = std::vector<POINT>;

    // ---- construction -------------------------------------------------------------------
    explicit KvMarkersPrimitive(INT_PTR tag = 0);

    // ---- primitive slots ----------------------------------------------------------------
    COLORREF GetColor() const override;     // the pen colour
    void SetColor(COLORREF color) override; // pen and brush colour together
    void Reset() override;                  // empties the points

    // ---- style, size and points ---------------------------------------------------------
    virtual int GetStyle() const;
    virtual void SetStyle(int style); // any value; values outside 0..13 draw nothing
    // Size in hundredths of an inch; 0 or less is stored as 1.
    virtual int GetSize() const;
    virtual void SetSize(int size);
    virtual void CompactPoints();
    virtual Points& GetPoints();
    virtual void CopyPointsTo(Points& out) const;
    virtual void SetPoints(const Points& points);
    // Draws every marker whose box intersects area (logical coordinates, strict comparison).
    virtual void DrawMarkers(CDC* pDC, const RECT& clip, const RECT& area);
    // The same for the points first..last only, for an owner that knows the others lie outside
    // area (its points ordered along x): the pixels are those DrawMarkers paints.
    void DrawMarkerRange(CDC* pDC, const RECT& clip, const RECT& area, size_t first, size_t last);
    // How far a marker's box reaches from its point along x, in the device's logical units.
    LONG ReachX(CDC* pDC) const;

private:
    struct Extent {
        int sx, sy; // marker width and height in logical units
        POINT p;    // one device pixel in logical units
    };
    Extent MeasureExtent(CDC* pDC) const;
    RECT Box(POINT pt, const Extent& e) const;
    void DrawShape(CDC* pDC, POINT pt, const RECT& box, const Extent& e);
    void DrawDistinct(CDC* pDC, const Extent& e, const RECT& area, const POINT* points,
                      size_t count);

    LOGPEN m_pen{PS_SOLID, {0, 0}, 0};
    LOGBRUSH m_brush{BS_SOLID, 0, HS_CROSS};
    int m_size = 5;
    int m_style = kvSquareMarker;
    Points m_points;
};
