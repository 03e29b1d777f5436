#include "look/ChartLayout.h"

#include "kvsamples/KvMemorySampleSource.h"
#include "kvtime/IKvTimeSettings.h"
#include "kvtime/KvTimeFormat.h"
#include "look/XYChartSetup.h"
#include "platform/sys/WideText.h"
#include "platform/win/WinUser.h"
#include "plotvia/ComApi.h"
#include "plotvia/PlotviaHost.h"
#include "plotvia/PlotviaPtr.h"

#include <algorithm>

namespace {

// What the value axis and the right margin of an 800-pixel chart take from its width.
constexpr int kMarginsEstimate = 110;

} // namespace

bool ChartLayout::DataRange(const std::vector<KvTagSamples>& tags, LONGLONG& first,
                            LONGLONG& last) {
    bool any = false;
    for (const KvTagSamples& tag : tags) {
        if (tag.records.empty())
            continue;
        first = any ? std::min(first, tag.records.front().time) : tag.records.front().time;
        last = any ? std::max(last, tag.records.back().time) : tag.records.back().time;
        any = true;
    }
    return any;
}

bool ChartLayout::PlanTime(LONGLONG dataFirst, LONGLONG dataLast, std::optional<LONGLONG> from,
                           std::optional<LONGLONG> to) {
    TimeAxisPlan::Request request;
    request.dataFirst = dataFirst;
    request.dataLast = dataLast;
    request.from = from;
    request.to = to;
    request.zone = m_options.zone;
    request.plotWidth = std::max(100, m_options.width - kMarginsEstimate);
    return TimeAxisPlan::Choose(request, m_plan);
}

void ChartLayout::PlanFollow(const std::vector<ChartTrends::HeldTag>& tags, LONGLONG window,
                             bool withClock) {
    LONGLONG first = 0, last = 0;
    LONGLONG end = 0;
    if (withClock || !DataRange(tags, first, last)) {
        FILETIME now;
        CoFileTimeNow(&now);
        end = FileTimeToTicks(now);
    } else {
        end = last;
    }
    PlanTime(end - window, end, end - window, end);
}

// Gridlines on the plan's steps, and labels in its format and the chosen zone.
HRESULT ChartLayout::ApplyTimeAxis(IKvPlotvia* chart) {
    PlotviaPtr<IKvTrendGrid> grid;
    HRESULT hr = chart->get_Grid(grid.Out());
    if (SUCCEEDED(hr))
        hr = grid->put_DivisionsX(m_plan.divisions);
    PlotviaPtr<IKvTimeSettings> settings;
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_KvTimeSettings, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IKvTimeSettings, reinterpret_cast<void**>(settings.Out()));
    BSTR format = SysAllocStringU16(m_plan.labelFormat);
    BSTR zone = SysAllocStringU16(WideFromUtf8(m_options.zone));
    if (SUCCEEDED(hr))
        hr = settings->SetTimeFormat(format);
    if (SUCCEEDED(hr))
        hr = settings->SetTimeZone(zone);
    SysFreeString(format);
    SysFreeString(zone);
    return hr;
}

bool ChartLayout::DataRange(const std::vector<ChartTrends::HeldTag>& tags, LONGLONG& first,
                            LONGLONG& last) {
    bool any = false;
    for (const ChartTrends::HeldTag& tag : tags) {
        const KvSampleRecords& records = tag.samples->Records();
        if (records.empty())
            continue;
        first = any ? std::min(first, records.front().time) : records.front().time;
        last = any ? std::max(last, records.back().time) : records.back().time;
        any = true;
    }
    return any;
}

HRESULT ChartLayout::Fill(IUnknown* control, std::vector<KvTagSamples>& tags,
                          const std::vector<ChartTrends::Style>& styles) {
    return FillTags(control, tags, styles);
}

HRESULT ChartLayout::Fill(IUnknown* control, const std::vector<ChartTrends::HeldTag>& tags,
                          const std::vector<ChartTrends::Style>& styles) {
    return FillTags(control, tags, styles);
}

