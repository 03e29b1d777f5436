// The chart's plot types and orientations, with the values of the automation interface.
#pragma once

enum kvcChartTypeEnum : int {
    kvcStandardChart = 0,
    kvcHistogramChart = 1,
    kvcXYChart = 2,
    kvcCustomChart = 3,
};

enum kvcOrientationEnum : int {
    kvcVertical = 0,
    kvcHorizontal = 1,
};
