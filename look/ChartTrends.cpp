#include "look/ChartTrends.h"

#include "kvsamples/KvMemorySampleSource.h"
#include "kvsamples/KvQuality.h"
#include "look/RoundRange.h"
#include "look/TagPalette.h"
#include "look/TrendGaps.h"
#include "look/ValueAxisPlan.h"
#include "look/XYChartSetup.h"
#include "platform/sys/WideText.h"
#include "plotvia/IKvHistogram.h"
#include "plotvia/IKvHistogramColors.h"
#include "plotvia/IKvMemorySampleSource.h"
#include "plotvia/IKvTableSampleSource.h"
#include "plotvia/IKvTrendStatistics.h"

#include <algorithm>

namespace {

// The no-data pair of a sample source without valid values.
constexpr double kNoDataMin = 1.7976931348623157e308;
constexpr double kNoDataMax = -1.7976931348623157e308;
// Value divisions at most, as the grid has them by default.
constexpr int kMostDivisions = 10;

// The records inside [from, to], and with neighbours the nearest one on each side (a line over
// time reaches the plot's edges through them).
std::pair<KvSampleRecords::const_iterator, KvSampleRecords::const_iterator>
ShownRecords(const KvSampleRecords& records, LONGLONG from, LONGLONG to, bool neighbours) {
    auto first = std::lower_bound(records.begin(), records.end(), from,
                                  [](const tagSampleStruct& s, LONGLONG t) { return s.time < t; });
    auto last = std::upper_bound(records.begin(), records.end(), to,
                                 [](LONGLONG t, const tagSampleStruct& s) { return t < s.time; });
    if (neighbours && first != records.begin())
        --first;
    if (neighbours && last != records.end())
        ++last;
    return {first, last};
}

// The value range of the tag's valid records.
void ValueRange(KvTagSamples& tag) {
    tag.minValue = kNoDataMin;
    tag.maxValue = kNoDataMax;
    for (const tagSampleStruct& s : tag.records)
        if (s.isValid) {
            tag.minValue = std::min(tag.minValue, s.value.dblVal);
            tag.maxValue = std::max(tag.maxValue, s.value.dblVal);
        }
}

// Keeps the records ShownRecords gives, with the value range of what is kept.
void KeepRange(KvTagSamples& tag, LONGLONG from, LONGLONG to, bool neighbours) {
    KvSampleRecords& records = tag.records;
    const auto [first, last] = ShownRecords(records, from, to, neighbours);
    if (first == records.begin() && last == records.end())
        return;
    const auto keepFrom = first - records.cbegin(), keepTo = last - records.cbegin();
    records.erase(records.begin() + keepTo, records.end());
    records.erase(records.begin(), records.begin() + keepFrom);
    ValueRange(tag);
}

template <class Iterator> ChartTrends::Counts CountRecords(Iterator first, Iterator last) {
    ChartTrends::Counts counts;
    counts.samples = static_cast<std::size_t>(last - first);
    for (; first != last; ++first) {
        const KvQuality::Severity severity = KvQuality::Of(*first);
        counts.uncertain += severity == KvQuality::Severity::Uncertain;
        counts.bad += severity == KvQuality::Severity::Bad;
    }
    return counts;
}

VARIANT Number(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

} // namespace

bool ChartTrends::BreaksLine(const KvSampleRecords& records) const {
    return OverTime() && TrendGaps::Outages(records, m_options.gaps) > 0;
}

void ChartTrends::BreakAtGaps(std::size_t i, KvTagSamples& tag, const std::vector<Style>& styles,
                              LONGLONG typical) {
    if (!OverTime()) // only a line over time has gaps
        return;
    const bool stepped =
        (i < styles.size() ? styles[i].stepped : std::nullopt).value_or(m_options.stepped);
    const TrendGaps::Result gaps = TrendGaps::Break(tag, m_options.gaps, stepped, typical);
    m_tags[i].counts.gaps = gaps.gaps;
    m_tags[i].added = gaps.added;
}

HRESULT ChartTrends::MakeSources(std::vector<KvTagSamples>& tags,
                                 const std::vector<Style>& styles) {
    m_live = false;
    m_tags.clear();
    m_tags.resize(tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        Tag& tag = m_tags[i];
        const LONGLONG typical = TrendGaps::TypicalInterval(tags[i].records);
        const auto [first, last] = ShownRecords(tags[i].records, m_from, m_to, false);
        tag.counts = CountRecords(first, last);
        KeepRange(tags[i], m_from, m_to, OverTime());
        BreakAtGaps(i, tags[i], styles, typical);
        tag.name = tags[i].name;
        tag.unit = tags[i].unit;
        tag.min = tags[i].minValue;
        tag.max = tags[i].maxValue;
        tag.hasData = tag.min <= tag.max;
        if (i < m_given.size() && m_given[i]) {
            tag.source = m_given[i];
            continue;
        }
        // The source writes values with the tag's unit: on its axis and in scooter bubbles.
        const HRESULT hr = KvMemorySampleSource::CreateForTag(std::move(tags[i]), tag.source.Out());
        if (FAILED(hr))
            return hr;
    }
    GroupTags();
    return S_OK;
}

HRESULT ChartTrends::MakeSources(const std::vector<HeldTag>& tags,
                                 const std::vector<Style>& styles) {
    m_tags.clear();
    m_tags.resize(tags.size());
    m_live = std::any_of(tags.begin(), tags.end(), [](const HeldTag& t) { return t.live; });
    for (std::size_t i = 0; i < tags.size(); ++i) {
        Tag& tag = m_tags[i];
        KvMemorySampleSource& held = *tags[i].samples;
        const KvSampleRecords& records = held.Records();
        tag.name = tags[i].name;
        tag.unit = tags[i].unit;
        HRESULT hr = S_OK;
        const auto [inFirst, inLast] = ShownRecords(records, m_from, m_to, false);
        tag.counts = CountRecords(inFirst, inLast);
        const auto [first, last] = ShownRecords(records, m_from, m_to, OverTime());
        // Shown whole, a trend reads the held samples themselves, unless its line must break
        // at outages: then, as for a part, a copy with the breaks.
        const bool whole = first == records.begin() && last == records.end();
        if (tags[i].live || (whole && !BreaksLine(records))) {
            tag.min = held.MinValue();
            tag.max = held.MaxValue();
            held.SetUnit(WideFromUtf8(tag.unit));
            held.SampleSource()->AddRef();
            tag.source = PlotviaPtr<IKvSampleSource>(held.SampleSource());
        } else {
            KvTagSamples shown;
            shown.unit = tag.unit;
            shown.records.assign(first, last);
            ValueRange(shown);
            BreakAtGaps(i, shown, styles, TrendGaps::TypicalInterval(records));
            tag.min = shown.minValue;
            tag.max = shown.maxValue;
            hr = KvMemorySampleSource::CreateForTag(std::move(shown), tag.source.Out());
        }
        if (FAILED(hr))
            return hr;
        tag.hasData = tag.min <= tag.max;
    }
    GroupTags();
    return S_OK;
}

void ChartTrends::GroupTags() {
    std::vector<std::string> units;
    for (const Tag& tag : m_tags)
        units.push_back(tag.unit);
    // On an xy chart every trend keeps its own range: the master's is the x axis.
    m_heads = ValueAxisPlan::Groups(
        m_options.xyChart ? ValueAxisPlan::Mode::PerTag : m_options.axes, units);
    // Every group's extremes in one pass: looked up per tag, they would cost a pass each.
    m_groupExtremes.assign(m_tags.size(), {kNoDataMin, kNoDataMax});
    for (std::size_t i = 0; i < m_tags.size(); ++i)
        if (m_tags[i].hasData) {
            auto& [min, max] = m_groupExtremes[m_heads[i]];
            min = std::min(min, m_tags[i].min);
            max = std::max(max, m_tags[i].max);
        }
}

HRESULT ChartTrends::GroupRange(IKvTrend* trend, std::size_t head, LONG divisions, double& start,
                                double& stop) const {
    if (head < m_planned.size() && m_planned[head]) {
        start = m_planned[head]->first;
        stop = m_planned[head]->second;
        return S_OK;
    }
    const auto [min, max] = m_groupExtremes[head];
    if (min > max) // no data: the chart's own rule
        return trend->ComputeAutoscaleRange(min, max, divisions, &start, &stop);
    // The narrowest round range over the grid's divisions, so the data fill the plot.
    RoundRange(min, max, divisions, start, stop, false);
    return S_OK;
}

// The plot holds a block of one label per axis at each division: as many divisions as fit, and
// a round range of that many steps for every group.
ChartTrends::Ranges ChartTrends::DataRanges() const {
    Ranges ranges;
    for (std::size_t i = 0; i < m_tags.size(); ++i)
        if (m_heads[i] == i && m_groupExtremes[i].first <= m_groupExtremes[i].second)
            ranges.push_back({i, m_groupExtremes[i]});
    return ranges;
}

HRESULT ChartTrends::PlanDivisions(IKvPlotvia* chart, Ranges& ranges, int plotHeight,
                                   LONG& divisions) {
    m_planned.assign(m_tags.size(), std::nullopt);
    if (ranges.empty())
        return S_OK;
    // A block of labels (one row per axis) and half a row between blocks at most divisions;
    // more divisions where every other one has its labels.
    const int axes = static_cast<int>(ranges.size());
    const int fit = std::max(1, plotHeight / (20 * axes) - 1);
    std::vector<int> counts;
    for (int steps = 2; steps <= kMostDivisions; ++steps)
        if (steps <= fit || (steps % 2 == 0 && steps / 2 <= fit))
            counts.push_back(steps);
    const int preferred = std::clamp(plotHeight / 50, 2, kMostDivisions);
    std::vector<std::pair<double, double>> wanted, rounded;
    for (const auto& group : ranges)
        wanted.push_back(group.second);
    const int steps = ValueAxisPlan::ChooseDivisions(wanted, counts, preferred, rounded);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        ranges[i].second = rounded[i];
        m_planned[ranges[i].first] = rounded[i];
    }
    PlotviaPtr<IKvTrendGrid> grid;
    HRESULT hr = chart->get_Grid(grid.Out());
    if (SUCCEEDED(hr))
        hr = grid->put_DivisionsY(steps);
    divisions = steps;
    return hr;
}

