#include "tools/plotvia/ChartSetup.h"

#include "kvsamples/KvCsvReader.h"
#include "kvsamples/KvMemorySampleSource.h"
#include "platform/win/WinUser.h"
#include "plotvia/PlotviaHost.h"
#include "plotvia/PlotviaPtr.h"
#include "tools/plotvia/ChartLabels.h"
#include "tools/plotvia/XYChartSetup.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

// Distinct line colours (device colours), in the order the tags come.
constexpr COLORREF kColors[] = {RGB(0, 90, 200),  RGB(200, 30, 30),  RGB(0, 140, 60),
                                RGB(230, 120, 0), RGB(130, 50, 170), RGB(0, 150, 160),
                                RGB(120, 80, 40), RGB(200, 0, 130)};

void DrawProgress(double fraction) {
    const int width = 40;
    const int filled = static_cast<int>(fraction * width + 0.5);
    std::fprintf(stderr, "\rreading [%.*s%*s] %3d%%", filled,
                 "########################################", width - filled, "",
                 static_cast<int>(fraction * 100 + 0.5));
    if (fraction >= 1.0)
        std::fputs("\r\033[K", stderr); // clear the line once done
    std::fflush(stderr);
}

// A file next to the output that a rename can move into place.
std::string TemporaryPath(const std::string& output) {
    return output + ".tmp-" + std::to_string(getpid());
}

// Keeps the samples inside [from, to] and the nearest one on each side (so the lines reach the
// edges of the chart): autoscale then fits what is shown, not the whole file.
void KeepRange(KvTagSamples& tag, LONGLONG from, LONGLONG to) {
    KvSampleRecords& records = tag.records;
    auto first = std::lower_bound(records.begin(), records.end(), from,
                                  [](const tagSampleStruct& s, LONGLONG t) { return s.time < t; });
    auto last = std::upper_bound(records.begin(), records.end(), to,
                                 [](LONGLONG t, const tagSampleStruct& s) { return t < s.time; });
    if (first != records.begin())
        --first;
    if (last != records.end())
        ++last;
    if (first == records.begin() && last == records.end())
        return;
    records.erase(last, records.end());
    records.erase(records.begin(), first);
    tag.minValue = DBL_MAX;
    tag.maxValue = -DBL_MAX;
    for (const tagSampleStruct& s : records)
        if (s.isValid) {
            tag.minValue = std::min(tag.minValue, s.value.dblVal);
            tag.maxValue = std::max(tag.maxValue, s.value.dblVal);
        }
}

} // namespace

bool ChartSetup::ResolveRange(LONGLONG dataStart, LONGLONG dataEnd) {
    m_from = dataStart;
    m_to = dataEnd;
    if (!m_options.from.empty() && !KvCsvReader::ParseTime(m_options.from, true, m_from)) {
        m_error = "--from: '" + m_options.from + "' is not a time (e.g. 2026-03-02T06:00:00)";
        return false;
    }
    if (!m_options.to.empty() && !KvCsvReader::ParseTime(m_options.to, true, m_to)) {
        m_error = "--to: '" + m_options.to + "' is not a time (e.g. 2026-03-02T18:00:00)";
        return false;
    }
    if (m_to <= m_from) {
        m_error = m_options.from.empty() && m_options.to.empty()
                      ? m_options.dataPath + ": the data span no time (fewer than two time stamps)"
                      : "the time range is empty: --to must come after --from";
        return false;
    }
    return true;
}

bool ChartSetup::Load() {
    m_error.clear();
    m_tags.clear();
    KvCsvReader::Options readOptions;
    readOptions.tags = m_options.tags;
    const std::string& master = m_options.master;
    if (m_options.xyChart && !readOptions.tags.empty() &&
        std::find(readOptions.tags.begin(), readOptions.tags.end(), master) ==
            readOptions.tags.end())
        readOptions.tags.push_back(master); // the x of an xy chart, also when --tags leaves it out
    if (m_showProgress)
        readOptions.progress = DrawProgress;
    KvCsvReader reader(readOptions);
    if (!reader.ReadFile(m_options.dataPath, m_tags)) {
        m_error = reader.LastError().ToString();
        return false;
    }
    if (m_tags.empty()) {
        m_error = m_options.dataPath + ": no value columns";
        return false;
    }
    if (m_options.xyChart && std::none_of(m_tags.begin(), m_tags.end(),
                                          [&](const auto& tag) { return tag.name == master; })) {
        m_error = "--master: " + m_options.dataPath + " has no column '" + master + "'";
        return false;
    }
    LONGLONG first = 0, last = 0;
    bool any = false;
    for (const KvTagSamples& tag : m_tags) {
        if (tag.records.empty())
            continue;
        first = any ? std::min(first, tag.records.front().time) : tag.records.front().time;
        last = any ? std::max(last, tag.records.back().time) : tag.records.back().time;
        any = true;
    }
    if (!any) {
        m_error = m_options.dataPath + ": no data rows";
        return false;
    }
    if (!m_options.annotatePath.empty() &&
        !AnnotationFile::Read(m_options.annotatePath, m_notes, m_error))
        return false;
    return ResolveRange(first, last);
}

