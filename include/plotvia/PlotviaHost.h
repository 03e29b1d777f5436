// What a host program needs to show a Plotvia chart: start the module and a window system,
// make a host window, create a chart control in it, pump messages, and save a window as PNG.
//
//     PlotviaStart("headless");                       // or "x11" for a real window
//     HWND host = PlotviaCreateHostWindow(800, 600, u"Plotvia");
//     IUnknown* chart = PlotviaCreateControl(host);   // fills the host's client area
//     PlotviaPumpMessages();
//     PlotviaSaveWindowPng(host, "chart.png");
//     PlotviaReleaseControl(chart);                   // destroys the control and its window
//     PlotviaStop();
//
// Everything runs on the thread that called PlotviaStart.
#pragma once

#include "platform/ole/IUnknown.h"
#include "platform/sys/WinTypes.h"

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
// Paints what is pending and writes the window (children included) as a PNG file.
bool PlotviaSaveWindowPng(HWND window, const std::string& path);