// A shared axis of tags of several units writes its labels without one: the legend names them.
// The axis writes its values as its first tag's source does, so the sources of that group write
// no unit, and their bubbles name it with the tag instead ("TI101 [degC]: 182").
void ChartTrends::LeaveSharedUnitsOff() {
    m_mixedUnits.assign(m_tags.size(), false);
    for (std::size_t i = 0; i < m_tags.size(); ++i)
        if (m_tags[i].unit != m_tags[m_heads[i]].unit)
            m_mixedUnits[m_heads[i]] = true;
    for (std::size_t i = 0; i < m_tags.size(); ++i) {
        if (!m_mixedUnits[m_heads[i]])
            continue;
        if (auto memory = PlotviaPtr<IKvMemorySampleSource>::Query(m_tags[i].source.Get())) {
            BSTR none = SysAllocString(u"");
            memory->put_Unit(none);
            SysFreeString(none);
        }
    }
}

std::string ChartTrends::BubbleLabel(std::size_t index) const {
    const Tag& tag = m_tags[index];
    const bool mixed = index < m_mixedUnits.size() && m_mixedUnits[m_heads[index]];
    return tag.name + (mixed && !tag.unit.empty() ? " [" + tag.unit + "]: " : ": ");
}

std::vector<std::size_t> ChartTrends::Positions() const {
    std::vector<std::size_t> positions(m_tags.size(), 0);
    for (std::size_t i = 0; i < m_order.size(); ++i)
        positions[m_order[i]] = i;
    return positions;
}

