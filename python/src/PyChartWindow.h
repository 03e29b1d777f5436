// A chart control in a top-level window of its own, for the convenience layer (plotvia.Chart):
// the window and control, their picture as pixels or a PNG file, the message loop of a real
// window, and scripted input through the window system's input driver (headless: a simulated
// mouse and keyboard; x11: synthetic events through the X server).
#pragma once

#include "PyHold.h"

#include "plotvia/PlotviaHost.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>

namespace py = pybind11;

class PyChartWindow {
public:
    PyChartWindow(int width, int height, const std::string& title);
    static void Register(py::module_& m);

    // ---- the chart ---------------------------------------------------------------------------
    // IKvPlotvia as a plotvia.Dispatch.
    py::object Control();
    void Close();
    bool IsOpen() const;
    // The chart's client area in pixels.
    py::tuple Size() const;

    // ---- pictures ----------------------------------------------------------------------------
    // Paints what is pending and answers the picture as height x width x 4 (RGBA) bytes.
    py::array ToNumpy() const;
    // Writes the picture as a PNG file (the caller makes it atomic).
    void SavePng(const std::string& path) const;
    // Writes the picture as the type its extension names (.png, .jpg, .pdf, .svg, .ps) at dpi,
    // through a temporary file beside it; OSError with the reason when it cannot.
    void SavePicture(const std::string& path, int dpi) const;

    // ---- running -----------------------------------------------------------------------------
    // Dispatches what is pending (paints included).
    void Pump() const;
    // Headless: moves the clock on by ms; x11: runs the loop for ms of real time.
    void AdvanceTime(int ms) const;
    // The message loop of the window, until it is closed (its close box, q or Escape) or seconds
    // have passed. Ctrl-C in the terminal ends it with KeyboardInterrupt.
    void Run(std::optional<double> seconds);

    // ---- scripted input, in the chart's client coordinates ---------------------------------
    void MoveTo(int x, int y, bool pump) const;
    void Press(const std::string& button, bool down, bool pump) const;
    void Click(int x, int y, const std::string& button, bool twice, bool pump) const;
    void Key(py::handle key, bool pump) const;
    void Wait(int ms, bool pump) const;

private:
    HWND ChartWindow() const;
    void Raise() const;

    HWND m_host = nullptr;
    IUnknown* m_control = nullptr;
    PyHold m_hold;
    py::object m_dispatch; // the control's Dispatch, made once
};
