#include "trends/ComputeAutoscaleRange.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace {

// The step rounded up to 2, 5 or 10 times a power of ten. The power is 10 to log10(step)
// truncated toward zero, so steps below 1 use the next power of ten above.
double RoundStep(double step) {
    double magnitude = std::pow(10.0, std::trunc(std::log10(step)));
    double f = step / magnitude;
    if (f < 2.0)
        return 2.0 * magnitude;
    if (f < 5.0)
        return 5.0 * magnitude;
    return 10.0 * magnitude;
}

} // namespace

void ComputeAutoscaleRange(double valMin, double valMax, int nGridDivs, double& plotMin,
                           double& plotMax) {
    int n = nGridDivs < 1 ? 1 : nGridDivs;
    if (std::fabs(valMax - valMin) < 0.01) {
        plotMin = std::floor(valMin - static_cast<double>(n / 2));
        plotMax = plotMin + n;
        return;
    }
    if (valMin == DBL_MAX && valMax == -DBL_MAX) {
        plotMin = std::floor(-n * 0.5);
        plotMax = plotMin + n;
        return;
    }
    if (valMax < valMin)
        std::swap(valMin, valMax);
    if (!std::isfinite(valMax - valMin)) {
        plotMin = valMin;
        plotMax = valMax;
        return;
    }
    double s = RoundStep((valMax - valMin) / n);
    plotMin = std::floor(valMin / s) * s;
    plotMax = plotMin + n * s;
    while ((plotMax - valMax - s) > (valMin - plotMin)) {
        plotMin -= s;
        plotMax -= s;
    }
}
