#include "trends/ComputeAutoscaleRange.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

struct RangeCase {
    double min, max;
    int divisions;
    double plotMin, plotMax;
};

TEST(ComputeAutoscaleRange, RoundsToStepsOfTwoFiveOrTen) {
    const RangeCase cases[] = {
        {0, 95, 10, 0, 100},            // step 9.5 -> 10
        {5, 5, 4, 3, 7},                // flat data: centred on the value
        {2, 2, 10, -3, 7},              //
        {DBL_MAX, -DBL_MAX, 10, -5, 5}, // the pair that stands for no data
        {0.1, 0.4, 10, -0.8, 1.2},      // step 0.03: magnitude 0.1, rounded to 0.2, then centred
        {12, 31, 10, 12, 32},           // step 1.9 -> 2
        {-7, 3, 4, -10, 10},            // step 2.5 -> 5
        {173.8, 187.3, 10, 170, 190},   // step 1.35 -> 2, moved down one step to centre the data
        {0.5, 20.4, 10, -15, 35},       // 2 would end at 20: the step grows to 5, then centres
    };
    for (const RangeCase& c : cases) {
        double lo = 0, hi = 0;
        ComputeAutoscaleRange(c.min, c.max, c.divisions, lo, hi);
        EXPECT_NEAR(lo, c.plotMin, 1e-9) << c.min << " .. " << c.max << " / " << c.divisions;
        EXPECT_NEAR(hi, c.plotMax, 1e-9) << c.min << " .. " << c.max << " / " << c.divisions;
        EXPECT_LE(lo, c.min + 1e-9);
        EXPECT_GE(hi, c.max - 1e-9);
    }
}

TEST(ComputeAutoscaleRange, DegenerateInputsStillGiveNumbers) {
    const RangeCase cases[] = {
        {0, 95, 0, 0, 0},  // no divisions
        {0, 95, -3, 0, 0}, // negative divisions
        {95, 0, 10, 0, 0}, // maximum below minimum
        {-DBL_MAX, DBL_MAX, 10, 0, 0},
    };
    for (const RangeCase& c : cases) {
        double lo = NAN, hi = NAN;
        ComputeAutoscaleRange(c.min, c.max, c.divisions, lo, hi);
        EXPECT_TRUE(std::isfinite(lo) && std::isfinite(hi)) << c.min << " " << c.max;
        EXPECT_LT(lo, hi);
    }
}

} // namespace