std::vector<ChartTrends::Shown> ChartTrends::ShownTrends() const {
    const std::vector<std::size_t> positions = Positions();
    std::vector<Shown> shown;
    if (m_each) // one chart each: the tags in their order
        for (std::size_t i = 0; i < m_tags.size(); ++i)
            shown.push_back({m_tags[i].name, m_tags[i].unit, m_tags[i].source.Get(), i});
    for (std::size_t index : m_order) {
        const Tag& tag = m_tags[index];
        shown.push_back({tag.name, tag.unit, tag.source.Get(), positions[m_heads[index]]});
    }
    return shown;
}

namespace {

bool ScaleRange(IKvTrend* trend, double& start, double& stop) {
    PlotviaPtr<IKvChartScale> values;
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    bool ok = SUCCEEDED(trend->get_ValueScale(values.Out())) && SUCCEEDED(values->get_Start(&a)) &&
              SUCCEEDED(values->get_Stop(&b)) && SUCCEEDED(VariantChangeType(&a, &a, 0, VT_R8)) &&
              SUCCEEDED(VariantChangeType(&b, &b, 0, VT_R8));
    if (ok) {
        start = std::min(a.dblVal, b.dblVal);
        stop = std::max(a.dblVal, b.dblVal);
    }
    VariantClear(&a);
    VariantClear(&b);
    return ok;
}

} // namespace

