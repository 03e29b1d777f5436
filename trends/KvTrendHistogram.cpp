// A trend on a histogram chart: its good values counted into equal-width bins across its value
// scale, shown as its histogram bars, one bar per bin labelled with the bin's edges.
#include "trends/KvTrend.h"

#include "datasets/KvBar.h"
#include "datasets/KvBars.h"
#include "plotvia/OleAuto.h"
#include "scales/KvScale.h"
#include "trends/ComputeAutoscaleRange.h"
#include "trends/KvHistogram.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// A sample's value for the count when it holds no double: false for null values and values that
// are no number. An empty value counts as 0.
[[gnu::noinline]] bool OtherBinValue(const VARIANT& value, double& v) {
    switch (value.vt) {
    case VT_R4:
        v = value.fltVal;
        break;
    case VT_I4:
        v = value.lVal;
        break;
    case VT_I2:
        v = value.iVal;
        break;
    case VT_EMPTY:
        v = 0.0;
        break;
    case VT_NULL:
        return false;
    default: {
        VARIANT copy;
        VariantInit(&copy);
        const bool converted = VariantChangeType(&copy, &value, 0, VT_R8) == S_OK;
        v = converted ? copy.dblVal : 0.0;
        VariantClear(&copy);
        if (!converted)
            return false;
    }
    }
    return true;
}

// The bin of a value v in lo..hi: ceil((v - lo) / span * bins) - 1, held to the first and the
// last bin (lo itself counts in the first). A multiplication by bins / span finds it; only where
// that product comes within rounding of a bin edge does the division decide, so the edges stay
// exactly where the formula puts them.
// lo counts in the first bin also where the range has no width (every value in it is lo); a
// range too narrow for its quotient to be a number puts what lies above lo in the last bin.
inline std::size_t BinOf(double v, double lo, double span, int bins, double perUnit) {
    if (v == lo)
        return 0;
    double t = (v - lo) * perUnit;
    if (!(t < static_cast<double>(bins)))
        return static_cast<std::size_t>(bins - 1);
    auto k = static_cast<std::int64_t>(t); // t >= 0: floor
    const double fraction = t - static_cast<double>(k);
    const double nearEdge = 1e-9 * (t + 1.0);
    if ((fraction <= nearEdge) | (fraction >= 1.0 - nearEdge)) [[unlikely]] {
        t = (v - lo) / span * bins;
        k = static_cast<std::int64_t>(t);
    }
    k += k < t; // ceil
    return static_cast<std::size_t>(std::clamp<std::int64_t>(k, 1, bins) - 1);
}

// One count per bin for the valid samples with a number in lo..hi, each in BinOf. Four sets of
// counters take turns, so that runs of values in one bin do not wait on each other's additions.
std::vector<double> CountBins(const KvSampleCopy& samples, double lo, double hi, int bins) {
    constexpr std::size_t kSets = 4;
    const std::size_t n = static_cast<std::size_t>(bins);
    std::vector<std::uint64_t> counters(kSets * n, 0);
    const double span = hi - lo;
    const double perUnit = bins / span;
    std::size_t set = 0;
    for (const tagSampleStruct& s : samples) {
        KvSampleCopy::PrefetchAhead(&s);
        if (s.isValid == 0)
            continue;
        double v = s.value.dblVal;
        if (s.value.vt != VT_R8) {
            double other = 0.0; // kept apart, so that v stays in a register
            if (!OtherBinValue(s.value, other))
                continue;
            v = other;
        }
        if (!(v >= lo && v <= hi)) // also leaves out values that are no number
            continue;
        ++counters[set + BinOf(v, lo, span, bins, perUnit) * kSets];
        set = (set + 1) % kSets;
    }
    std::vector<double> counts(n, 0.0);
    for (std::size_t bin = 0; bin < n; ++bin)
        for (std::size_t k = 0; k < kSets; ++k)
            counts[bin] += static_cast<double>(counters[bin * kSets + k]);
    return counts;
}

std::u16string Number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

// " low – high " with an en dash.
std::u16string BinLabel(double low, double high) {
    return u" " + Number(low) + u" \u2013 " + Number(high) + u" ";
}

} // namespace

void KvTrend::GetHistogramScaleValues(double& start, double& stop, double& base) const {
    const KvScale* scale = m_histogram->GetScale();
    start = scale->GetStartValue();
    stop = scale->GetStopValue();
    base = scale->GetBaseValue();
}

double KvTrend::GetMinBinValue() const {
    return m_histogramBars->GetPlot().GetMinValue();
}

double KvTrend::GetMaxBinValue() const {
    return m_histogramBars->GetPlot().GetMaxValue();
}

// With autoscale the bins span the mean +- 3.2 deviations, rounded out to whole numbers when
// that is wider than 5. Values that are all equal (no deviation) would give a range of no width;
// they get the autoscale range of that one value instead, which holds it.
void KvTrend::RebuildHistogram() {
    m_histogramBars->RemoveAllBars();
    m_histogramBars->SetUpdating(false);
    if (m_source != nullptr) {
        if (m_autoscale && m_statsValid) {
            const double d = 3.2 * m_stdDeviation;
            double lo = m_mean - d, hi = m_mean + d;
            if (hi - lo > 5) {
                lo = std::floor(lo - 0.5);
                hi = std::floor(hi + 0.5);
            } else if (!(hi > lo)) {
                ComputeAutoscaleRange(m_mean, m_mean, AutoscaleDivisions(), lo, hi);
            }
            m_valueScale->SetRangeValues(lo, hi);
        }
        const double lo = m_valueScale->GetStartValue();
        const double hi = m_valueScale->GetStopValue();
        const int bins = m_histogram->GetBinCount();
        const std::vector<double> counts = CountBins(m_samples, lo, hi, bins);
        double lower = lo;
        for (int i = 0; i < bins; ++i) {
            const double upper = lo + (hi - lo) / bins * (i + 1);
            KvBar* bar = m_histogramBars->GetAt(m_histogramBars->AddBar(-1));
            if (bar != nullptr) {
                bar->Set(counts[static_cast<std::size_t>(i)], BinLabel(lower, upper));
                bar->SetColors(m_histogram->GetBarFillColor(), m_histogram->GetBarLineColor());
            }
            lower = upper;
        }
    }
    m_histogramBars->SetUpdating(true);
    if (m_autoscale) {
        m_histogramBars->Autoscale();
        const KvScale* bars = m_histogramBars->GetValueScale();
        m_histogram->GetScale()->SetRangeValues(bars->GetStartValue(), bars->GetStopValue());
    }
}

HRESULT KvTrend::XHistogramEvents::ScaleChanged() {
    KvTrend* t = Outer();
    double start = 0.0, stop = 0.0, base = 0.0;
    t->GetHistogramScaleValues(start, stop, base);
    t->m_histogramBars->SetRangeValues(start, stop);
    t->m_histogramBars->SetBaseValue(base);
    return S_OK;
}
