/*
 * Maps a series of value pairs to logical points, fills a marker list and polylines with them, and
 * answers lookups from a logical x back to values. Both builders end in MapAll, which range and
 * step changes run again over the stored values. Polylines are left unmapped while the line is
 * hidden; m_polylinesMapped records that, and GetPolylines catches up on demand. Code that reads
 * m_polylines directly must therefore call GetPolylines first or know that the line is visible.
 */
#include "plots/KvDatasetDrawObj.h"

#include "platform/gdi/CDC.h"
#include "plots/KvTrendMarkers.h"
#include "render/KvPolylinePrimitive.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// The device's coordinate range is never left: +-2^26 logical units at most.
constexpr double kMaxCoord = 67108863.0;
constexpr double kMinCoord = -67108864.0;

// Truncates toward zero, limited to the coordinate range; NaN gives 0 (callers skip NaN values).
LONG ToCoord(double v) {
    // NaN would fail both comparisons below and reach the cast, which is undefined for NaN and for
    // values outside LONG. Infinities are caught by the limits.
    if (std::isnan(v))
        return 0;
    if (v > kMaxCoord)
        return static_cast<LONG>(kMaxCoord);
    if (v < kMinCoord)
        return static_cast<LONG>(kMinCoord);
    return static_cast<LONG>(v);
}

} // namespace

KvDatasetDrawObj::KvDatasetDrawObj() : m_markers(new KvTrendMarkers) {}

KvDatasetDrawObj::~KvDatasetDrawObj() {
    // Clearing resets the markers, so it must come before their release.
    ClearXYPlot();
    m_markers->ExternalRelease();
}

// ---- mapping ------------------------------------------------------------------------------

POINT KvDatasetDrawObj::MapPoint(double x, double y) {
    RECT L;
    GetLogicalRect(L);
    // Distances are measured from the right and top ends. With x from 0 to 10 on 0..5000 the
    // factor is 500, so x = 4 gives 5000 - (10 - 4) * 500 = 2000.
    return POINT{ToCoord(L.right - (m_xRightValue - x) * m_xFactor),
                 ToCoord(L.top - (m_yTopValue - y) * m_yFactor)};
}

double KvDatasetDrawObj::XValueAt(int px) {
    RECT L;
    GetLogicalRect(L);
    // MapPoint's formula solved for x: 2000 in the range 0 to 10 gives 10 - 3000 / 500 = 4.
    // Coordinates were truncated to whole units, so a value read back can be off by up to one
    // unit's worth, here 0.002.
    return m_xRightValue - (L.right - static_cast<double>(px)) / m_xFactor;
}

double KvDatasetDrawObj::YValueAt(int py) {
    RECT L;
    GetLogicalRect(L);
    return m_yTopValue - (L.top - static_cast<double>(py)) / m_yFactor;
}

int KvDatasetDrawObj::NearestPoint(int x, double& xValue, double& yValue) {
    // GetPolylines also maps lines skipped while hidden, so the loop over m_polylines below sees
    // current points.
    if (GetPolylines().empty())
        return x;
    const POINT* best = nullptr;
    long long bestDistance = 0;
    for (KvPolylinePrimitive* line : m_polylines) {
        for (const POINT& p : line->GetPoints()) {
            // Widened before subtracting, so that points far apart cannot overflow.
            const long long d = std::llabs(static_cast<long long>(p.x) - x);
            if (best == nullptr || d < bestDistance) {
                best = &p;
                bestDistance = d;
            }
            if (d == 0)
                break;
        }
        if (best != nullptr && bestDistance == 0)
            break;
    }
    if (best == nullptr)
        return x;
    xValue = XValueAt(best->x);
    yValue = YValueAt(best->y);
    return best->x;
}