HRESULT ChartTrends::Replan(IKvPlotvia* chart, int plotHeight) {
    if (m_options.xyChart || m_options.histogramChart || m_order.empty())
        return S_OK;
    // Live values keep the ranges that widen as they need.
    if (m_live)
        return RefitLabels(chart);
    PlotviaPtr<IKvTrends> trends;
    HRESULT hr = chart->get_Trends(trends.Out());
    if (FAILED(hr))
        return hr;
    std::vector<PlotviaPtr<IKvTrend>> shown(m_order.size());
    for (std::size_t i = 0; i < m_order.size(); ++i)
        if (FAILED(hr = trends->Item(static_cast<LONG>(i + 1), shown[i].Out())))
            return hr;
    // Not zoomed: round ranges around the data; zoomed: around what each group shows now.
    LONG level = 0;
    chart->get_ZoomLevel(&level);
    const std::vector<std::size_t> positions = Positions();
    Ranges ranges = DataRanges();
    for (auto& [head, range] : ranges) {
        double start = 0, stop = 0;
        if (level > 0 && ScaleRange(shown[positions[head]].Get(), start, stop) && stop > start)
            range = {start, stop};
    }
    LONG divisions = 0;
    if (FAILED(hr = PlanDivisions(chart, ranges, plotHeight, divisions)))
        return hr;
    for (std::size_t i = 0; i < m_order.size() && SUCCEEDED(hr); ++i) {
        const std::size_t index = m_order[i];
        if (!m_planned[m_heads[index]])
            continue;
        const auto [low, high] = *m_planned[m_heads[index]];
        hr = ApplyRange(shown[i].Get(), index, low, high, divisions);
    }
    return SUCCEEDED(hr) ? RefitLabels(chart) : hr;
}

HRESULT ChartTrends::RefitLabels(IKvPlotvia* chart) {
    PlotviaPtr<IKvTrends> trends;
    PlotviaPtr<IKvTrend> first;
    PlotviaPtr<IKvChartScale> values;
    double start = 0, stop = 0;
    if (FAILED(chart->get_Trends(trends.Out())) || FAILED(trends->Item(1, first.Out())) ||
        !ScaleRange(first.Get(), start, stop) || FAILED(first->get_ValueScale(values.Out())))
        return S_OK; // no trend, no labels
    return values->SetRange(Number(start), Number(stop));
}

HRESULT ChartTrends::ApplyRange(IKvTrend* trend, std::size_t index, double low, double high,
                                LONG divisions) {
    const double step = (high - low) / divisions;
    // A range as it was stays untouched: its trend keeps what it drew.
    double start = 0, stop = 0;
    if (ScaleRange(trend, start, stop) && start == low && stop == high &&
        Decimals(index) == ValueAxisPlan::DecimalsFor(step))
        return S_OK;
    PlotviaPtr<IKvChartScale> values;
    HRESULT hr = SetDecimals(index, step);
    if (SUCCEEDED(hr))
        hr = trend->get_ValueScale(values.Out());
    return SUCCEEDED(hr) ? values->SetRange(Number(low), Number(high)) : hr;
}

