// A laid-out chart as data: what a script, a test or a reader who cannot see the picture needs
// to know of it, written as JSON from what the chart draws (its labels as placed, its trends'
// samples in the shown range, its scooters). Keys: size [w, h]; title; legend (texts); plot
// [left, top, right, bottom]; time_axis {zone, from, to, step [count, unit], corner, labels
// [{text, x, time}]} on a time chart, else x_axis {unit, labels [{text, x, value}]}; value_axes
// [{unit, tags, min, max, labels [{text, y, value}]}]; trends [{name, unit, color, samples,
// uncertain, bad, gaps, min, max}] (uncertain and bad among the samples; gaps: the outages that
// break the line); scooters [{time, values}]. Times are ISO 8601 with the offset of the chart's
// zone; x, y and the plot are client pixels of the chart. A grid of histograms (WritePanels)
// gives size and title, then panels [{title, place [left, top, right, bottom] in the picture,
// plot, x_axis, value_axes (the counts), trends (the tag it counts)}].
#pragma once

#include "look/ChartTrends.h"
#include "plotvia/IUnknown.h"

#include <string>
#include <vector>

class ChartLayout;

class ChartDescription {
public:
    explicit ChartDescription(const ChartLayout& layout) : m_layout(layout) {}

    // The description of control, which layout filled; "{}" when it is no chart.
    std::string Write(IUnknown* control) const;
    // The histograms of tags, one control each in the same host window (titles, trends and
    // what each counts in the panels' order), as data.
    static std::string WritePanels(const std::vector<IUnknown*>& panels,
                                   const std::vector<std::string>& titles,
                                   const ChartTrends& trends,
                                   const std::vector<ChartTrends::Counts>& counts,
                                   const std::string& title);

    // The instant as ISO 8601 in the zone with its offset: 2026-10-25T02:00:00+01:00, with
    // .mmm where it has milliseconds.
    static std::string IsoTime(LONGLONG fileTime, const std::string& zone);

private:
    const ChartLayout& m_layout;
};