// One trend of the tag's samples, through the chart's automation interfaces.
HRESULT ChartSetup::AddTrend(IKvTrends* trends, size_t index) {
    const FILETIME from = TicksToFileTime(m_from), to = TicksToFileTime(m_to);
    PlotviaPtr<IKvTrend> trend;
    PlotviaPtr<IKvChartTimeScale> time;
    PlotviaPtr<IKvTrendMarkers> markers;
    PlotviaPtr<IKvSampleSource> source;
    HRESULT hr = trends->Add(0, trend.Out());
    if (SUCCEEDED(hr) && SUCCEEDED(hr = trend->get_TimeScale(time.Out())) &&
        SUCCEEDED(hr = time->SetFileTimeRange(from, to)) &&
        SUCCEEDED(hr = trend->put_ForeColor(kColors[index % std::size(kColors)])) &&
        SUCCEEDED(hr = trend->put_LineWidth(m_options.lineWidth)) &&
        SUCCEEDED(hr = trend->put_Stepped(m_options.stepped ? VARIANT_TRUE : VARIANT_FALSE)) &&
        SUCCEEDED(hr = trend->get_Markers(markers.Out())) &&
        SUCCEEDED(hr = markers->put_Style(m_options.markerStyle)) &&
        SUCCEEDED(hr = markers->put_IsVisible(m_options.markerStyle != 0 ? VARIANT_TRUE
                                                                         : VARIANT_FALSE)) &&
        // Without markers no marker points are kept at all.
        (m_options.markerStyle != 0 || SUCCEEDED(hr = trend->put_MarkerFrequency(-1))) &&
        SUCCEEDED(hr = trend->Autoscale(VARIANT_TRUE)) &&
        (!m_options.xyChart || m_tags[index].name == m_options.master ||
         SUCCEEDED(hr = XYChartSetup::PrepareTrend(trend.Get(), m_options.regression)))) {
        KeepRange(m_tags[index], m_from, m_to);
        hr = KvMemorySampleSource::CreateForTag(std::move(m_tags[index]), source.Out());
        if (SUCCEEDED(hr))
            hr = trend->InitFromSamples(source.Get());
    }
    return hr;
}

IUnknown* ChartSetup::CreateChart(HWND host) {
    IUnknown* control = host != nullptr ? PlotviaCreateControl(host) : nullptr;
    auto chart = PlotviaPtr<IKvPlotvia>::Query(control);
    PlotviaPtr<IKvChartTimeScale> time;
    PlotviaPtr<IKvTrends> trends;
    HRESULT hr = chart ? chart->get_TimeScale(time.Out()) : E_FAIL;
    if (SUCCEEDED(hr) &&
        SUCCEEDED(hr = time->SetFileTimeRange(TicksToFileTime(m_from), TicksToFileTime(m_to))))
        hr = chart->get_Trends(trends.Out());
    if (SUCCEEDED(hr) && m_options.look)
        SendMessageW(PlotviaGetControlWindow(control), KVWM_THEMECHANGED, 0, *m_options.look);
    std::vector<size_t> order;
    m_trendNames.clear();
    for (const KvTagSamples& tag : m_tags)
        m_trendNames.push_back(tag.name);
    if (m_options.xyChart) {
        order = XYChartSetup::TrendOrder(m_trendNames, m_options.master); // the master first
        if (SUCCEEDED(hr))
            hr = XYChartSetup::PrepareChart(chart.Get());
    } else {
        for (size_t i = 0; i < m_tags.size(); ++i)
            order.push_back(i);
    }
    m_trendNames.clear();
    for (size_t i = 0; SUCCEEDED(hr) && i < order.size(); ++i) {
        hr = AddTrend(trends.Get(), order[i]);
        m_trendNames.push_back(m_tags[order[i]].name);
    }
    if (SUCCEEDED(hr))
        hr = Labels(trends.Get()).Apply(chart.Get());
    if (FAILED(hr)) {
        if (control != nullptr)
            PlotviaReleaseControl(control);
        m_error = "cannot create the chart";
        return nullptr;
    }
    return control;
}

ChartLabels ChartSetup::Labels(IKvTrends* trends) const {
    ChartLabels labels;
    labels.title = m_options.title;
    if (m_options.xyChart)
        labels.legend = XYChartSetup::LegendEntries(trends, m_trendNames);
    else if (m_options.legend.value_or(m_trendNames.size() > 1))
        for (size_t i = 0; i < m_trendNames.size(); ++i)
            labels.legend.push_back({m_trendNames[i], static_cast<LONG>(i + 1)});
    labels.rows = m_notes;
    return labels;
}

std::string ChartSetup::StatisticsText(IUnknown* control) const {
    auto chart = PlotviaPtr<IKvPlotvia>::Query(control);
    PlotviaPtr<IKvTrends> trends;
    if (!chart || FAILED(chart->get_Trends(trends.Out())))
        return {};
    return XYChartSetup::StatisticsText(trends.Get(), m_trendNames);
}

bool ChartSetup::SavePicture(HWND window, const std::string& path) {
    const std::string temporary = TemporaryPath(path);
    std::error_code ec;
    const bool written = RenderOptions::IsJpegName(path) ? PlotviaSaveWindowJpeg(window, temporary)
                                                         : PlotviaSaveWindowPng(window, temporary);
    if (written) {
        std::filesystem::rename(temporary, path, ec);
        if (!ec)
            return true;
    }
    std::filesystem::remove(temporary, ec);
    return false;
}