// One trend of the tag's samples, in its colour, named in scooter bubbles.
HRESULT ChartTrends::AddTrend(IKvTrends* trends, LONG position, std::size_t index, std::size_t head,
                              const Divisions& divisions, const Style& style) {
    const FILETIME from = TicksToFileTime(m_from), to = TicksToFileTime(m_to);
    const int markerStyle = style.markerStyle.value_or(m_options.markerStyle);
    const bool stepped = style.stepped.value_or(m_options.stepped);
    PlotviaPtr<IKvTrend> trend;
    PlotviaPtr<IKvChartTimeScale> time;
    PlotviaPtr<IKvTrendMarkers> markers;
    HRESULT hr = position > 0 ? trends->Item(position, trend.Out()) : trends->Add(0, trend.Out());
    if (FAILED(hr) || FAILED(hr = trend->get_TimeScale(time.Out())) ||
        FAILED(hr = time->SetFileTimeRange(from, to)) ||
        FAILED(hr = trend->put_ForeColor(style.color.value_or(TagPalette::Color(index)))) ||
        FAILED(hr = trend->put_LineStyle(TagPalette::LineStyle(index))) ||
        FAILED(hr = trend->put_LineWidth(style.lineWidth.value_or(m_options.lineWidth))) ||
        FAILED(hr = trend->put_Stepped(stepped ? VARIANT_TRUE : VARIANT_FALSE)) ||
        FAILED(hr = trend->get_Markers(markers.Out())) ||
        FAILED(hr = markers->put_Style(markerStyle)) ||
        FAILED(hr = markers->put_IsVisible(markerStyle != 0 ? VARIANT_TRUE : VARIANT_FALSE)) ||
        // Without markers no marker points are kept at all; with them, one at every sample
        // (also on a trend laid out before without markers).
        FAILED(hr = trend->put_MarkerFrequency(markerStyle == 0 ? -1 : 0)))
        return hr;
    BSTR label = SysAllocStringU16(WideFromUtf8(BubbleLabel(index)));
    hr = trend->put_ScooterBubbleLabel(label);
    SysFreeString(label);
    if (FAILED(hr))
        return hr;
    if (m_options.histogramChart)
        return AddHistogramValues(trend.Get(), index, divisions);
    return m_options.xyChart ? AddXYValues(trend.Get(), index, divisions)
                             : AddTimeValues(trend.Get(), index, head, divisions.y);
}

// On a time chart the value range is the group's, and only the group's first tag shows the axis.
HRESULT ChartTrends::AddTimeValues(IKvTrend* trend, std::size_t index, std::size_t head,
                                   LONG divisions) {
    PlotviaPtr<IKvChartScale> values;
    double start = 0, stop = 0;
    HRESULT hr = GroupRange(trend, head, divisions, start, stop);
    if (FAILED(hr) || FAILED(hr = trend->get_ValueScale(values.Out())) ||
        FAILED(hr = values->put_IsVisible(index == head ? VARIANT_TRUE : VARIANT_FALSE)) ||
        FAILED(hr = SetDecimals(index, (stop - start) / divisions)) ||
        // The points are made for the range from the start, whatever range the trend had.
        FAILED(hr = values->SetRange(Number(start), Number(stop))) ||
        FAILED(hr = trend->InitFromSamples(m_tags[index].source.Get())))
        return hr;
    // Again after the samples: the axis then writes its labels through their source.
    return values->SetRange(Number(start), Number(stop));
}

// On an xy chart the chart autoscales every trend itself; the master's range is the x axis.
HRESULT ChartTrends::AddXYValues(IKvTrend* trend, std::size_t index, const Divisions& divisions) {
    const bool master = m_tags[index].name == m_options.master;
    HRESULT hr = trend->Autoscale(VARIANT_TRUE);
    if (SUCCEEDED(hr) && !master)
        hr = XYChartSetup::PrepareTrend(trend, m_options.regression);
    if (SUCCEEDED(hr))
        hr = trend->InitFromSamples(m_tags[index].source.Get());
    const LONG steps = master ? divisions.x : divisions.y;
    if (FAILED(hr) || !m_tags[index].hasData)
        return SUCCEEDED(hr) ? RelabelValues(trend, index, steps) : hr;
    // As on a time chart, the narrowest round range: the points fill the plot.
    double low = 0, high = 0;
    RoundRange(m_tags[index].min, m_tags[index].max, steps, low, high, false);
    return ApplyRange(trend, index, low, high, steps);
}

