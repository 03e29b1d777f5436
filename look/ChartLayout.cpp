/*
 * Plans a chart's time axis and drives the chart through its COM interfaces to match. PlanTime or
 * PlanFollow first puts a range and ticks into m_plan; Fill then applies them, adds the trends and
 * labels, attaches a follower and ends in Replan. Replan reads back the range and plot size the
 * chart really has, chooses m_plan again from them, and refits values, labels and scooters to it.
 * Fill reads m_plan without planning, so a plan has to come before it. m_replanning is set while a
 * replan changes the chart, so that a call arriving meanwhile does not start another.
 */
#include "look/ChartLayout.h"

#include "kvsamples/KvMemorySampleSource.h"
#include "kvtime/IKvTimeSettings.h"
#include "kvtime/KvTimeCalc.h"
#include "kvtime/KvTimeFormat.h"
#include "look/ChartDescription.h"
#include "look/ChartFollower.h"
#include "look/XYChartSetup.h"
#include "platform/sys/WideText.h"
#include "platform/win/WinUser.h"
#include "plotvia/ComApi.h"
#include "plotvia/IKvAxisTicks.h"
#include "plotvia/IKvScooters.h"
#include "plotvia/PlotviaHost.h"
#include "plotvia/PlotviaPtr.h"

#include <algorithm>

namespace {

// What the value axis and the right margin of an 800-pixel chart take from its width.
constexpr int kMarginsEstimate = 110;
// The value axis takes at least this much (labels of up to six characters).
constexpr int kValueMarginEstimate = 60;

// Gives back null when the array can't be allocated; otherwise the caller owns it. The index is a
// LONG because SafeArrayPutElement takes its address.
SAFEARRAY* DateArray(const std::vector<TimeAxisPlan::Tick>& ticks) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_DATE, 0, static_cast<ULONG>(ticks.size()));
    for (LONG i = 0; array != nullptr && i < static_cast<LONG>(ticks.size()); ++i) {
        DATE date = 0;
        KvTimeCalc::FileTimeToDate(ticks[static_cast<size_t>(i)].time, date);
        SafeArrayPutElement(array, &i, &date);
    }
    return array;
}

SAFEARRAY* TextArray(const std::vector<TimeAxisPlan::Tick>& ticks) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(ticks.size()));
    for (LONG i = 0; array != nullptr && i < static_cast<LONG>(ticks.size()); ++i) {
        BSTR text = SysAllocStringU16(ticks[static_cast<size_t>(i)].text);
        // The array stores its own copy of the string, so the local one is freed in every round.
        SafeArrayPutElement(array, &i, text);
        SysFreeString(text);
    }
    return array;
}

} // namespace

// The options are kept by reference: they must outlive the layout, and a change the host makes to
// them counts from the next plan or fill on.
ChartLayout::ChartLayout(const ChartOptions& options) : m_options(options) {}

// Defined here, where ChartFollower is a complete type, as its unique_ptr needs. The follower is
// declared after the trends and scooter times and so is destroyed before them.
ChartLayout::~ChartLayout() = default;

// Looks only at the first and last record of each tag, so records must be in time order. Tags
// covering 10 to 50 and 5 to 30 give 5 to 50. On false, first and last are left as they were
// passed.
bool ChartLayout::DataRange(const std::vector<KvTagSamples>& tags, LONGLONG& first,
                            LONGLONG& last) {
    bool any = false;
    for (const KvTagSamples& tag : tags) {
        if (tag.records.empty())
            continue;
        // The first tag with records replaces whatever the caller passed in; only later ones are
        // compared.
        first = any ? std::min(first, tag.records.front().time) : tag.records.front().time;
        last = any ? std::max(last, tag.records.back().time) : tag.records.back().time;
        any = true;
    }
    return any;
}

// Works before any chart exists, so the plot's width and corner are estimates; PlanShownTime later
// replaces them with measured ones.
bool ChartLayout::PlanTime(LONGLONG dataFirst, LONGLONG dataLast, std::optional<LONGLONG> from,
                           std::optional<LONGLONG> to) {
    TimeAxisPlan::Request request;
    request.dataFirst = dataFirst;
    request.dataLast = dataLast;
    request.from = from;
    request.to = to;
    request.zone = m_options.zone;
    // 800 pixels leave 690 for the plot; below 210 the plan still assumes 100.
    request.plotWidth = std::max(100, m_options.width - kMarginsEstimate);
    request.cornerWidth = kValueMarginEstimate;
    return TimeAxisPlan::Choose(request, m_plan);
}

