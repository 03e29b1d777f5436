// The regression of y on x for the six models of an XY chart (kvcRegressionTypeEnum): least
// squares on the pairs each model can use, with r, r² and the equation text.
#pragma once

#include <span>
#include <string>

struct KvRegressionResult {
    // The pairs determined the model. No pairs at all count as a fit of zeros (every figure 0,
    // count 0, no equation); pairs that leave the model undetermined (too few it can use, all at
    // one x, figures beyond the range of doubles) are no fit, with every figure 0 as well.
    bool fitted = false;
    double a = 0.0, b = 0.0, c = 0.0; // coefficients as the equation names them
    double r = 0.0;                   // linear correlation of all pairs
    double r2 = 0.0;                  // 1 - SSE/SST over the pairs the model used
    long count = 0;                   // pairs the model used
    std::u16string equation;          // e.g. "y = 2.00000x + 1.00000"
};

// Pairs with a coordinate that is not finite are left out of every model; beyond that the
// inverse model leaves out x = 0, the logarithmic x <= 0, the exponential y <= 0 and the power
// model both. Every sum of a model runs over the pairs it uses. An unknown type fits nothing.
KvRegressionResult FitRegression(int type, std::span<const double> x, std::span<const double> y);