HRESULT ChartTrends::ReplanXY(IKvPlotvia* chart) {
    PlotviaPtr<IKvTrends> trends;
    Divisions divisions;
    LONG level = 0;
    HRESULT hr = chart->get_Trends(trends.Out());
    if (FAILED(hr) || FAILED(hr = GetDivisions(chart, divisions)) ||
        FAILED(hr = chart->get_ZoomLevel(&level)))
        return hr;
    for (std::size_t i = 0; i < m_order.size() && SUCCEEDED(hr); ++i) {
        const Tag& tag = m_tags[m_order[i]];
        PlotviaPtr<IKvTrend> trend;
        if (!tag.hasData || FAILED(hr = trends->Item(static_cast<LONG>(i + 1), trend.Out())))
            continue;
        double low = tag.min, high = tag.max;
        double start = 0, stop = 0;
        if (level > 0 && ScaleRange(trend.Get(), start, stop) && stop > start) {
            low = start;
            high = stop;
        }
        const LONG steps = tag.name == m_options.master ? divisions.x : divisions.y;
        RoundRange(low, high, steps, start, stop, false);
        hr = ApplyRange(trend.Get(), m_order[i], start, stop, steps);
    }
    return hr;
}

// A histogram's bins are of a round width and span all the values shown, so that every sample
// counts; the counts axis rises from 0 in round steps to the largest count.
HRESULT ChartTrends::AddHistogramValues(IKvTrend* trend, std::size_t index,
                                        const Divisions& divisions) {
    PlotviaPtr<IDispatch> settings, statistics;
    PlotviaPtr<IKvChartScale> values, counts;
    double start = 0, stop = 0;
    RoundRange(m_tags[index].min, m_tags[index].max, m_options.bins, start, stop);
    HRESULT hr = trend->get_Histogram(settings.Out());
    auto histogram = PlotviaPtr<IKvHistogram>::Query(settings.Get());
    if (SUCCEEDED(hr) && !histogram)
        hr = E_NOINTERFACE;
    if (FAILED(hr) || FAILED(hr = histogram->put_NumBins(m_options.bins)) ||
        FAILED(hr = ColorBars(trend, histogram.Get())) ||
        FAILED(hr = SetDecimals(index, (stop - start) / divisions.x)) ||
        FAILED(hr = trend->get_ValueScale(values.Out())) ||
        FAILED(hr = values->SetRange(Number(start), Number(stop))) ||
        FAILED(hr = trend->InitFromSamples(m_tags[index].source.Get())) ||
        FAILED(hr = trend->get_Statistics(statistics.Out())))
        return hr;
    auto stats = PlotviaPtr<IKvTrendStatistics>::Query(statistics.Get());
    double most = 0, low = 0, high = 0;
    if (!stats || FAILED(hr = stats->get_MaxBinValue(&most)))
        return stats ? hr : E_NOINTERFACE;
    RoundRange(0, std::max(most, 1.0), divisions.y, low, high);
    if (SUCCEEDED(hr = histogram->get_Scale(counts.Out())))
        hr = counts->SetRange(Number(low), Number(high));
    return hr;
}

// The bars in the trend's colour, outlined as before, so that each panel shows its tag's colour.
HRESULT ChartTrends::ColorBars(IKvTrend* trend, IKvHistogram* histogram) {
    auto colors = PlotviaPtr<IKvHistogramColors>::Query(histogram);
    OLE_COLOR color = 0;
    HRESULT hr = colors ? trend->get_ForeColor(&color) : E_NOINTERFACE;
    return SUCCEEDED(hr) ? colors->put_FillColor(color) : hr;
}

HRESULT ChartTrends::RelabelValues(IKvTrend* trend, std::size_t index, LONG divisions) {
    PlotviaPtr<IKvChartScale> values;
    VARIANT start, stop;
    VariantInit(&start);
    VariantInit(&stop);
    HRESULT hr = trend->get_ValueScale(values.Out());
    if (SUCCEEDED(hr))
        hr = values->get_Start(&start);
    if (SUCCEEDED(hr))
        hr = values->get_Stop(&stop);
    if (SUCCEEDED(hr) && start.vt == VT_R8 && stop.vt == VT_R8) {
        // Written again once the labels know their decimals.
        hr = SetDecimals(index, (stop.dblVal - start.dblVal) / divisions);
        if (SUCCEEDED(hr))
            hr = values->SetRange(start, stop);
    }
    VariantClear(&start);
    VariantClear(&stop);
    return hr;
}

