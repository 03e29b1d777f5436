/*
 * Finds axis ranges by trial: RoundRange tries ever wider round steps until they cover the data,
 * and BestRoundRange calls it for each number of steps and keeps the narrowest range.
 */
#include "look/RoundRange.h"

#include <cmath>

void RoundRange(double minimum, double maximum, int steps, double& low, double& high,
                bool quarters) {
    // Negated so that a NaN lands here too.
    if (!(minimum <= maximum) || !std::isfinite(maximum - minimum)) {
        low = 0;
        high = 1;
        return;
    }
    if (minimum == maximum) {
        low = std::round(minimum) - 0.5;
        high = low + 1;
        return;
    }
    steps = steps < 1 ? 1 : steps;
    static const double kFactors[] = {1, 2, 2.5, 5, 10};
    // Rounding the start down can lose the maximum: 9 to 52 in 5 steps needs 8.6, but width 10
    // reaches only 50, so 20 gives 0 to 100.
    const double raw = (maximum - minimum) / steps;
    double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (int tries = 0; tries < 8; ++tries, magnitude *= 10)
        for (double factor : kFactors) {
            const double width = factor * magnitude;
            if (width < raw * (1 - 1e-12) || (factor == 2.5 && !quarters))
                continue;
            // Values a rounding error off a multiple of the width count as on it.
            low = std::floor(minimum / width + 1e-9) * width;
            high = low + steps * width;
            if (high >= maximum - width * 1e-9)
                return;
        }
    low = minimum;
    high = maximum;
}

int BestRoundRange(double minimum, double maximum, int fewest, int most, double& low,
                   double& high) {
    int best = fewest;
    RoundRange(minimum, maximum, fewest, low, high);
    for (int steps = fewest + 1; steps <= most; ++steps) {
        double a = 0, b = 0;
        RoundRange(minimum, maximum, steps, a, b);
        // For 9 to 52, six steps give 0 to 60 and beat five.
        if (b - a < (high - low) * (1 - 1e-9)) {
            best = steps;
            low = a;
            high = b;
        }
    }
    return best;
}
