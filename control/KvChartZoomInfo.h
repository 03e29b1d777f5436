// One saved zoom level of a standard chart: the chart time range before zooming in.
#pragma once

#include "plotvia/WinTypes.h"

struct tagKvChartZoomInfo {
    LONGLONG startTime = 0; // file time
    LONGLONG stopTime = 0;  // file time
};
