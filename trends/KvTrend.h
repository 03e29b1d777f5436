// One measured tag on the chart: a copy of its samples, its appearance, its own value and time
// scales and the plot objects that show it.
#pragma once

#include "platform/sys/WinTypes.h"

#include <string>

class KvPlotvia;

class KvTrend {
public:
    // ---- services for the value axis -------------------------------------------------------
    // The value as the tag's own display text; empty without a source, without samples or when
    // the source cannot format it.
    std::u16string FormatAxisValue(double value);
    // Widens the chart's left margin so that value labels of the given width fit.
    void FitValueLabelMargin(int labelWidth);
};
