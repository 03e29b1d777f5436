// A host of the automation surface: shows a trend of its own samples (a day of a slow sine with a gap) in an
// 800 x 600 chart, through the control's early-bound interface IKvPlotvia. It includes only the
// public headers.
//
//   plotvia-com-host [--backend headless|x11] [--png FILE] [--seconds N]
//
// With the headless backend (the default) the picture is written to FILE (default chart.png).
// With x11 the window stays open for N seconds (default 10; 0 keeps it until it is closed) and
// FILE is written as well when given.
#include <plotvia/PlotviaHost.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string backend = "headless";
    std::string png;
    int seconds = 10;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--backend"))
            options.backend = argv[i + 1];
        else if (!std::strcmp(argv[i], "--png"))
            options.png = argv[i + 1];
        else if (!std::strcmp(argv[i], "--seconds"))
            options.seconds = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return false;
        }
    }
    if (options.backend == "headless" && options.png.empty())
        options.png = "chart.png";
    return true;
}

// The host's own data: one sample a minute over 2026-03-02 (UTC), no value for an hour at noon.
void MakeSamples(std::vector<double>& times, std::vector<double>& values) {
    const double start = 1772409600.0; // 2026-03-02 00:00 UTC
    for (int minute = 0; minute <= 24 * 60; ++minute) {
        times.push_back(start + minute * 60.0);
        const bool gap = minute >= 12 * 60 && minute < 13 * 60;
        values.push_back(gap ? NAN : 50.0 + 20.0 * std::sin(minute / 180.0));
    }
}

// The chart part: a trend of the samples on the chart's and the trend's time range.
HRESULT ShowTrend(IKvPlotvia* chart, const std::vector<double>& times,
                  const std::vector<double>& values) {
    const DATE from = PlotviaDateFromUnixSeconds(times.front());
    const DATE to = PlotviaDateFromUnixSeconds(times.back());
    IKvChartTimeScale* chartTime = nullptr;
    IKvTrends* trends = nullptr;
    IKvTrend* trend = nullptr;
    IKvChartTimeScale* trendTime = nullptr;
    IKvTrendMarkers* markers = nullptr;
    IKvSampleSource* samples = PlotviaCreateSampleSource(times.data(), values.data(), times.size());
    HRESULT hr = samples ? chart->get_TimeScale(&chartTime) : E_OUTOFMEMORY;
    if (SUCCEEDED(hr) && SUCCEEDED(hr = chartTime->SetTimeRange(from, to)) &&
        SUCCEEDED(hr = chart->get_Trends(&trends)) && SUCCEEDED(hr = trends->Add(0, &trend)) &&
        SUCCEEDED(hr = trend->put_ForeColor(0x00C85A00)) && // RGB(0, 90, 200)
        SUCCEEDED(hr = trend->get_Markers(&markers)) &&     // a plain line: no marker per sample
        SUCCEEDED(hr = markers->put_IsVisible(VARIANT_FALSE)) &&
        SUCCEEDED(hr = trend->get_TimeScale(&trendTime)) &&
        SUCCEEDED(hr = trendTime->SetTimeRange(from, to)) &&
        SUCCEEDED(hr = trend->Autoscale(VARIANT_TRUE)))
        hr = trend->InitFromSamples(samples);
    for (IUnknown* p : {static_cast<IUnknown*>(samples), static_cast<IUnknown*>(chartTime),
                        static_cast<IUnknown*>(trends), static_cast<IUnknown*>(trend),
                        static_cast<IUnknown*>(trendTime), static_cast<IUnknown*>(markers)})
        if (p)
            p->Release();
    return hr;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options))
        return 2;
    std::string error;
    if (!PlotviaStart(options.backend, &error)) {
        std::fprintf(stderr, "plotvia-com-host: %s\n", error.c_str());
        return 1;
    }
    HWND host = PlotviaCreateHostWindow(800, 600, u"Plotvia");
    IUnknown* control = host ? PlotviaCreateControl(host) : nullptr;
    IKvPlotvia* chart = nullptr;
    if (!control || FAILED(PlvQueryInterface(control, &chart))) {
        std::fprintf(stderr, "plotvia-com-host: cannot create the chart window\n");
        PlotviaStop();
        return 1;
    }
    std::vector<double> times, values;
    MakeSamples(times, values);
    int status = 0;
    if (const HRESULT hr = ShowTrend(chart, times, values); FAILED(hr)) {
        std::fprintf(stderr, "plotvia-com-host: cannot show the trend (0x%08X)\n",
                     static_cast<unsigned>(hr));
        status = 1;
    }
    PlotviaPumpMessages();
    if (!options.png.empty() && !PlotviaSaveWindowPng(host, options.png)) {
        std::fprintf(stderr, "plotvia-com-host: cannot write %s\n", options.png.c_str());
        status = 1;
    }
    if (options.backend != "headless")
        PlotviaRunFor(host, options.seconds); // keeps the window up, repainting
    chart->Release();
    PlotviaReleaseControl(control);
    PlotviaStop();
    return status;
}
