// The points of a fitted regression curve from x0 to x1, for drawing it.
#pragma once

#include <vector>

// A straight line (type 1) gets its two end points; the other models steps + 1 points evenly
// spaced from x0 to x1; type 0 and unknown types none. Where a model has no value (ln x for
// x <= 0, 1/x at 0) the y value is not finite; the drawing breaks the curve there.
void BuildRegressionCurve(int type, double a, double b, double c, double x0, double x1, int steps,
                          std::vector<double>& curveX, std::vector<double>& curveY);
