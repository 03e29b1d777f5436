// The xy chart of `plotvia render --chart xy` and `plotvia view --chart xy`: every column drawn
// against the master column at the same times, each fitted with the chosen regression, and the
// figures `--stats` prints. All through the chart's automation interfaces.
#pragma once

#include "look/ChartLabels.h"
#include "look/ChartTrends.h"
#include "plotvia/IKvPlotvia.h"
#include "plotvia/IKvTrends.h"

#include <string>
#include <vector>

class XYChartSetup {
public:
    // The regression type (kvcRegressionTypeEnum) for its name ("linear", ...); -1 if unknown.
    static int RegressionFromName(const std::string& name);
    // The positions of names in the order their trends join the chart: the master first (the
    // first trend is the master), then the others as they come. Empty when master is missing.
    static std::vector<size_t> TrendOrder(const std::vector<std::string>& names,
                                          const std::string& master);
    static HRESULT PrepareChart(IKvPlotvia* chart);
    // Before the trend gets its samples: the regression its pairing fits.
    static HRESULT PrepareTrend(IKvTrend* trend, int regression);
    // A table with a row per trend, named in the order they joined: its samples, the uncertain
    // ones (used in every figure) and the bad ones (left out of the mean and the deviation),
    // mean, standard deviation, pairs fitted and samples left out of the fit, the coefficients,
    // r, r² and the equation ("-" where there is none); then a line that says so.
    static std::string StatisticsText(IKvTrends* trends, const std::vector<std::string>& names,
                                      const std::vector<ChartTrends::Counts>& counts);
    // The legend of an xy chart: "x: " and the master's name, then each trend in its colour
    // with its fitted equation and R².
    static std::vector<ChartLabels::Entry> LegendEntries(IKvTrends* trends,
                                                         const std::vector<std::string>& names);
};