// Labels sit at every division of the range: each written with the decimals its step needs.
HRESULT ChartTrends::SetDecimals(std::size_t index, double step) {
    const LONG decimals = ValueAxisPlan::DecimalsFor(step);
    auto memory = PlotviaPtr<IKvMemorySampleSource>::Query(m_tags[index].source.Get());
    if (memory)
        return memory->put_Decimals(decimals);
    auto table = PlotviaPtr<IKvTableSampleSource>::Query(m_tags[index].source.Get());
    return table ? table->put_Decimals(decimals) : S_OK;
}

int ChartTrends::Decimals(std::size_t index) const {
    auto memory = PlotviaPtr<IKvMemorySampleSource>::Query(m_tags[index].source.Get());
    auto table = PlotviaPtr<IKvTableSampleSource>::Query(m_tags[index].source.Get());
    LONG decimals = -1;
    if (memory)
        memory->get_Decimals(&decimals);
    else if (table)
        table->get_Decimals(&decimals);
    return static_cast<int>(decimals);
}

HRESULT ChartTrends::GetDivisions(IKvPlotvia* chart, Divisions& divisions) {
    PlotviaPtr<IKvTrendGrid> grid;
    HRESULT hr = chart->get_Grid(grid.Out());
    if (FAILED(hr) || FAILED(hr = grid->get_DivisionsX(&divisions.x)) ||
        FAILED(hr = grid->get_DivisionsY(&divisions.y)))
        return hr;
    divisions.x = std::max<LONG>(divisions.x, 1);
    divisions.y = std::max<LONG>(divisions.y, 1);
    return S_OK;
}

HRESULT ChartTrends::Add(IKvPlotvia* chart, std::vector<KvTagSamples>& tags,
                         const std::vector<std::size_t>& order, const std::vector<Style>& styles) {
    const HRESULT hr = MakeSources(tags, styles);
    return FAILED(hr) ? hr : AddTrends(chart, order, styles);
}

HRESULT ChartTrends::Add(IKvPlotvia* chart, const std::vector<HeldTag>& tags,
                         const std::vector<std::size_t>& order, const std::vector<Style>& styles) {
    const HRESULT hr = MakeSources(tags, styles);
    return FAILED(hr) ? hr : AddTrends(chart, order, styles);
}

HRESULT ChartTrends::AddTrends(IKvPlotvia* chart, const std::vector<std::size_t>& order,
                               const std::vector<Style>& styles) {
    PlotviaPtr<IKvTrends> trends;
    Divisions divisions;
    LONG existing = 0;
    m_order = order;
    m_planned.clear();
    HRESULT hr = chart->get_Trends(trends.Out());
    if (FAILED(hr) || FAILED(hr = trends->get_Count(&existing)) ||
        FAILED(hr = GetDivisions(chart, divisions)))
        return hr;
    m_mixedUnits.clear();
    if (!m_options.xyChart && !m_options.histogramChart) {
        LeaveSharedUnitsOff();
        Ranges ranges = DataRanges();
        // The title and legend band above and the time labels below take about 100 pixels.
        if (FAILED(hr = PlanDivisions(chart, ranges, m_options.height - 100, divisions.y)))
            return hr;
    }
    for (std::size_t i = 0; SUCCEEDED(hr) && i < order.size(); ++i) {
        const LONG position = static_cast<LONG>(i) < existing ? static_cast<LONG>(i + 1) : 0;
        const std::size_t index = order[i];
        hr = AddTrend(trends.Get(), position, index, m_heads[index], divisions,
                      index < styles.size() ? styles[index] : Style());
    }
    return hr;
}

HRESULT ChartTrends::AddEach(const std::vector<IKvPlotvia*>& charts,
                             std::vector<KvTagSamples>& tags) {
    HRESULT hr = MakeSources(tags, {});
    m_each = true;
    for (std::size_t i = 0; SUCCEEDED(hr) && i < charts.size() && i < m_tags.size(); ++i) {
        PlotviaPtr<IKvTrends> trends;
        Divisions divisions;
        if (SUCCEEDED(hr = charts[i]->get_Trends(trends.Out())) &&
            SUCCEEDED(hr = GetDivisions(charts[i], divisions)))
            hr = AddTrend(trends.Get(), 0, i, i, divisions, Style());
    }
    return hr;
}