bool KvDatasetDrawObj::ValueAtX(int x, double& yValue) {
    // Called for its effect only: the polylines must be mapped before LineYAtX looks for one
    // covering x.
    GetPolylines();
    long long y = 0;
    if (!LineYAtX(x, y))
        return false;
    yValue = YValueAt(static_cast<int>(y));
    return true;
}

// ---- building -----------------------------------------------------------------------------

void KvDatasetDrawObj::ForgetPolylines() {
    DeletePolylines();
    // Without this, GetPolylines would run MapAll for nothing after a clear.
    m_polylinesMapped = true; // none to map
}

void KvDatasetDrawObj::ClearXYPlot() {
    m_markers->Reset();
    ForgetPolylines();
    // The three arrays are emptied together because IsDrawn reads all of them at one index.
    // Ranges, stepping and line visibility stay for the next build.
    m_x.clear();
    m_y.clear();
    m_good.clear();
    Invalidate(true);
}

bool KvDatasetDrawObj::BuildXYPlot(std::span<const double> x, std::span<const double> y,
                                   std::span<const std::uint8_t> good) {
    if (x.size() != y.size() || x.size() != good.size()) {
        ClearXYPlot();
        return false;
    }
    // The copies are complete before the other overload clears the plot, so the spans may even
    // view this object's own stored values.
    return BuildXYPlot(std::vector<double>(x.begin(), x.end()),
                       std::vector<double>(y.begin(), y.end()),
                       std::vector<std::uint8_t>(good.begin(), good.end()));
}

bool KvDatasetDrawObj::BuildXYPlot(std::vector<double>&& x, std::vector<double>&& y,
                                   std::vector<std::uint8_t>&& good) {
    ClearXYPlot();
    // On a mismatch the plot is already empty and the caller's vectors have not been moved from.
    if (x.size() != y.size() || x.size() != good.size())
        return false;
    m_x = std::move(x);
    m_y = std::move(y);
    m_good = std::move(good);
    MapAll();
    Invalidate(true);
    return true;
}

// A point is drawn when it is flagged good and both its values are numbers.
bool KvDatasetDrawObj::IsDrawn(std::size_t i) const {
    return m_good[i] != 0 && !std::isnan(m_x[i]) && !std::isnan(m_y[i]);
}

// Maps every value into the markers and, when the line shows, into the polylines: the runs of
// drawn points decide the polylines, and a later call (after a range or step change) refills the
// same polylines in place. Hidden polylines are mapped when they are next asked for.
void KvDatasetDrawObj::MapAll() {
    auto& markers = m_markers->GetPoints();
    markers.clear();
    markers.reserve(m_x.size());
    RECT L;
    GetLogicalRect(L);
    const double right = L.right, top = L.top;
    // The same formula as MapPoint, with L read once for the whole pass. Change both together, or
    // MapPoint will disagree with the plotted points.
    auto map = [&](double x, double y) {
        return POINT{ToCoord(right - (m_xRightValue - x) * m_xFactor),
                     ToCoord(top - (m_yTopValue - y) * m_yFactor)};
    };
    const std::size_t n = m_x.size();
    const bool lines = m_lineVisible;
    std::size_t used = 0; // polylines filled so far
    std::vector<POINT>* run = nullptr;
    // Flags 1, 1, 0, 1, 1 give four markers and two polylines of two points each: a point not
    // drawn ends the run, and the next drawn one opens another.
    for (std::size_t i = 0; i < n; ++i) {
        if (!IsDrawn(i)) {
            run = nullptr;
            continue;
        }
        const POINT p = map(m_x[i], m_y[i]);
        markers.push_back(p);
        if (!lines)
            continue;
        if (run == nullptr) {
            if (used == m_polylines.size())
                m_polylines.push_back(NewPolyline());
            run = &m_polylines[used++]->GetPoints();
            run->clear();
        }
        run->push_back(p);
        // The corner has the next point's x and this point's y: (1, 5) and (2, 8) become (1, 5),
        // (2, 5), (2, 8). The last point of a run gets none, so no step reaches into a gap.
        if (m_stepped && i + 1 < n && IsDrawn(i + 1))
            run->push_back(map(m_x[i + 1], m_y[i]));
    }
    // With the line hidden, the old polylines stay in the list with outdated points until
    // GetPolylines maps them again.
    m_polylinesMapped = lines;
    if (!lines)
        return;
    // Fewer runs than last time leave surplus polylines at the end, which would otherwise still be
    // drawn with old points.
    while (m_polylines.size() > used) {
        delete m_polylines.back();
        m_polylines.pop_back();
    }
}

