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

// The regression of a trend against the master trend on an XY chart.
enum kvcRegressionTypeEnum : int {
    kvcRegressionNone = 0,
    kvcRegressionLinear = 1,      // y = B·x + A
    kvcRegressionQuadratic = 2,   // y = C·x² + B·x + A
    kvcRegressionInverse = 3,     // y = B/x + A
    kvcRegressionLogarithmic = 4, // y = B·ln(x) + A
    kvcRegressionExponential = 5, // y = A·B^x
    kvcRegressionPower = 6,       // y = A·x^B
};
