// A trend's statistics and its part in an XY chart: the mean and deviation of its values, the
// pairing of its samples with the master trend's by equal time, the regression fitted to the
// pairs and the curve the XY plot draws for it.
#include "trends/KvTrend.h"

#include "layout/KvChartServices.h"
#include "plotvia/KvChartEnums.h"
#include "plotvia/OleAuto.h"
#include "render/KvPolylinePrimitive.h"
#include "scales/KvScale.h"
#include "scales/KvTimeScale.h"
#include "trends/BuildRegressionCurve.h"
#include "trends/KvTrends.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kNoDataMin = 1.7976931348623157e308;
constexpr double kNoDataMax = -1.7976931348623157e308;
constexpr int kCurveSteps = 100;

// A value as a number for the pairing: empty and null values have none, nor have values that do
// not convert to a finite number (a text that is no number would otherwise plot and fit as 0).
inline bool PairValue(const VARIANT& v, double& out) {
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
        return false;
    case VT_R8:
        out = v.dblVal;
        break;
    case VT_R4:
        out = v.fltVal;
        break;
    case VT_I4:
        out = v.lVal;
        break;
    case VT_I2:
        out = v.iVal;
        break;
    default: {
        VARIANT copy;
        VariantInit(&copy);
        const bool converted = VariantChangeType(&copy, &v, 0, VT_R8) == S_OK;
        out = converted ? copy.dblVal : 0.0;
        VariantClear(&copy);
        if (!converted)
            return false;
    }
    }
    return std::isfinite(out);
}

// The types a plotted point may hold: numbers and texts.
bool IsPlottableType(VARTYPE vt) {
    return vt == VT_I2 || vt == VT_I4 || vt == VT_R4 || vt == VT_R8 || vt == VT_BSTR;
}

// How far the master's time scale starts after the trend's: a trend's samples pair with the
// master's at the same place in their scales. A scale without a range (a new one, which starts
// and stops at the instant it was made) places nothing, so trends made a moment apart pair by
// their samples' own times.
LONGLONG PairingOffset(const KvTimeScale& master, const KvTimeScale& trend) {
    const bool ranged = master.GetStartFileTime() != master.GetStopFileTime() &&
                        trend.GetStartFileTime() != trend.GetStopFileTime();
    LONGLONG offset = 0;
    if (ranged && __builtin_sub_overflow(static_cast<LONGLONG>(master.GetStartFileTime()),
                                         static_cast<LONGLONG>(trend.GetStartFileTime()), &offset))
        offset = 0;
    return offset;
}

} // namespace

// ---- mean and deviation -------------------------------------------------------------------

// From the trend's copy of the source's samples: the same values the source gives, read once.
// The sums are taken about a value near the mean (that of a few samples spread through the
// data), which keeps their precision in one pass however far the values lie from 0.
bool KvTrend::ComputeMeanAndDeviation() {
    m_statsValid = false;
    m_mean = 0.0;
    m_stdDeviation = 0.0;
    const std::size_t n = m_samples.size();
    double near = 0.0, seen = 0.0, v = 0.0;
    for (std::size_t i = 0; i < n; i += n / 1024 + 1)
        if (KvTrendDrawObj::IsGoodSample(m_samples[i]) && PairValue(m_samples[i].value, v))
            near += v, seen += 1;
    near = seen > 0 ? near / seen : 0.0;
    double sum = 0.0, squares = 0.0, m = 0.0;
    for (const tagSampleStruct& s : m_samples) {
        KvSampleCopy::PrefetchAhead(&s);
        if (KvTrendDrawObj::IsGoodSample(s) && PairValue(s.value, v)) {
            const double d = v - near;
            sum += d, squares += d * d, m += 1;
        }
    }
    if (m == 0)
        return false;
    m_statsValid = true;
    m_mean = near + sum / m;
    if (m > 1)
        m_stdDeviation = std::sqrt(std::max(0.0, squares - sum * sum / m) / (m - 1));
    return true;
}

// ---- the XY pairing -----------------------------------------------------------------------

void KvTrend::SetRegressionType(int type) {
    m_regressionType = type;
    m_regressionValid = false;
}

void KvTrend::ClearRegressionLine() {
    m_regressionLine.DeleteAll();
    m_xyPlot.Invalidate(true);
}

