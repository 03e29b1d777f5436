#include "tools/plotvia/ChartSetup.h"

#include "control/KvPlotvia.h"
#include "include/plotvia/PlotviaHost.h"
#include "kvsamples/KvCsvReader.h"
#include "kvsamples/KvMemorySampleSource.h"
#include "platform/win/WinUser.h"
#include "plots/KvTrendMarkers.h"
#include "scales/KvTimeScale.h"
#include "trends/KvTrend.h"
#include "trends/KvTrends.h"

#include <algorithm>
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
    return output + ".tmp-" + std::to_string(getpid()) + ".png";
}

// Keeps the samples inside [from, to] and the nearest one on each side (so the lines reach the
// edges of the chart): autoscale then fits what is shown, not the whole file.
void KeepRange(std::vector<KvSample>& samples, LONGLONG from, LONGLONG to) {
    auto first = std::lower_bound(samples.begin(), samples.end(), from,
                                  [](const KvSample& s, LONGLONG t) { return s.time < t; });
    auto last = std::upper_bound(samples.begin(), samples.end(), to,
                                 [](LONGLONG t, const KvSample& s) { return t < s.time; });
    if (first != samples.begin())
        --first;
    if (last != samples.end())
        ++last;
    samples.erase(last, samples.end());
    samples.erase(samples.begin(), first);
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
    if (m_from < 0) { // before 1601-01-01: no chart time
        m_error = m_options.from.empty() ? m_options.dataPath + ": the data start"
                                         : std::string("--from: the range starts");
        m_error += " before 1601-01-01, the earliest time a chart shows";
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
    LONGLONG first = 0, last = 0;
    bool any = false;
    for (const KvTagSamples& tag : m_tags) {
        if (tag.samples.empty())
            continue;
        first = any ? std::min(first, tag.samples.front().time) : tag.samples.front().time;
        last = any ? std::max(last, tag.samples.back().time) : tag.samples.back().time;
        any = true;
    }
    if (!any) {
        m_error = m_options.dataPath + ": no data rows";
        return false;
    }
    return ResolveRange(first, last);
}

IUnknown* ChartSetup::CreateChart(HWND host) {
    IUnknown* control = host != nullptr ? PlotviaCreateControl(host) : nullptr;
    auto* chart =
        control != nullptr ? dynamic_cast<KvPlotvia*>(CCmdTarget::FromIDispatch(control)) : nullptr;
    if (chart == nullptr) {
        if (control != nullptr)
            PlotviaReleaseControl(control);
        m_error = "cannot create the chart";
        return nullptr;
    }
    if (m_options.look)
        SendMessageW(PlotviaGetControlWindow(control), KVWM_THEMECHANGED, 0, *m_options.look);
    chart->GetTimeScale()->SetFileTimeRange(m_from, m_to);
    for (size_t i = 0; i < m_tags.size(); ++i) {
        KvTrend* trend = chart->GetTrends()->AddTrend(0);
        trend->GetTimeScale()->SetFileTimeRange(m_from, m_to);
        trend->PutForeColor(kColors[i % (sizeof kColors / sizeof kColors[0])]);
        trend->PutLineWidth(m_options.lineWidth);
        trend->PutStepped(m_options.stepped ? VARIANT_TRUE : VARIANT_FALSE);
        KvTrendMarkers* markers = trend->GetTimePlot().GetMarkers();
        markers->SetStyle(m_options.markerStyle);
        markers->SetVisible(m_options.markerStyle != 0);
        if (m_options.markerStyle == 0)
            trend->PutMarkerFrequency(-1); // no marker points are kept at all
        trend->ApplyAutoscale(true);
        KeepRange(m_tags[i].samples, m_from, m_to);
        IKvSampleSource* source = nullptr;
        if (SUCCEEDED(KvMemorySampleSource::Create(std::move(m_tags[i].samples), &source))) {
            trend->InitFromSamples(source);
            source->Release();
        }
    }
    return control;
}

// The file a path names: through symbolic links (relative ones from their own directory) to the
// file they lead to, which need not exist yet.
std::filesystem::path ChartSetup::FileBehind(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path file = path;
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(file, ec)); ++hops) {
        const fs::path next = fs::read_symlink(file, ec);
        if (ec)
            break;
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return file;
}

bool ChartSetup::SavePicture(HWND window, const std::string& path, std::string* error) {
    namespace fs = std::filesystem;
    const fs::path file = FileBehind(path);
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        if (error != nullptr)
            *error = path + ": not a regular file";
        return false; // a device, a directory, a pipe ... is never replaced
    }
    const std::string temporary = TemporaryPath(file.string());
    if (PlotviaSaveWindowPng(window, temporary)) {
        fs::rename(temporary, file, ec);
        if (!ec)
            return true;
    }
    fs::remove(temporary, ec);
    if (error != nullptr)
        *error = path + ": cannot write the picture";
    return false;
}
