// What a host program needs to show a Plotvia chart: start the module and a window system,
// make a host window, create a chart control in it, fill it through IKvPlotvia (early bound) or
// IDispatch (late bound, by member names), pump messages, and save a window as PNG.
//
//     PlotviaStart("headless");                       // or "x11" for a real window
//     HWND host = PlotviaCreateHostWindow(800, 600, u"Plotvia");
//     IUnknown* control = PlotviaCreateControl(host); // fills the host's client area
//     IKvPlotvia* chart = nullptr;
//     PlvQueryInterface(control, &chart);
//     ...                                             // trends, scales, grid through chart
//     PlotviaPumpMessages();
//     PlotviaSaveWindowPng(host, "chart.png");
//     chart->Release();
//     PlotviaReleaseControl(control);                 // destroys the control and its window
//     PlotviaStop();
//
// Everything runs on the thread that called PlotviaStart.
#pragma once

#include "plotvia/ComApi.h"
#include "plotvia/IConnectionPoint.h"
#include "plotvia/IKvMemorySampleSource.h"
#include "plotvia/IKvPlotvia.h"
#include "plotvia/IKvSampleSource.h"
#include "plotvia/IUnknown.h"
#include "plotvia/KvChartMessages.h"
#include "plotvia/OleAuto.h"
#include "plotvia/WinTypes.h"

#include <cstddef>
#include <string>

// Starts the window system with the named backend ("headless" or "x11") and the chart module.
// False, with a readable reason in *error, when the backend cannot start.
bool PlotviaStart(const std::string& backend = "headless", std::string* error = nullptr);
// Destroys every window and releases the module's shared objects.
void PlotviaStop();

// A visible top-level window whose client area is width x height pixels. A control created in it
// follows its size.
HWND PlotviaCreateHostWindow(int width, int height, const std::u16string& title = u"Plotvia");

// Creates a chart control with default properties as a child filling the host's client area
// (or at *rect, in the host's client coordinates). The caller holds one reference: give it back
// with PlotviaReleaseControl. Null when the window cannot be created.
IUnknown* PlotviaCreateControl(HWND host, const RECT* rect = nullptr);
// The control's window.
HWND PlotviaGetControlWindow(IUnknown* control);
// Gives back the reference of PlotviaCreateControl; the last one destroys the control.
void PlotviaReleaseControl(IUnknown* control);

// Dispatches messages until nothing is left to do (paints included).
void PlotviaPumpMessages();
// Runs the message loop for the given seconds of the window system's clock (0: until window is
// closed), painting and answering input as it comes.
void PlotviaRunFor(HWND window, int seconds);
// Paints what is pending and writes the window (children included) as a PNG file.
bool PlotviaSaveWindowPng(HWND window, const std::string& path);
// The same as a JPEG file of the given quality (1..100).
bool PlotviaSaveWindowJpeg(HWND window, const std::string& path, int quality = 90);

// An in-memory sample source holding count samples, as IKvSampleSource with one reference (give
// it back with Release). times are seconds since 1970-01-01 00:00 UTC in increasing order; a NaN
// value is a sample without a value; qualities (-1 good) may be null: then a sample is good when
// it has a value. Null when the memory cannot hold them.
IKvSampleSource* PlotviaCreateSampleSource(const double* times, const double* values,
                                           std::size_t count, const LONG* qualities = nullptr);

// Seconds since 1970-01-01 00:00 UTC as an automation date (days since 30 December 1899), the
// form the time scales take.
constexpr DATE PlotviaDateFromUnixSeconds(double seconds) {
    return seconds / 86400.0 + 25569.0;
}