template <class Tags>
HRESULT ChartLayout::FillTags(IUnknown* control, Tags& tags,
                              const std::vector<ChartTrends::Style>& styles) {
    auto chart = PlotviaPtr<IKvPlotvia>::Query(control);
    PlotviaPtr<IKvChartTimeScale> time;
    HRESULT hr = chart ? ChartLabels::Remove(chart.Get(), m_placed) : E_FAIL;
    m_placed.clear();
    if (SUCCEEDED(hr))
        hr = chart->get_TimeScale(time.Out());
    if (SUCCEEDED(hr))
        hr = time->SetFileTimeRange(TicksToFileTime(m_plan.from), TicksToFileTime(m_plan.to));
    if (SUCCEEDED(hr) && !m_options.xyChart) // an xy chart shows no time axis
        hr = ApplyTimeAxis(chart.Get());
    if (SUCCEEDED(hr) && m_options.look)
        SendMessageW(PlotviaGetControlWindow(control), KVWM_THEMECHANGED, 0, *m_options.look);
    ShowHostBackColor(control);
    std::vector<std::string> names;
    for (const auto& tag : tags)
        names.push_back(tag.name);
    std::vector<size_t> order;
    if (m_options.xyChart) {
        order = XYChartSetup::TrendOrder(names, m_options.master); // the master first
        if (SUCCEEDED(hr))
            hr = XYChartSetup::PrepareChart(chart.Get());
    } else {
        for (size_t i = 0; i < tags.size(); ++i)
            order.push_back(i);
    }
    m_trendNames.clear();
    m_legendNames.clear();
    for (size_t i : order) {
        m_trendNames.push_back(names[i]);
        const std::string& unit = tags[i].unit;
        m_legendNames.push_back(unit.empty() ? names[i] : names[i] + " [" + unit + "]");
    }
    ChartTrends trends(m_options, m_plan.from, m_plan.to);
    if (SUCCEEDED(hr))
        hr = trends.Add(chart.Get(), tags, order, styles);
    m_counts.clear();
    for (size_t i : order)
        m_counts.push_back(trends.CountsOf(i));
    PlotviaPtr<IKvTrends> chartTrends;
    if (SUCCEEDED(hr))
        hr = chart->get_Trends(chartTrends.Out());
    if (SUCCEEDED(hr))
        hr = Labels(chartTrends.Get()).Apply(chart.Get(), m_placed);
    return hr;
}

ChartLabels ChartLayout::Labels(IKvTrends* trends) const {
    ChartLabels labels;
    labels.title = m_options.title;
    std::u16string date;
    if (!m_options.xyChart && !m_plan.dateFormat.empty() &&
        KvTimeFormat::Write(m_plan.from, m_plan.dateFormat, m_options.zone, date))
        labels.date = Utf8FromWide(date);
    if (m_options.xyChart)
        labels.legend = XYChartSetup::LegendEntries(trends, m_legendNames);
    else if (m_options.legend.value_or(m_legendNames.size() > 1))
        for (size_t i = 0; i < m_legendNames.size(); ++i)
            labels.legend.push_back({m_legendNames[i], static_cast<LONG>(i + 1)});
    labels.rows = m_notes;
    return labels;
}

void ChartLayout::ShowHostBackColor(IUnknown* control) {
    if (HWND window = PlotviaGetControlWindow(control))
        SendMessageW(window, KVWM_SHOWBACKCOLOR, 1, 0);
}

std::string ChartLayout::StatisticsText(IUnknown* control) const {
    auto chart = PlotviaPtr<IKvPlotvia>::Query(control);
    PlotviaPtr<IKvTrends> trends;
    if (!chart || FAILED(chart->get_Trends(trends.Out())))
        return {};
    return XYChartSetup::StatisticsText(trends.Get(), m_trendNames, m_counts);
}
