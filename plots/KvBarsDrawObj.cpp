/*
 * Turns bar values into rectangles in logical coordinates and keeps them in step with a value
 * range and a base. BuildBars settles the scale first and then fixes left and right edges once;
 * top and bottom edges come from MapValue by way of PlaceVertically. A changed range or base sends
 * PlaceAll over the stored values without a rebuild, so m_rectangles and m_values must keep the
 * same length and order. The rectangles are owned here, and Draw paints them as they were last
 * placed.
 */
#include "plots/KvBarsDrawObj.h"

#include "layout/KvChartServices.h"
#include "platform/gdi/CDC.h"
#include "plots/KvMappedDraw.h"
#include "plotvia/KvChartEnums.h"
#include "render/KvRectanglePrimitive.h"
#include "scales/KvRoundedStep.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMaxCoordinate = 67108863.0;  // 2^26 - 1: the device's range is never left
constexpr double kMinCoordinate = -67108864.0; // -2^26
constexpr int kDivisionsWithoutChart = 10;

bool IsRange(double a, double b) {
    // The reciprocal turns away ends so close that dividing by their difference would overflow: 0
    // and 1e-310 differ, yet 1 / 1e-310 is infinite.
    return a != b && std::isfinite(a) && std::isfinite(b) && std::isfinite(1.0 / (b - a));
}

} // namespace

// ---- construction -------------------------------------------------------------------------

// The factor follows the initial range (0 at L.bottom, 100 at L.top), so that bars built before
// any range is set are drawn where that range says.
KvBarsDrawObj::KvBarsDrawObj(KvChartServices* chart) : m_chart(chart) {
    m_lineColor = GetForeColor();
    RECT L;
    GetLogicalRect(L);
    m_yFactor = (L.top - L.bottom) / (m_topValue - m_bottomValue);
}

KvBarsDrawObj::~KvBarsDrawObj() {
    ClearBars();
}

// ---- building -----------------------------------------------------------------------------

void KvBarsDrawObj::ClearBars() {
    // Pointers taken earlier from GetRectangles dangle after this loop. The range, the base and
    // the extremes stay, so SetAutoscale can still work from them.
    for (KvRectanglePrimitive* r : m_rectangles)
        delete r;
    m_rectangles.clear();
    m_values.clear();
    Invalidate(true);
}

void KvBarsDrawObj::BuildBars(std::span<const KvBarLook> bars) {
    ClearBars();
    m_barCount = static_cast<int>(bars.size());
    if (m_barCount <= 0)
        return;
    RECT L;
    GetLogicalRect(L);
    const int span = L.right - L.left;
    // Integer division: 3 bars across 5000 units get 1666 each, end at 4998 and leave 2 units free
    // on the right. With 6000 bars the quotient is 0, so the exact 0.833 is taken instead.
    m_barWidth = span / m_barCount;
    if (m_barWidth == 0.0)
        m_barWidth = static_cast<double>(span) / m_barCount;
    m_minValue = m_maxValue = m_baseValue;
    for (const KvBarLook& bar : bars) {
        // The running extreme must stay the first argument: a comparison with NaN is false, and
        // std::min and std::max then return their first argument, so a NaN bar leaves the extremes
        // alone.
        m_minValue = std::min(m_minValue, bar.value);
        m_maxValue = std::max(m_maxValue, bar.value);
    }
    // The scale is settled while no rectangle exists, so PlaceAll has nothing to move and each new
    // bar is placed once, with the final mapping.
    if (m_autoscale) {
        SetBaseValue(0.0);
        double low = 0.0, high = 0.0;
        ComputeNiceRange(low, high);
        SetValueRange(low, high);
    }
    m_rectangles.reserve(bars.size());
    m_values.reserve(bars.size());
    LONG left = L.left;
    for (int j = 1; j <= m_barCount; ++j) {
        const KvBarLook& bar = bars[static_cast<std::size_t>(j - 1)];
        // Computed from j rather than by adding up widths, so truncation does not accumulate. It
        // also serves as the next left edge, so neighbours meet without a gap.
        const LONG right = static_cast<LONG>(j * m_barWidth + L.left);
        auto* r = new KvRectanglePrimitive;
        r->SetPen(LOGPEN{PS_SOLID, POINT{1, 0}, bar.lineColor});
        r->SetBrush(LOGBRUSH{BS_SOLID, bar.fillColor, 0});
        r->SetRect(RECT{left, 0, right, 0});
        m_rectangles.push_back(r);
        m_values.push_back(bar.value);
        // Both vectors need their new entry first, because PlaceVertically reads them at the same
        // index.
        PlaceVertically(m_rectangles.size() - 1);
        left = right;
    }
    Invalidate(true);
}

// ---- mapping ------------------------------------------------------------------------------

LONG KvBarsDrawObj::MapValue(double value) {
    RECT L;
    GetLogicalRect(L);
    // With L.top 0, L.bottom 5000 and the range 0 to 100 the factor is -50, so 25 maps to 25 * -50
    // + 5000 = 3750. NaN is caught apart because clamp would pass it on, and casting it to LONG is
    // undefined.
    const double y = (value - m_bottomValue) * m_yFactor + L.bottom;
    if (std::isnan(y))
        return L.bottom;
    return static_cast<LONG>(std::clamp(y, kMinCoordinate, kMaxCoordinate));
}

