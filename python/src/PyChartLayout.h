// The look of `plotvia render` for plotvia.Chart: the chart's trends laid out from their samples
// by the command's own layout (ChartLayout), again whenever the trends or the time range change.
// The time axis lies on the clock, value axes are grouped by unit or per tag, trends take the
// command's palette, and a legend names the trends above the plot.
#pragma once

#include "look/ChartLayout.h"
#include "look/ChartOptions.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>

namespace py = pybind11;

class PyChartLayout {
public:
    // For the control (its plotvia.Dispatch) of a chart width pixels wide. legend: None for a
    // legend when there is more than one trend.
    PyChartLayout(py::object control, int width, std::optional<bool> legend);
    PyChartLayout(const PyChartLayout&) = delete;
    PyChartLayout& operator=(const PyChartLayout&) = delete;
    static void Register(py::module_& m);

    // Lays the chart out with a trend per entry of trends, each with the attributes name, unit,
    // source (a plotvia.SampleSource), color (an automation colour or None for the palette's),
    // line_width, stepped and markers. timeRange: (start, stop) as FileTime, or None for the
    // samples' range widened to whole clock steps; where they span no time, the half hour on
    // either side of their instant.
    void LayOut(py::sequence trends, py::object timeRange);

private:
    py::object m_control;
    ChartOptions m_options;
    ChartLayout m_layout{m_options};
};
