/*
 * Samples a fitted regression model into points for its curve. Whatever the output vectors held is
 * replaced: a line gets just its two ends, the other types steps + 1 evenly spaced points from
 * ModelAt, and an unknown type or steps below 1 leaves both empty.
 */
#include "trends/BuildRegressionCurve.h"

#include "plotvia/KvChartEnums.h"

#include <cmath>

namespace {

double ModelAt(int type, double a, double b, double c, double x) {
    switch (type) {
    case kvcRegressionQuadratic:
        return c * x * x + b * x + a;
    case kvcRegressionInverse:
        return b / x + a;
    case kvcRegressionLogarithmic:
        return std::log(x) * b + a;
    case kvcRegressionExponential:
        return std::pow(b, x) * a;
    default:
        return std::pow(x, b) * a;
    }
}

} // namespace

void BuildRegressionCurve(int type, double a, double b, double c, double x0, double x1, int steps,
                          std::vector<double>& curveX, std::vector<double>& curveY) {
    curveX.clear();
    curveY.clear();
    if (type == kvcRegressionLinear) {
        curveX = {x0, x1};
        curveY = {b * x0 + a, b * x1 + a};
        return;
    }
    if (type < kvcRegressionQuadratic || type > kvcRegressionPower || steps < 1)
        return;
    const double h = (x1 - x0) / steps;
    curveX.reserve(static_cast<std::size_t>(steps) + 1);
    curveY.reserve(static_cast<std::size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        // Computed from i rather than summed up, so rounding errors do not build up: from 2 to 4
        // in 4 steps, i = 3 gives 3 * 0.5 + 2 = 3.5.
        const double x = i * h + x0;
        curveX.push_back(x);
        curveY.push_back(ModelAt(type, a, b, c, x));
    }
}
