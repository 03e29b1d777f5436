// How a chart of tags is laid out (ChartLayout): what `plotvia render` and `plotvia view` let a
// user choose about its look, and what a host that holds its tags in memory sets the same way.
#pragma once

#include "look/ValueAxisPlan.h"
#include "plotvia/OleTypes.h"

#include <optional>
#include <string>

class ChartOptions {
public:
    int width = 800;
    int height = 600;
    std::string zone; // the clock times are read and shown in: "" local, "UTC", ...
    ValueAxisPlan::Mode axes = ValueAxisPlan::Mode::Automatic;
    bool stepped = false;
    // Where a trend's line breaks for an outage of its source (TrendGaps): -1 automatic, 0 never,
    // else beyond this spacing of samples (file-time ticks).
    LONGLONG gaps = -1;
    int markerStyle = 0; // 0: no markers
    int lineWidth = 0;
    std::optional<int> look;
    std::string title;          // a title above the plot; none when empty
    std::optional<bool> legend; // unset: a legend, for one tag too
    // An xy chart: every tag drawn against the master tag, fitted with the regression
    // (kvcRegressionTypeEnum).
    bool xyChart = false;
    std::string master;
    int regression = 0;
    // A histogram of each tag, in bins; a custom chart of x,y datasets (no times).
    bool histogramChart = false;
    int bins = 10;
    bool customChart = false;
};
