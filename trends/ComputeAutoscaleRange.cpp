/*
 * Turns a data range into a plot range, settling flat, empty and overflowing ranges first so that
 * only an ordinary one reaches the rounding and centring.
 */
#include "trends/ComputeAutoscaleRange.h"

#include "scales/KvRoundedStep.h"

#include <cfloat>
#include <cmath>
#include <utility>

void ComputeAutoscaleRange(double valMin, double valMax, int nGridDivs, double& plotMin,
                           double& plotMax) {
    int n = nGridDivs < 1 ? 1 : nGridDivs;
    if (std::fabs(valMax - valMin) < 0.01) {
        plotMin = std::floor(valMin - static_cast<double>(n / 2));
        plotMax = plotMin + n;
        return;
    }
    // Tested before the swap, which would turn this marker into a real range.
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
    double s = RoundedStep((valMax - valMin) / n);
    HoldingRange(valMin, valMax, n, s, plotMin, plotMax);
    // Moves spare room from above the data to below it in whole steps: with step 2, data 0.5 to
    // 6.5 in 0 to 10 ends in -2 to 8.
    while ((plotMax - valMax - s) > (valMin - plotMin)) {
        plotMin -= s;
        plotMax -= s;
    }
}
