// One saved zoom level of a trend: its value range and time range before zooming in.
#pragma once

#include "plotvia/WinTypes.h"

struct tagKvTrendZoomInfo {
    double valueStart = 0.0;
    double valueStop = 0.0;
    LONGLONG timeStart = 0; // file time
    LONGLONG timeStop = 0;  // file time
};