// The window is in file-time ticks of 100 ns: 600,000,000 ticks ending at 12:00:00 show 11:59:00
// to 12:00:00.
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
    // The window is passed as the wanted range too, which keeps its length exact instead of
    // widening it to clock steps.
    PlanTime(end - window, end, end - window, end);
}

// Gridlines and labels at the plan's ticks, and the scooters' time box in its format and the
// chosen zone.
HRESULT ChartLayout::ApplyTimeAxis(IKvPlotvia* chart) {
    PlotviaPtr<IKvTimeSettings> settings;
    HRESULT hr = CoCreateInstance(CLSID_KvTimeSettings, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IKvTimeSettings, reinterpret_cast<void**>(settings.Out()));
    // Both strings are made whatever hr says, so that one pair of frees below serves success and
    // failure alike.
    BSTR format = SysAllocStringU16(m_plan.scooterFormat);
    BSTR zone = SysAllocStringU16(WideFromUtf8(m_options.zone));
    if (SUCCEEDED(hr))
        hr = settings->SetTimeFormat(format);
    if (SUCCEEDED(hr))
        hr = settings->SetTimeZone(zone);
    SysFreeString(format);
    SysFreeString(zone);
    // The ticks go in only once format and zone are set; after a failure the chart keeps the ticks
    // it had.
    return SUCCEEDED(hr) ? ApplyTimeTicks(chart) : hr;
}

// Hands over two parallel arrays made from the same ticks: the text at index i labels the time at
// index i.
HRESULT ChartLayout::ApplyTimeTicks(IKvPlotvia* chart) {
    auto ticks = PlotviaPtr<IKvAxisTicks>::Query(chart);
    if (!ticks)
        return E_NOINTERFACE;
    VARIANT times, texts;
    VariantInit(&times);
    VariantInit(&texts);
    times.vt = VT_ARRAY | VT_DATE;
    times.parray = DateArray(m_plan.ticks);
    texts.vt = VT_ARRAY | VT_BSTR;
    texts.parray = TextArray(m_plan.ticks);
    const HRESULT hr = ticks->SetTimeTicks(times, texts);
    // The variants own the arrays, so clearing them frees the dates and the strings, also when the
    // call failed.
    VariantClear(&times);
    VariantClear(&texts);
    return hr;
}

// The same for samples that stay in their sources: the records are read in place, and every tag
// needs a samples object.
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

// The vector is not const, so FillTags picks the ChartTrends::Add that trims the records and moves
// them out of the tags. Don't count on the samples afterwards.
HRESULT ChartLayout::Fill(IUnknown* control, std::vector<KvTagSamples>& tags,
                          const std::vector<ChartTrends::Style>& styles) {
    return FillTags(control, tags, styles);
}

// The const vector selects the other ChartTrends::Add, which shares the held sources or copies a
// part of them, so the host can fill again with the same tags.
HRESULT ChartLayout::Fill(IUnknown* control, const std::vector<ChartTrends::HeldTag>& tags,
                          const std::vector<ChartTrends::Style>& styles) {
    return FillTags(control, tags, styles);
}