const std::vector<KvPolylinePrimitive*>& KvDatasetDrawObj::GetPolylines() {
    if (!m_polylinesMapped) {
        const bool visible = m_lineVisible;
        // MapAll fills polylines only while this flag is set, so it is raised for the call and
        // then put back. The markers are refilled with the same points.
        m_lineVisible = true;
        MapAll();
        m_lineVisible = visible;
    }
    return m_polylines;
}

// ---- ranges -------------------------------------------------------------------------------

// A range needs two different finite ends; any other leaves the mapping as it is.
bool KvDatasetDrawObj::IsRange(double a, double b) {
    // The difference must be finite too: -1e308 and 1e308 are finite, but their difference
    // overflows and the factor would become 0, by which XValueAt and YValueAt divide.
    return a != b && std::isfinite(a) && std::isfinite(b) && std::isfinite(b - a);
}

void KvDatasetDrawObj::SetXRange(double a, double b) {
    if (!IsRange(a, b) || (a == m_xLeftValue && b == m_xRightValue))
        return;
    RECT L;
    GetLogicalRect(L);
    m_xLeftValue = a;
    m_xRightValue = b;
    // The factor must be in place before MapAll uses it. Ends given in descending order make it
    // negative and mirror the plot.
    m_xFactor = (L.right - L.left) / (b - a);
    MapAll();
    Invalidate(true);
}

void KvDatasetDrawObj::SetYRange(double a, double b) {
    if (!IsRange(a, b) || (a == m_yBottomValue && b == m_yTopValue))
        return;
    RECT L;
    GetLogicalRect(L);
    m_yBottomValue = a;
    m_yTopValue = b;
    // With L.top 0 and L.bottom 5000, the range 0 to 100 gives -50, so y = 25 maps to 0 - (100 -
    // 25) * -50 = 3750.
    m_yFactor = (L.top - L.bottom) / (b - a);
    MapAll();
    Invalidate(true);
}

void KvDatasetDrawObj::SetStepped(bool stepped) {
    if (stepped != m_stepped) {
        m_stepped = stepped;
        MapAll();
    }
    Invalidate(true);
}

// ---- appearance ---------------------------------------------------------------------------

void KvDatasetDrawObj::SetForeColor(COLORREF color, bool propagate) {
    KvPolylineLayer::SetForeColor(color, propagate);
    m_markers->SetColor(color);
    Invalidate(true);
}

void KvDatasetDrawObj::SetLineStyle(int style) {
    m_lineVisible = style != PS_NULL;
    // Draw does not call GetPolylines, so lines skipped while hidden must be mapped here, as soon
    // as they show again.
    if (m_lineVisible)
        GetPolylines();
    KvPolylineLayer::SetLineStyle(style);
}

void KvDatasetDrawObj::Draw(CDC* pDC, const RECT& clip) {
    if (!IsVisible())
        return;
    DrawMapped(pDC, clip, [&](const RECT& paint, const RECT& L) {
        // While the line is visible the polylines are always mapped, so they can be read directly
        // here.
        if (m_lineVisible)
            for (KvPolylinePrimitive* line : m_polylines)
                line->Draw(pDC, paint);
        m_markers->DrawMarkers(pDC, paint, L); // every marker inside the plot
        // The owner's primitives are in the same logical coordinates as the points.
        GetGraphic()->Draw(pDC, paint);
    });
}