// A bar above the base spans from its value down to the base; any other bar from the base down
// to its value (logical y grows downward).
void KvBarsDrawObj::PlaceVertically(std::size_t i) {
    const double value = std::isnan(m_values[i]) ? m_baseValue : m_values[i];
    const LONG valueY = MapValue(value);
    const LONG baseY = MapValue(m_baseValue);
    RECT r = m_rectangles[i]->GetRect();
    // With the range -50 to 50 on 0..5000 the base 0 lies at 2500: a value of 20 spans 1500 to
    // 2500, and -20 spans 2500 to 3500. A value equal to the base, or NaN, gives no height.
    if (value > m_baseValue) {
        r.top = valueY;
        r.bottom = baseY;
    } else {
        r.top = baseY;
        r.bottom = valueY;
    }
    m_rectangles[i]->SetRect(r);
}

void KvBarsDrawObj::PlaceAll() {
    for (std::size_t i = 0; i < m_rectangles.size(); ++i)
        PlaceVertically(i);
}

void KvBarsDrawObj::SetValueRange(double a, double b) {
    if (!IsRange(a, b) || (a == m_bottomValue && b == m_topValue))
        return;
    RECT L;
    GetLogicalRect(L);
    m_bottomValue = a;
    m_topValue = b;
    // MapValue reads the factor and the bottom value, so both must be set before PlaceAll. A range
    // with a above b is accepted and turns the plot upside down.
    m_yFactor = (L.top - L.bottom) / (b - a);
    PlaceAll();
    Invalidate(true);
    if (m_chart != nullptr)
        m_chart->UpdateValueAxis();
}

void KvBarsDrawObj::SetBaseValue(double base) {
    if (base == m_baseValue)
        return;
    m_baseValue = base;
    PlaceAll();
    Invalidate(true);
}

int KvBarsDrawObj::BarAtX(int x) {
    RECT L;
    GetLogicalRect(L);
    if (m_rectangles.empty() || x < L.left || m_barWidth <= 0.0)
        return -1;
    // The comparison is made in double, before the cast, so a far-off x cannot overflow int. With
    // 3 bars of 1666 units, x = 1666 gives bar 1, and x = 4999 gives index 3, hence -1.
    const double index = std::floor((x - L.left) / m_barWidth);
    return index < static_cast<double>(m_rectangles.size()) ? static_cast<int>(index) : -1;
}

// ---- autoscale ----------------------------------------------------------------------------

int KvBarsDrawObj::GetDivisionCount() const {
    if (m_chart == nullptr)
        return kDivisionsWithoutChart;
    LONG x = 0, y = 0;
    m_chart->GetGridDivisions(x, y);
    return m_chart->GetOrientation() == kvcHorizontal ? y : x;
}

void KvBarsDrawObj::ComputeNiceRange(double& low, double& high) const {
    ComputeNiceRange(m_minValue, m_maxValue, GetDivisionCount(), low, high);
}

// Equal values outside (0, n) get the round range from 0 to the value instead, which holds it.
void KvBarsDrawObj::ComputeNiceRange(double minimum, double maximum, int divisions, double& low,
                                     double& high) {
    const int n = std::max(divisions, 1);
    if (minimum == maximum) {
        // Seven everywhere with 10 divisions gives 0 to 10. Zero is caught here too, so the
        // difference used further down is never 0.
        if (minimum >= 0.0 && minimum <= n) {
            low = 0.0;
            high = n;
            return;
        }
        minimum = std::min(minimum, 0.0);
        maximum = std::max(maximum, 0.0);
    }
    // Catches infinite and NaN input as well as finite ends whose difference overflows, such as
    // -1e308 and 1e308.
    if (!std::isfinite(maximum - minimum)) {
        low = 0.0;
        high = n;
        return;
    }
    double step = RoundedStep((maximum - minimum) / n);
    HoldingRange(minimum, maximum, n, step, low, high);
}

void KvBarsDrawObj::SetAutoscale(bool on) {
    m_autoscale = on;
    if (on) {
        // Before any build both extremes are 0, so without a chart this sets 0 to 10. Unlike
        // BuildBars it leaves the base where it is.
        double low = 0.0, high = 0.0;
        ComputeNiceRange(low, high);
        SetValueRange(low, high);
    }
    Invalidate(true);
}

// ---- draw object slots --------------------------------------------------------------------

void KvBarsDrawObj::SetForeColor(COLORREF color, bool propagate) {
    KvStdDrawObject::SetForeColor(color, propagate);
    m_lineColor = color;
    for (KvRectanglePrimitive* r : m_rectangles)
        r->SetColor(color);
    Invalidate(true);
}

void KvBarsDrawObj::Draw(CDC* pDC, const RECT& clip) {
    if (!IsVisible())
        return;
    DrawMapped(*this, pDC, clip, [&](const RECT& logical, const RECT&) {
        for (KvRectanglePrimitive* r : m_rectangles)
            r->Draw(pDC, logical);
    });
}

// ---- plot layer slots ---------------------------------------------------------------------

bool KvBarsDrawObj::IsLayerVisible() {
    return IsVisible();
}
int KvBarsDrawObj::GetLineStyle() {
    return m_lineStyle;
}
int KvBarsDrawObj::GetLineWidth() {
    return m_lineWidth;
}

void KvBarsDrawObj::SetLineStyle(int style) {
    if (style == m_lineStyle)
        return;
    m_lineStyle = style;
    Invalidate(true);
}

void KvBarsDrawObj::SetLineWidth(int width) {
    if (width == m_lineWidth)
        return;
    m_lineWidth = width;
    Invalidate(true);
}
