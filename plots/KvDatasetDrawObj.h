// The XY plot of one series of (x, y) points: a marker at every good point and, unless the line
// style is the null style (5), the runs of good points joined by polylines, straight or stepped.
// Datasets of custom charts and trends of XY charts each embed one. Points live in the logical
// rectangle L of the object (0..5000 on both axes by default); the x range maps onto
// L.left..L.right and the y range onto L.bottom..L.top. The object keeps the values it was built
// from, so a range change re-maps every stored point in place from its values, exactly, without
// reading the owner's data again. The object's own graphic carries further primitives of the owner
// (a trend's regression line), drawn over the points in the same logical coordinates.
//
// Coordinates never overflow: a value beyond the range, infinite included, maps to at most 2^26
// logical units beyond the plot on its own side. A point whose x or y is not a number is drawn as
// a gap, like a point flagged bad.
#pragma once

#include "platform/gdi/GdiDefs.h"
#include "plots/KvPolylineLayer.h"

#include <cstdint>
#include <span>
#include <vector>

class KvDataset;
class KvPolylinePrimitive;
class KvTrend;
class KvTrendMarkers;

class KvDatasetDrawObj : public KvPolylineLayer {
public:
    // ---- construction -------------------------------------------------------------------
    KvDatasetDrawObj();
    ~KvDatasetDrawObj() override; // ClearXYPlot, then releases the markers object

    // ---- owners (not owned; set once by the dataset or the trend that embeds the plot) ------
    void SetDatasetOwner(KvDataset* dataset) { m_datasetOwner = dataset; }
    KvDataset* GetDatasetOwner() const { return m_datasetOwner; }
    void SetTrendOwner(KvTrend* trend) { m_trendOwner = trend; }
    KvTrend* GetTrendOwner() const { return m_trendOwner; }

    // ---- building -------------------------------------------------------------------------
    // Point i is (x[i], y[i]), drawn when good[i] is non-zero. The three arrays must have the
    // same length; otherwise the plot is left empty and false is returned. The values are
    // copied; the overload taking vectors by value adopts them without a copy.
    bool BuildXYPlot(std::span<const double> x, std::span<const double> y,
                     std::span<const std::uint8_t> good);
    bool BuildXYPlot(std::vector<double>&& x, std::vector<double>&& y,
                     std::vector<std::uint8_t>&& good);
    // Empties the markers and polylines and forgets the values.
    void ClearXYPlot();

    // ---- ranges (re-map the stored points in place) ----------------------------------------
    // x value a at L.left and b at L.right; nothing happens when a equals b, either is not a
    // finite number, or the range is already set.
    void SetXRange(double a, double b);
    // y value a at L.bottom and b at L.top; the same rules.
    void SetYRange(double a, double b);
    double GetXLeftValue() const { return m_xLeftValue; }
    double GetXRightValue() const { return m_xRightValue; }
    double GetYBottomValue() const { return m_yBottomValue; }
    double GetYTopValue() const { return m_yTopValue; }
    double GetXFactor() const { return m_xFactor; }
    double GetYFactor() const { return m_yFactor; }
    // Stepped: each good point is followed by a corner at the next good point's x.
    void SetStepped(bool stepped);
    bool GetStepped() const { return m_stepped; }

    // ---- mapping ----------------------------------------------------------------------------
    // The logical point of the values (x, y) in the current ranges, limited to +-2^26.
    POINT MapPoint(double x, double y);
    // The values at a logical point (the inverse of MapPoint, without its limits).
    double XValueAt(int px);
    double YValueAt(int py);
    // The plotted point whose logical x is nearest to x (the first of equally near ones): its x
    // is returned and its values written. Without polylines x comes back unchanged and the
    // values are left alone.
    int NearestPoint(int x, double& xValue, double& yValue);
    // The y value of the line at logical x (interpolated between points); false where no
    // polyline covers x.
    bool ValueAtX(int x, double& yValue);

    // ---- parts ----------------------------------------------------------------------------
    KvTrendMarkers* GetMarkers() const { return m_markers; }
    // The runs of good points. While the line is hidden they are mapped only when asked for.
    const std::vector<KvPolylinePrimitive*>& GetPolylines();
    bool IsLineVisible() const { return m_lineVisible; }
    // The values of the last build (empty after ClearXYPlot).
    const std::vector<double>& GetXValues() const { return m_x; }
    const std::vector<double>& GetYValues() const { return m_y; }
    const std::vector<std::uint8_t>& GetGoodFlags() const { return m_good; }

    // ---- draw object slots (overrides call the base) ------------------------------------
    // The line's colour and the markers'.
    void SetForeColor(COLORREF color, bool propagate) override;
    // The polylines (when the line is visible), the markers, then the object's graphic.
    void Draw(CDC* pDC, const RECT& clip) override;

    // ---- plot layer slots ---------------------------------------------------------------
    // Style 5 (null) hides the polylines and keeps the markers; any other style shows them.
    void SetLineStyle(int style) override;

private:
    static bool IsRange(double a, double b);
    bool IsDrawn(std::size_t i) const;
    void MapAll();
    void ForgetPolylines();

    KvDataset* m_datasetOwner = nullptr;
    KvTrend* m_trendOwner = nullptr;
    KvTrendMarkers* m_markers = nullptr;
    bool m_lineVisible = true;
    bool m_stepped = false;
    bool m_polylinesMapped = true; // false: the values changed while the line was hidden
    double m_xLeftValue = 0.0;
    double m_xRightValue = 5000.0;
    double m_yBottomValue = 5000.0;
    double m_yTopValue = 0.0;
    double m_xFactor = 1.0;
    double m_yFactor = 1.0;
    std::vector<double> m_x;
    std::vector<double> m_y;
    std::vector<std::uint8_t> m_good;
};
