// The chart's plot types, orientations, annotation areas and alignments, with the values of the
// automation interface.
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

// The nine areas of the chart that annotations go into.
enum kvcChartAreaEnum : int {
    kvcTopLeft = 1,
    kvcTop = 2,
    kvcTopRight = 3,
    kvcLeft = 4,
    kvcCenter = 5,
    kvcRight = 6,
    kvcBottomLeft = 7,
    kvcBottom = 8,
    kvcBottomRight = 9,
};

// Which edge or centre of an annotation lies on its anchor: vertical 0x01 top, 0x02 centre,
// 0x04 bottom plus horizontal 0x10 left, 0x20 centre, 0x40 right.
enum kvcAlignEnum : int {
    kvcAlignTopLeft = 17,
    kvcAlignTopCenter = 33,
    kvcAlignTopRight = 65,
    kvcAlignCenterLeft = 18,
    kvcAlignCenterCenter = 34,
    kvcAlignCenterRight = 66,
    kvcAlignBottomLeft = 20,
    kvcAlignBottomCenter = 36,
    kvcAlignBottomRight = 68,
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