// hr carries the first failure and the guarded chart steps after it are skipped, while names,
// trends and counts are rebuilt regardless, so they do not stay those of an earlier fill.
template <class Tags>
HRESULT ChartLayout::FillTags(IUnknown* control, Tags& tags,
                              const std::vector<ChartTrends::Style>& styles) {
    auto chart = PlotviaPtr<IKvPlotvia>::Query(control);
    PlotviaPtr<IKvChartTimeScale> time;
    HRESULT hr = chart ? S_OK : E_FAIL;
    if (SUCCEEDED(hr))
        hr = chart->get_TimeScale(time.Out());
    if (SUCCEEDED(hr))
        hr = time->SetFileTimeRange(TicksToFileTime(m_plan.from), TicksToFileTime(m_plan.to));
    if (SUCCEEDED(hr) && !m_options.xyChart) // an xy chart shows no time axis
        hr = ApplyTimeAxis(chart.Get());
    if (SUCCEEDED(hr) && m_options.look)
        SendMessageW(PlotviaGetControlWindow(control), KVWM_THEMECHANGED, 0, *m_options.look);
    ShowHostBackColor(control);
    // Names, and the units below, are copied before Add, which may move the tags' contents away.
    std::vector<std::string> names;
    for (const auto& tag : tags)
        names.push_back(tag.name);
    // Maps a trend's position in the chart to its tag's index: two tags with the second as master
    // give 1, 0, so the first trend draws tags[1]. Names, legend and counts all follow this order.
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
    m_trends = std::make_unique<ChartTrends>(m_options, m_plan.from, m_plan.to);
    // Must come before Add, which settles where each trend gets its samples.
    m_trends->SetSources(m_sources);
    if (SUCCEEDED(hr))
        hr = m_trends->Add(chart.Get(), tags, order, styles);
    // CountsOf takes the index in tags, whereas m_counts is by position in the chart, hence the
    // walk through order.
    m_counts.clear();
    for (size_t i : order)
        m_counts.push_back(m_trends->CountsOf(i));
    if (SUCCEEDED(hr))
        hr = PlaceLabels(chart.Get());
    // Instants noted for the previous layout no longer apply; on a time chart the Replan below
    // notes each scooter where it now stands.
    m_scooterTimes.clear();
    if (SUCCEEDED(hr) && (!m_follower || !m_follower->Follows(control))) {
        // Dropped first, so that the old follower is gone before the new one is constructed; a
        // plain assignment would have both alive for a moment.
        m_follower.reset();
        m_follower = std::make_unique<ChartFollower>(*this, control);
    }
    // The axes for the plot as it came out, as every later change of size plans them.
    if (SUCCEEDED(hr))
        hr = Replan(control);
    return hr;
}

// The texts of the last layout give way to the ones for what the chart shows now.
HRESULT ChartLayout::PlaceLabels(IKvPlotvia* chart) {
    PlotviaPtr<IKvTrends> trends;
    HRESULT hr = ChartLabels::Remove(chart, m_placed);
    m_placed.clear();
    if (SUCCEEDED(hr))
        hr = chart->get_Trends(trends.Out());
    if (SUCCEEDED(hr)) {
        // Built after the trends are fetched, since an xy chart's legend entries are made from
        // them.
        m_labels = Labels(trends.Get());
        hr = m_labels.Apply(chart, m_placed);
    }
    return hr;
}

// Time ticks for the range the chart shows now in the plot's width, measured in its font.
HRESULT ChartLayout::PlanShownTime(IKvPlotvia* chart, IKvAxisTicks* ticks, int& plotHeight) {
    PlotviaPtr<IKvChartTimeScale> time;
    FILETIME start{}, stop{};
    LONG left = 0, top = 0, right = 0, bottom = 0;
    HRESULT hr = chart->get_TimeScale(time.Out());
    if (SUCCEEDED(hr))
        hr = time->get_StartFileTime(&start);
    if (SUCCEEDED(hr))
        hr = time->get_StopFileTime(&stop);
    if (SUCCEEDED(hr))
        hr = ticks->GetPlotRect(&left, &top, &right, &bottom);
    if (FAILED(hr))
        return hr;
    // At least 40 pixels, so that a tiny or collapsed plot still gives the value axes a usable
    // height.
    plotHeight = std::max<int>(40, bottom - top);
    TimeAxisPlan::Request request;
    request.from = FileTimeToTicks(start);
    request.to = FileTimeToTicks(stop);
    request.zone = m_options.zone;
    request.plotWidth = std::max<int>(50, right - left);
    // The corner under the value axes holds the date unless a note of the bottom-left takes it.
    LONG marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    chart->GetMargins(&marginLeft, &marginRight, &marginTop, &marginBottom);
    request.cornerWidth = marginLeft;
    for (const AnnotationFile::Row& note : m_notes)
        if (note.area == kvcBottomLeft)
            request.cornerWidth = 0;
    // The cache lives for one call only, so a changed font is measured afresh next time.
    std::map<std::u16string, int> widths; // texts repeat from step to step
    request.measure = [ticks, &widths](const std::u16string& text) {
        // emplace adds the text only if it is new, and added then asks for one measurement; a
        // repeated text costs no call to the chart.
        auto [it, added] = widths.emplace(text, 0);
        if (added) {
            BSTR b = SysAllocStringU16(text);
            LONG width = 0;
            ticks->GetTextWidth(b, &width);
            SysFreeString(b);
            it->second = width;
        }
        return it->second;
    };
    // A range that can't be planned is no error: the chart simply keeps its present ticks.
    return TimeAxisPlan::Choose(request, m_plan) ? ApplyTimeAxis(chart) : S_OK;
}

