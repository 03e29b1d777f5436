// The bars plot: the bars of one bar collection as rectangles side by side across the logical
// rectangle L (0..5000 by default), equal widths in collection order from L.left, each rising or
// falling from the base value to the bar's value. It remembers the smallest and largest value of
// the last build (the base included), can choose a round value range from them, and re-maps its
// rectangles in place when the value range or the base changes.
//
// The object keeps the values it was built from, so a re-mapping places every edge exactly from
// its value. Coordinates never overflow: a value beyond the range, infinite included, maps to at
// most 2^26 logical units beyond the plot on its own side; a value that is no number sits at the
// base.
#pragma once

#include "layout/KvStdDrawObject.h"
#include "platform/gdi/GdiDefs.h"

#include <span>
#include <vector>

class KvChartServices;
class KvRectanglePrimitive;

// What the plot needs of one bar.
struct KvBarLook {
    double value = 0.0;
    COLORREF lineColor = 0;
    COLORREF fillColor = 0;
};

class KvBarsDrawObj : public KvStdDrawObject {
public:
    // ---- construction -------------------------------------------------------------------
    // The chart (not owned) is asked for its grid divisions and told of new value ranges.
    explicit KvBarsDrawObj(KvChartServices* chart = nullptr);
    ~KvBarsDrawObj() override; // ClearBars

    void SetChart(KvChartServices* chart) { m_chart = chart; }
    KvChartServices* GetChart() const { return m_chart; }

    // ---- building -------------------------------------------------------------------------
    // One rectangle per bar, outlined in the bar's line colour with a solid pen and filled with
    // its fill colour. With autoscale on, the base becomes 0 and the range a round one first.
    void BuildBars(std::span<const KvBarLook> bars);
    // Deletes every rectangle.
    void ClearBars();

    // ---- value range and base (re-map the rectangles in place) ----------------------------
    // Value a at L.bottom and b at L.top. A range that is no range (a equal to b, or either not
    // a finite number) leaves the mapping alone; so does the range already set. A chart is asked
    // to refresh its value axis after a change.
    void SetValueRange(double a, double b);
    // The value the bars start from; edges at the old base move to the new one.
    void SetBaseValue(double base);
    // On: the round range of the last build is applied at once and by every build.
    void SetAutoscale(bool on);
    bool GetAutoscale() const { return m_autoscale; }
    // The round range for the values of the last build over the chart's division count.
    void ComputeNiceRange(double& low, double& high) const;
    // The round range for values from minimum to maximum over divisions (taken as at least 1):
    // (0, divisions) for equal values that it holds; otherwise steps of 2, 5 or 10 times a power
    // of ten from the minimum rounded down, the step grown until the range holds the maximum.
    static void ComputeNiceRange(double minimum, double maximum, int divisions, double& low,
                                 double& high);
    // The chart's Y divisions in horizontal orientation, else its X divisions; 10 without a
    // chart (the chart's default Y divisions).
    int GetDivisionCount() const;

    // ---- state of the last build -------------------------------------------------------------
    int GetBarCount() const { return m_barCount; }
    // Logical units per bar: (L.right - L.left) / count in integers, or the exact quotient where
    // more bars than logical units leave the integer quotient 0.
    double GetBarWidth() const { return m_barWidth; }
    double GetMinValue() const { return m_minValue; }
    double GetMaxValue() const { return m_maxValue; }
    double GetBottomValue() const { return m_bottomValue; }
    double GetTopValue() const { return m_topValue; }
    double GetBaseValue() const { return m_baseValue; }
    double GetYFactor() const { return m_yFactor; }
    // The 0-based index of the bar at logical x, or -1 where there is none.
    int BarAtX(int x);
    const std::vector<KvRectanglePrimitive*>& GetRectangles() const { return m_rectangles; }

    // ---- draw object slots (overrides call the base) ------------------------------------
    // Also outline and fill of every rectangle, until the next build.
    void SetForeColor(COLORREF color, bool propagate) override;
    // The rectangles mapped from L onto the client rectangle; the object's graphic is not drawn.
    void Draw(CDC* pDC, const RECT& clip) override;

    // ---- plot layer slots (line style and width are stored only) ---------------------------
    virtual bool IsLayerVisible();
    virtual int GetLineStyle();
    virtual void SetLineStyle(int style);
    virtual int GetLineWidth();
    virtual void SetLineWidth(int width);

private:
    // The logical y of a value, limited to +-2^26.
    LONG MapValue(double value);
    // Top and bottom of rectangle i from its value and the base.
    void PlaceVertically(std::size_t i);
    void PlaceAll();

    KvChartServices* m_chart = nullptr;
    int m_lineStyle = 0;
    int m_lineWidth = 0;
    COLORREF m_lineColor = 0;
    double m_minValue = 0.0;
    double m_maxValue = 0.0;
    int m_barCount = 0;
    double m_bottomValue = 0.0;
    double m_topValue = 100.0;
    double m_baseValue = 0.0;
    bool m_autoscale = false;
    double m_yFactor;
    double m_barWidth = 1.0;
    std::vector<KvRectanglePrimitive*> m_rectangles;
    std::vector<double> m_values; // the value of each rectangle's bar
};