void KvTrend::BuildXYPairs() {
    ClearRegressionLine();
    m_xyPlot.ClearXYPlot();
    KvTrend* master = m_collection != nullptr ? m_collection->GetMaster() : nullptr;
    if (m_chart == nullptr || master == nullptr)
        return;
    if (master == this) {
        m_regression = KvRegressionResult{};
        m_regression.fitted = true;
        m_regression.b = 1.0;
        m_regression.r = 1.0;
        m_regression.r2 = 1.0;
        m_regression.count = static_cast<long>(
            std::count_if(m_samples.begin(), m_samples.end(), KvTrendDrawObj::IsGoodSample));
        m_regression.equation = u"y = x";
        m_regressionValid = true;
        m_curveX.clear();
        m_curveY.clear();
        return; // the master's values are the x axis: its own XY plot stays empty
    }
    // The plot shows the pairs in the ranges the axes show: x the master's, y this trend's.
    m_xyPlot.SetXRange(master->m_valueScale->GetStartValue(), master->m_valueScale->GetStopValue());
    m_xyPlot.SetYRange(m_valueScale->GetStartValue(), m_valueScale->GetStopValue());

    const KvSampleCopy& T = m_samples;
    const KvSampleCopy& M = master->m_samples;
    const LONGLONG offset = PairingOffset(*master->m_timeScale, *m_timeScale);
    const bool excludeBadQuality = m_xyExcludeInvalid != FALSE;
    std::vector<double> X, Y, fitX, fitY;
    std::vector<std::uint8_t> good;
    const std::size_t most = std::min(T.size(), M.size());
    X.reserve(most);
    Y.reserve(most);
    good.reserve(most);
    // One walk through both time-ordered sample lists: whichever is behind moves on, and
    // samples at the same time pair.
    std::size_t p = 0, q = 0;
    while (p < T.size() && q < M.size()) {
        LONGLONG t = 0;
        if (__builtin_add_overflow(static_cast<LONGLONG>(T[p].time), offset, &t)) {
            ++p;
            continue;
        }
        const LONGLONG mt = static_cast<LONGLONG>(M[q].time);
        if (mt < t) {
            ++q;
            continue;
        }
        if (mt > t) {
            ++p;
            continue;
        }
        const tagSampleStruct& ms = M[q++];
        const tagSampleStruct& ts = T[p++];
        if (excludeBadQuality && (ms.quality != -1 || ts.quality != -1))
            continue;
        double x = 0.0, y = 0.0;
        if (!PairValue(ms.value, x) || !PairValue(ts.value, y))
            continue;
        X.push_back(x);
        Y.push_back(y);
        good.push_back(ms.isValid != 0 && ts.isValid != 0 && IsPlottableType(ms.value.vt) &&
                       IsPlottableType(ts.value.vt));
        if (good.back()) { // the fit takes the pairs the plot draws, as the mean takes its values
            fitX.push_back(x);
            fitY.push_back(y);
        }
    }
    m_regression = FitRegression(m_regressionType, fitX, fitY);
    m_regressionValid = m_regression.fitted;
    m_xyPlot.BuildXYPlot(std::move(X), std::move(Y), std::move(good));
    m_curveX.clear();
    m_curveY.clear();
    // A curve only for a fit made from pairs; without one there is no line to show.
    if (m_regressionValid && m_regression.count > 0 && master->m_dataMin < kNoDataMin &&
        master->m_dataMax > kNoDataMax) {
        BuildRegressionCurve(m_regressionType, m_regression.a, m_regression.b, m_regression.c,
                             master->m_dataMin, master->m_dataMax, kCurveSteps, m_curveX, m_curveY);
        UpdateRegressionLine();
    }
}

// The curve in the XY plot's coordinates, one polyline per run of points where the model has a
// value; a pole (x = 0 for 1/x and for negative powers) also breaks it.
void KvTrend::UpdateRegressionLine() {
    ClearRegressionLine();
    if (!m_showRegressionLine || IsMaster())
        return;
    const bool poleAtZero = m_regressionType == kvcRegressionInverse ||
                            (m_regressionType == kvcRegressionPower && m_regression.b < 0);
    KvPolylinePrimitive* run = nullptr;
    for (std::size_t i = 0; i < m_curveX.size(); ++i) {
        const double x = m_curveX[i], y = m_curveY[i];
        const bool crossesPole = poleAtZero && i > 0 && (m_curveX[i - 1] < 0) != (x < 0);
        if (!std::isfinite(y) || crossesPole)
            run = nullptr;
        if (!std::isfinite(y))
            continue;
        if (run == nullptr) {
            run = new KvPolylinePrimitive;
            run->SetPen(LOGPEN{PS_SOLID, POINT{0, 0}, m_color});
            run->SetBackColor(m_xyPlot.GetBackColor());
            m_regressionLine.AddPrimitive(run);
        }
        run->GetPoints().push_back(m_xyPlot.MapPoint(x, y));
    }
}

void KvTrend::SetXYRange(double minimum, double maximum) {
    m_xyPlot.SetXRange(minimum, maximum);
    UpdateRegressionLine();
}
