#include "tools/plotvia/RenderCommand.h"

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

int RenderCommand::Fail(int status, std::string message) {
    m_error = std::move(message);
    return status;
}

bool RenderCommand::ResolveRange(LONGLONG dataStart, LONGLONG dataEnd, LONGLONG& from,
                                 LONGLONG& to) {
    from = dataStart;
    to = dataEnd;
    if (!m_options.from.empty() && !KvCsvReader::ParseTime(m_options.from, true, from)) {
        m_error = "--from: '" + m_options.from + "' is not a time (e.g. 2026-03-02T06:00:00)";
        return false;
    }
    if (!m_options.to.empty() && !KvCsvReader::ParseTime(m_options.to, true, to)) {
        m_error = "--to: '" + m_options.to + "' is not a time (e.g. 2026-03-02T18:00:00)";
        return false;
    }
    if (to <= from) {
        m_error = m_options.from.empty() && m_options.to.empty()
                      ? m_options.dataPath + ": the data span no time (fewer than two time stamps)"
                      : "the time range is empty: --to must come after --from";
        return false;
    }
    return true;
}

int RenderCommand::Run() {
    m_error.clear();
    KvCsvReader::Options readOptions;
    readOptions.tags = m_options.tags;
    if (m_showProgress)
        readOptions.progress = DrawProgress;
    KvCsvReader reader(readOptions);
    std::vector<KvTagSamples> tags;
    if (!reader.ReadFile(m_options.dataPath, tags))
        return Fail(kBadInput, reader.LastError().ToString());
    if (tags.empty())
        return Fail(kBadInput, m_options.dataPath + ": no value columns");
    LONGLONG first = 0, last = 0;
    bool any = false;
    for (const KvTagSamples& tag : tags) {
        if (tag.samples.empty())
            continue;
        first = any ? std::min(first, tag.samples.front().time) : tag.samples.front().time;
        last = any ? std::max(last, tag.samples.back().time) : tag.samples.back().time;
        any = true;
    }
    if (!any)
        return Fail(kBadInput, m_options.dataPath + ": no data rows");
    LONGLONG from = 0, to = 0;
    if (!ResolveRange(first, last, from, to))
        return kBadInput;
    return Draw(tags, from, to);
}

int RenderCommand::Draw(std::vector<KvTagSamples>& tags, LONGLONG from, LONGLONG to) {
    std::string error;
    if (!PlotviaStart("headless", &error))
        return Fail(kFailed, "cannot start the window system: " + error);
    HWND host = PlotviaCreateHostWindow(m_options.width, m_options.height);
    IUnknown* control = host != nullptr ? PlotviaCreateControl(host) : nullptr;
    auto* chart =
        control != nullptr ? dynamic_cast<KvPlotvia*>(CCmdTarget::FromIDispatch(control)) : nullptr;
    if (chart == nullptr) {
        if (control != nullptr)
            PlotviaReleaseControl(control);
        PlotviaStop();
        return Fail(kFailed, "cannot create the chart");
    }
    if (m_options.look)
        SendMessageW(PlotviaGetControlWindow(control), KVWM_THEMECHANGED, 0, *m_options.look);
    chart->GetTimeScale()->SetFileTimeRange(from, to);
    for (size_t i = 0; i < tags.size(); ++i) {
        KvTrend* trend = chart->GetTrends()->AddTrend(0);
        trend->GetTimeScale()->SetFileTimeRange(from, to);
        trend->PutForeColor(kColors[i % (sizeof kColors / sizeof kColors[0])]);
        trend->PutLineWidth(m_options.lineWidth);
        trend->PutStepped(m_options.stepped ? VARIANT_TRUE : VARIANT_FALSE);
        KvTrendMarkers* markers = trend->GetTimePlot().GetMarkers();
        markers->SetStyle(m_options.markerStyle);
        markers->SetVisible(m_options.markerStyle != 0);
        if (m_options.markerStyle == 0)
            trend->PutMarkerFrequency(-1); // no marker points are kept at all
        trend->ApplyAutoscale(true);
        KeepRange(tags[i].samples, from, to);
        IKvSampleSource* source = nullptr;
        if (SUCCEEDED(KvMemorySampleSource::Create(std::move(tags[i].samples), &source))) {
            trend->InitFromSamples(source);
            source->Release();
        }
    }
    const std::string temporary = TemporaryPath(m_options.outputPath);
    bool saved = PlotviaSaveWindowPng(PlotviaGetControlWindow(control), temporary);
    PlotviaReleaseControl(control);
    PlotviaStop();
    std::error_code ec;
    if (saved)
        std::filesystem::rename(temporary, m_options.outputPath, ec);
    if (!saved || ec) {
        std::filesystem::remove(temporary, ec);
        return Fail(kFailed, m_options.outputPath + ": cannot write the picture");
    }
    return kOk;
}
