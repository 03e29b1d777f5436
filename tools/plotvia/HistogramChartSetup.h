// The histograms of `plotvia render --chart histogram`: one histogram chart per column, laid out
// as a grid of panels that fills the picture, each titled with its column's name (and unit). The
// trends come from ChartTrends, so every histogram counts the samples shown in --from .. --to.
#pragma once

#include "kvsamples/KvSampleTypes.h"
#include "plotvia/WinTypes.h"

#include <string>
#include <vector>

class HistogramChartSetup {
public:
    // The panels of n histograms in a width x height picture: as many columns as the square root
    // of n rounded up, as many rows as needed, filled row by row; the last row's panels stretch
    // across the width.
    static std::vector<RECT> Panels(std::size_t n, int width, int height);
    // The smallest picture whose panels of n histograms each read as a chart of their own: the
    // counts axis, the title, and the two ends of the values apart, in at least
    // kPanelWidth x kPanelHeight each, and never below the command's least size.
    static constexpr int kPanelWidth = 150;
    static constexpr int kPanelHeight = 100;
    static SIZE MinimumSize(std::size_t n);
    // A panel's title: the tag's name and, when it has one, its unit in brackets, after the
    // picture's title (if any) and a dash.
    static std::string Title(const std::string& title, const KvTagSamples& tag);
    // The grid's x divisions of a histogram: one per bin up to 20 bins (the grid then marks
    // every bin's edges), else 8.
    static int Divisions(int bins);
};
