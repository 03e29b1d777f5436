/*
 * Widens the value ranges of a live chart as new samples go beyond them, one group of trends
 * sharing an axis at a time. Update takes the extremes of a group from its sources, compares them
 * with the range on the scale of the group's first trend, and sets a new round range on every
 * member when needed. Once a group has shown data its range only grows, as the range shown so far
 * goes into the next one.
 */
#include "look/LiveValueRanges.h"

#include "look/RoundRange.h"
#include "look/ValueAxisPlan.h"
#include "plotvia/IKvMemorySampleSource.h"
#include "plotvia/IKvTrends.h"
#include "plotvia/OleAuto.h"

#include <algorithm>

namespace {

VARIANT Number(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

HRESULT ScaleOf(IKvTrends* trends, std::size_t index, PlotviaPtr<IKvChartScale>& scale) {
    PlotviaPtr<IKvTrend> trend;
    // Item counts from 1, the positions here from 0.
    HRESULT hr = trends->Item(static_cast<LONG>(index + 1), trend.Out());
    if (SUCCEEDED(hr))
        hr = trend->get_ValueScale(scale.Out());
    return hr;
}

HRESULT RangeOf(IKvChartScale* scale, double& start, double& stop) {
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    HRESULT hr = scale->get_Start(&a);
    if (SUCCEEDED(hr))
        hr = scale->get_Stop(&b);
    // On failure start and stop hold nothing usable, so callers must check the result first.
    if (SUCCEEDED(hr) && (a.vt != VT_R8 || b.vt != VT_R8))
        hr = E_UNEXPECTED;
    start = a.dblVal;
    stop = b.dblVal;
    VariantClear(&a);
    VariantClear(&b);
    return hr;
}

} // namespace

// Position i must mean the same tag in sources, in units and among the chart's trends.
HRESULT LiveValueRanges::Update(IKvPlotvia* chart,
                                const std::vector<PlotviaPtr<IKvSampleSource>>& sources,
                                const std::vector<std::string>& units) {
    PlotviaPtr<IKvTrends> trends;
    PlotviaPtr<IKvTrendGrid> grid;
    LONG divisions = 10;
    HRESULT hr = chart->get_Trends(trends.Out());
    if (SUCCEEDED(hr))
        hr = chart->get_Grid(grid.Out());
    if (SUCCEEDED(hr))
        hr = grid->get_DivisionsY(&divisions);
    if (FAILED(hr))
        return hr;
    divisions = std::max<LONG>(divisions, 1);
    const std::vector<std::size_t> heads = ValueAxisPlan::Groups(m_options.axes, units);
    // Flags already set survive the resize; only added positions start as false.
    m_hadData.resize(sources.size(), false);
    for (std::size_t head = 0; head < heads.size() && SUCCEEDED(hr); ++head) {
        // A group is handled once, at its first member, whose head is its own position.
        if (heads[head] != head)
            continue;
        // Reversed extremes: a group without values keeps min above max and is passed over below.
        double min = 1.7976931348623157e308, max = -1.7976931348623157e308;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            double lo = 0, hi = 0;
            if (heads[i] != head || !sources[i] || FAILED(sources[i]->GetMinValue(&lo)) ||
                FAILED(sources[i]->GetMaxValue(&hi)) || lo > hi)
                continue;
            min = std::min(min, lo);
            max = std::max(max, hi);
        }
        PlotviaPtr<IKvChartScale> scale;
        double start = 0, stop = 0;
        // A failure here also ends the outer loop, through its check of hr.
        if (min > max || FAILED(hr = ScaleOf(trends.Get(), head, scale)) ||
            FAILED(hr = RangeOf(scale.Get(), start, stop)))
            continue; // no data yet, or no range to compare
        const double low = std::min(start, stop), high = std::max(start, stop);
        // A group's first data passes even when it fits, so the range shown before it is replaced,
        // not widened.
        if (m_hadData[head] && min >= low && max <= high)
            continue;
        // The round range of all the values, and of the range shown so far once it showed data.
        if (m_hadData[head]) {
            min = std::min(min, low);
            max = std::max(max, high);
        }
        m_hadData[head] = true;
        RoundRange(min, max, static_cast<int>(divisions), start, stop, false);
        if (start == low && stop == high)
            continue;
        // The step sets the decimals: 0 to 5 in 10 divisions gives 0.5.
        const LONG decimals = ValueAxisPlan::DecimalsFor((stop - start) / divisions);
        for (std::size_t i = 0; i < sources.size() && SUCCEEDED(hr); ++i) {
            if (heads[i] != head)
                continue;
            // The decimals first: the axis writes its labels when the range is set.
            if (auto memory = PlotviaPtr<IKvMemorySampleSource>::Query(sources[i].Get()))
                memory->put_Decimals(decimals);
            PlotviaPtr<IKvChartScale> member;
            if (SUCCEEDED(hr = ScaleOf(trends.Get(), i, member)))
                hr = member->SetRange(Number(start), Number(stop));
        }
    }
    return hr;
}