// Turns false during a replan, which makes a nested Replan or ReplanTime return S_OK without
// touching the chart.
bool ChartLayout::Plans() const {
    return m_trends && !m_replanning && !m_options.xyChart && !m_options.histogramChart &&
           !m_options.customChart;
}

// The order matters: planning the time yields the plot height the value ranges need, the corner
// date the labels show, and the range the scooters are clamped to. Fails before the first Fill,
// when there are no trends.
HRESULT ChartLayout::Replan(IUnknown* control) {
    auto chart = PlotviaPtr<IKvPlotvia>::Query(control);
    auto ticks = PlotviaPtr<IKvAxisTicks>::Query(control);
    if (!chart || !ticks || !m_trends)
        return E_FAIL;
    // An xy chart only has its value ranges refitted. A nested call misses this branch and ends at
    // the Plans test.
    if (m_options.xyChart && !m_replanning) {
        m_replanning = true;
        const HRESULT hr = m_trends->ReplanXY(chart.Get());
        m_replanning = false;
        return hr;
    }
    if (!Plans())
        return S_OK;
    m_replanning = true;
    int plotHeight = 0;
    HRESULT hr = PlanShownTime(chart.Get(), ticks.Get(), plotHeight);
    if (SUCCEEDED(hr))
        hr = m_trends->Replan(chart.Get(), plotHeight);
    if (SUCCEEDED(hr))
        hr = PlaceLabels(chart.Get());
    if (SUCCEEDED(hr))
        hr = PlaceScooters(chart.Get());
    // Nothing returns between setting and clearing the flag, so a failed step does not block later
    // replans.
    m_replanning = false;
    return hr;
}

// Leaves value ranges and scooters alone. Unlike Replan, it treats a chart it can't plan as
// nothing to do, not as a failure.
HRESULT ChartLayout::ReplanTime(IUnknown* control) {
    auto chart = PlotviaPtr<IKvPlotvia>::Query(control);
    auto ticks = PlotviaPtr<IKvAxisTicks>::Query(control);
    if (!chart || !ticks || !Plans())
        return S_OK;
    m_replanning = true;
    // Copied because PlanShownTime overwrites the plan; the labels are removed and placed again
    // only if the corner text differs.
    const std::u16string corner = m_plan.corner;
    int plotHeight = 0;
    HRESULT hr = PlanShownTime(chart.Get(), ticks.Get(), plotHeight);
    if (SUCCEEDED(hr) && m_plan.corner != corner)
        hr = PlaceLabels(chart.Get());
    m_replanning = false;
    return hr;
}

