// The custom chart of `plotvia render --chart custom` and `plotvia view --chart custom`: one
// dataset per pair of columns of a dataset file (DatasetFile), in the tag palette's colours, all
// along one x range (the first dataset's x axis labels it) and on one y axis (each on its own with
// --axes per-tag), with a legend of the datasets' names. All through the chart's automation
// interfaces.
#pragma once

#include "look/ChartLabels.h"
#include "plotvia/IKvPlotvia.h"
#include "tools/plotvia/DatasetFile.h"
#include "tools/plotvia/RenderOptions.h"

#include <vector>

class CustomChartSetup {
public:
    explicit CustomChartSetup(const RenderOptions& options) : m_options(options) {}

    // Makes chart a custom chart of the datasets; the first failing status.
    HRESULT Fill(IKvPlotvia* chart, const std::vector<DatasetFile::Dataset>& datasets) const;
    // The legend: every dataset's name in its colour, by default for more than one dataset.
    std::vector<ChartLabels::Entry>
    LegendEntries(const std::vector<DatasetFile::Dataset>& datasets) const;

private:
    // The x range of every dataset and the y range they share (unless each has its own).
    struct Ranges {
        double x0 = 0, x1 = 1;
        double y0 = 0, y1 = 1;
        bool shared = true;
    };
    HRESULT AddDataset(IKvDatasets* datasets, const DatasetFile::Dataset& data, size_t index,
                       const Ranges& ranges) const;

    const RenderOptions& m_options;
};
