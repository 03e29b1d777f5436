// The value axes of a chart of live trends laid out by ChartLayout: when new samples leave the
// range a group of trends shares (the groups ValueAxisPlan makes), the group's range widens to
// the round range the layout would choose for all its values, and its labels take the decimals of
// the new step. A range never narrows while the chart runs, so the axes do not jump about.
#pragma once

#include "look/ChartOptions.h"
#include "plotvia/IKvPlotvia.h"
#include "plotvia/IKvSampleSource.h"
#include "plotvia/PlotviaPtr.h"

#include <string>
#include <vector>

class LiveValueRanges {
public:
    explicit LiveValueRanges(const ChartOptions& options) : m_options(options) {}

    // The chart's trends are the tags in order, with these sources and units. The first failing
    // status.
    HRESULT Update(IKvPlotvia* chart, const std::vector<PlotviaPtr<IKvSampleSource>>& sources,
                   const std::vector<std::string>& units);

private:
    const ChartOptions& m_options;
    std::vector<bool> m_hadData; // by group head: the range was the data's, not a placeholder
};
