// The look of `plotvia render` for plotvia.Chart: the chart's trends laid out from their samples
// by the command's own layout (ChartLayout), again whenever the trends or the time range change.
// The time axis lies on the clock, value axes are grouped by unit or per tag, trends take the
// command's palette, and a legend names the trends above the plot.
#pragma once

#include "look/ChartLayout.h"
#include "look/ChartOptions.h"
#include "look/LiveValueRanges.h"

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
    // Follows the newest data through a window of seconds (ending at the current time when
    // clock): the trends are laid out again reading their sources where they are, then the
    // control follows. ValueError for a window not above zero or beyond a century.
    void Follow(py::sequence trends, double seconds, bool clock);
    void StopFollowing();
    // Following paused by the user (a zoom, a selection, a scooter drag); Resume comes back.
    bool Paused() const;
    void Resume();
    // After samples were appended while following: value axes widen where the values need.
    void FollowValues(py::sequence trends);
    // Both axes planned again for the range the chart shows now (after a host set it).
    void Replan();
    // The chart as data, JSON as `plotvia render --describe` writes it.
    std::string Describe() const;

private:
    std::vector<ChartTrends::HeldTag> Held(py::sequence trends) const;

    py::object m_control;
    ChartOptions m_options;
    ChartLayout m_layout{m_options};
    LiveValueRanges m_ranges{m_options};
    std::optional<std::pair<double, bool>> m_follow; // window in seconds, with the clock
};