// A scooter stays on its instant; one whose instant is outside the range waits at the nearer
// edge. The instants are those noted before the chart changed.
HRESULT ChartLayout::PlaceScooters(IKvPlotvia* chart) {
    PlotviaPtr<IKvScooters> scooters;
    LONG count = 0;
    HRESULT hr = chart->get_Scooters(scooters.Out());
    if (FAILED(hr) || FAILED(scooters->get_Count(&count)))
        return S_OK; // scooters not allowed: none to keep
    // Scooters are indexed from 0, and one that can't be read is passed over without stopping the
    // others.
    for (LONG i = 0; i < count; ++i) {
        LONG handle = 0;
        FILETIME at{};
        if (FAILED(scooters->GetHandle(i, &handle)) || FAILED(scooters->GetFileTime(handle, &at)))
            continue;
        auto saved = m_scooterTimes.find(handle);
        if (saved == m_scooterTimes.end()) {
            // A scooter not noted before is recorded where it stands and not moved.
            m_scooterTimes[handle] = {FileTimeToTicks(at), FileTimeToTicks(at)};
            continue;
        }
        // With instant 50 and a range of 100 to 200 the scooter is put at 100, but the saved
        // instant remains 50, so a later range of 0 to 200 brings it back to 50.
        const LONGLONG wanted = std::clamp(saved->second.instant, m_plan.from, m_plan.to);
        scooters->SetFileTime(handle, TicksToFileTime(wanted));
        // The time is read back, not assumed to be the wanted one, because NoteScooters tests it
        // for equality.
        if (SUCCEEDED(scooters->GetFileTime(handle, &at)))
            saved->second.shown = FileTimeToTicks(at);
    }
    return S_OK;
}

// To be called before the chart's range changes. During a replan it does nothing, since positions
// then come from the layout and not from the user.
void ChartLayout::NoteScooters(IUnknown* control) {
    auto chart = PlotviaPtr<IKvPlotvia>::Query(control);
    PlotviaPtr<IKvScooters> scooters;
    LONG count = 0;
    if (m_replanning || !chart || FAILED(chart->get_Scooters(scooters.Out())) ||
        FAILED(scooters->get_Count(&count)))
        return;
    // A fresh map, so that handles of scooters no longer on the chart drop out.
    std::map<LONG, ScooterTime> noted;
    for (LONG i = 0; i < count; ++i) {
        LONG handle = 0;
        FILETIME at{};
        if (FAILED(scooters->GetHandle(i, &handle)) || FAILED(scooters->GetFileTime(handle, &at)))
            continue;
        // Say the layout showed instant 50 at 100: still at 100 it keeps 50, but dragged to 120 it
        // is noted as 120 for both.
        const LONGLONG shown = FileTimeToTicks(at);
        const auto saved = m_scooterTimes.find(handle);
        // Where the layout put it, it keeps the instant it stands for; moved, it takes the new.
        if (saved != m_scooterTimes.end() && saved->second.shown == shown)
            noted[handle] = saved->second;
        else
            noted[handle] = {shown, shown};
    }
    m_scooterTimes = std::move(noted);
}

// The trends and the plan stay, so the host can still call Replan; the next successful Fill
// attaches a new follower.
void ChartLayout::StopFollowing() {
    m_follower.reset();
}

std::string ChartLayout::Describe(IUnknown* control) const {
    return ChartDescription(*this).Write(control);
}

// An xy chart gets its legend whatever the legend option says, and no date. On other charts the
// legend entry at index i names trend i + 1, as trends count from 1.
ChartLabels ChartLayout::Labels(IKvTrends* trends) const {
    ChartLabels labels;
    labels.title = m_options.title;
    if (!m_options.xyChart)
        labels.date = Utf8FromWide(m_plan.corner);
    if (m_options.xyChart)
        labels.legend = XYChartSetup::LegendEntries(trends, m_legendNames);
    else if (m_options.legend.value_or(true)) // a single tag is named too
        for (size_t i = 0; i < m_legendNames.size(); ++i)
            labels.legend.push_back({m_legendNames[i], static_cast<LONG>(i + 1)});
    labels.rows = m_notes;
    return labels;
}

void ChartLayout::ShowHostBackColor(IUnknown* control) {
    if (HWND window = PlotviaGetControlWindow(control))
        SendMessageW(window, KVWM_SHOWBACKCOLOR, 1, 0);
}

// Names and counts are in the chart's trend order, as Fill left them, so they match the trends
// fetched here. The text is empty when the chart or its trends can't be had.
std::string ChartLayout::StatisticsText(IUnknown* control) const {
    auto chart = PlotviaPtr<IKvPlotvia>::Query(control);
    PlotviaPtr<IKvTrends> trends;
    if (!chart || FAILED(chart->get_Trends(trends.Out())))
        return {};
    return XYChartSetup::StatisticsText(trends.Get(), m_trendNames, m_counts);
}
