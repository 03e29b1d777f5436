// The plot range that autoscale gives for a data range: round steps that cover the data with the
// given number of grid divisions. Shared by trends and datasets. The range always holds the data:
// where rounding the start down would leave the maximum out, the step grows to the next round one.
#pragma once

// Writes the range for data from valMin to valMax over nGridDivs divisions. The pair
// (+DBL_MAX, -DBL_MAX) stands for "no data". A division count below 1 is taken as 1, and a
// maximum below the minimum is taken as the reversed pair, so the result is always a number.
void ComputeAutoscaleRange(double valMin, double valMax, int nGridDivs, double& plotMin,
                           double& plotMax);
