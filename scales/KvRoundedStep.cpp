#include "scales/KvRoundedStep.h"

#include <cmath>

double RoundedStep(double step) {
    const double magnitude = std::pow(10.0, std::trunc(std::log10(step)));
    const double f = step / magnitude;
    if (f < 2.0)
        return 2.0 * magnitude;
    if (f < 5.0)
        return 5.0 * magnitude;
    return 10.0 * magnitude;
}

double NextRoundedStep(double step) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(step)));
    const double f = std::round(step / magnitude);
    if (f < 2.0)
        return 2.0 * magnitude;
    if (f < 5.0)
        return 5.0 * magnitude;
    return 10.0 * magnitude;
}

void HoldingRange(double minimum, double maximum, int divisions, double& step, double& low,
                  double& high) {
    low = std::floor(minimum / step) * step;
    high = low + divisions * step;
    // A step just above the data's step can leave the maximum out once the start is rounded
    // down; at most a few larger steps hold it (the loop stops on infinities and NaN too).
    for (int grow = 0; high < maximum && grow < 64; ++grow) {
        step = NextRoundedStep(step);
        low = std::floor(minimum / step) * step;
        high = low + divisions * step;
    }
}
