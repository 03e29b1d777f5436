// A minimal host: shows a chart control with default properties in an 800 x 600 window.
//
//   plotvia-host [--backend headless|x11] [--png FILE] [--seconds N]
//
// With the headless backend (the default) the picture is written to FILE (default chart.png).
// With x11 the window stays open for N seconds (default 10; 0 keeps it until it is closed) and
// FILE is written as well when given.
#include "platform/win/Platform.h"
#include "plotvia/PlotviaHost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string backend = "headless";
    std::string png;
    int seconds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--backend"))
            backend = argv[i + 1];
        else if (!std::strcmp(argv[i], "--png"))
            png = argv[i + 1];
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (backend == "headless" && png.empty())
        png = "chart.png";

    std::string error;
    if (!PlotviaStart(backend, &error)) {
        std::fprintf(stderr, "plotvia-host: %s\n", error.c_str());
        return 1;
    }
    HWND host = PlotviaCreateHostWindow(800, 600, u"Plotvia");
    IUnknown* chart = host ? PlotviaCreateControl(host) : nullptr;
    if (!chart) {
        std::fprintf(stderr, "plotvia-host: cannot create the chart window\n");
        PlotviaStop();
        return 1;
    }
    PlotviaPumpMessages();
    int status = 0;
    if (!png.empty() && !PlotviaSaveWindowPng(host, png)) {
        std::fprintf(stderr, "plotvia-host: cannot write %s\n", png.c_str());
        status = 1;
    }
    if (backend != "headless") {
        // Real time: keep the window up (and repainting on expose and resize).
        for (int ms = 0; (seconds == 0 || ms < seconds * 1000) && IsWindow(host); ms += 50)
            AdvanceTime(50);
    }
    PlotviaReleaseControl(chart);
    PlotviaStop();
    return status;
}
