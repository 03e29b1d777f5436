// The six regression models: exact recovery from each model's own points (also with pairs mixed
// in that the model cannot use), agreement with numpy on noisy data, the equation texts, and the
// fits that cannot be made.
#include "trends/FitRegression.h"
#include "trends/BuildRegressionCurve.h"

#include "plotvia/KvChartEnums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::u16string& s) {
    return std::string(s.begin(), s.end()); // the equations are ASCII
}

// One model with known coefficients: the test computes y from model at each x, fits the pairs and
// expects the same coefficients back.
struct ExactCase {
    const char* name;
    int type;
    // The meaning depends on the model. Linear is bx + a, quadratic cx*x + bx + a, inverse b/x +
    // a, logarithmic b ln(x) + a, exponential a times b to the power x, and power a times x to the
    // power b. Only the quadratic uses c; elsewhere it must come back as 0.
    double a, b, c;
    std::function<double(double)> model;
    std::vector<double> x;
    // Pairs the model cannot use (x <= 0 or y <= 0 as the model requires), mixed in.
    std::vector<std::pair<double, double>> unusable;
    // The full expected text, with five decimals. A negative term keeps its plus sign, as in "+
    // -3.00000x".
    const char* equation;
};

std::vector<double> Range(double from, double to, double step) {
    std::vector<double> v;
    // Adding the step repeatedly gathers rounding error, so the small allowance keeps the end
    // value in. Range(-5, 5, 0.5) gives 21 values, both ends included.
    for (double x = from; x <= to + 1e-12; x += step)
        v.push_back(x);
    return v;
}

TEST(FitRegression, EachModelRecoversItsOwnCoefficients) {
    const ExactCase cases[] = {
        {"linear",
         kvcRegressionLinear,
         1.0,
         2.0,
         0.0,
         [](double x) { return 2 * x + 1; },
         Range(-5, 5, 0.5),
         {},
         "y = 2.00000x + 1.00000"},
        {"quadratic",
         kvcRegressionQuadratic,
         2.0,
         -3.0,
         0.5,
         [](double x) { return 0.5 * x * x - 3 * x + 2; },
         Range(-4, 10, 0.25),
         {},
         "y = 0.50000x*x + -3.00000x + 2.00000"},
        {"inverse",
         kvcRegressionInverse,
         1.5,
         4.0,
         0.0,
         [](double x) { return 4 / x + 1.5; },
         Range(-10, -0.5, 0.5),
         {{0.0, 7.0}, {0.0, -100.0}},
         "y = 4.00000/x + 1.50000"},
        {"logarithmic",
         kvcRegressionLogarithmic,
         -2.0,
         3.0,
         0.0,
         [](double x) { return 3 * std::log(x) - 2; },
         Range(0.1, 20, 0.1),
         {{0.0, 50.0}, {-1.0, 3.0}, {-5.0, -40.0}},
         "y = 3.00000 * ln(x) + -2.00000"},
        {"exponential",
         kvcRegressionExponential,
         2.0,
         1.3,
         0.0,
         [](double x) { return 2 * std::pow(1.3, x); },
         Range(-5, 5, 0.2),
         {{1.0, 0.0}, {2.0, -3.0}, {-8.0, -1e6}},
         "y = 2.00000 * pow(1.30000, x)"},
        {"power",
         kvcRegressionPower,
         1.5,
         0.7,
         0.0,
         [](double x) { return 1.5 * std::pow(x, 0.7); },
         Range(0.2, 20, 0.2),
         {{0.0, 1.0}, {-2.0, 4.0}, {3.0, 0.0}, {4.0, -9.0}},
         "y = 1.50000 * pow(x, 0.70000)"},
    };
    for (const ExactCase& c : cases) {
        // Both passes expect identical figures, so an unusable pair that slipped into the fit
        // would show as a shifted coefficient or a wrong count. The linear and quadratic rows have
        // no such pairs and simply run twice.
        for (bool mixed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (mixed ? ", with unusable pairs" : ""));
            std::vector<double> x, y;
            for (double v : c.x) {
                x.push_back(v);
                y.push_back(c.model(v));
            }
            if (mixed)
                for (size_t k = 0; k < c.unusable.size(); ++k) {
                    // Spread through the data, not all at one end.
                    const size_t at = (k + 1) * x.size() / (c.unusable.size() + 1);
                    // The position is worked out from the size before this insertion. For the
                    // inverse model's 20 points and two extra pairs it is 1 * 20 / 3 = 6, then 2 *
                    // 21 / 3 = 14.
                    x.insert(x.begin() + at, c.unusable[k].first);
                    // Uses the same position as x, although x has already grown by one, so that
                    // each y stays beside its x.
                    y.insert(y.begin() + at, c.unusable[k].second);
                }
            const KvRegressionResult fit = FitRegression(c.type, x, y);
            ASSERT_TRUE(fit.fitted);
            EXPECT_NEAR(fit.a, c.a, 1e-9);
            EXPECT_NEAR(fit.b, c.b, 1e-9);
            EXPECT_NEAR(fit.c, c.c, 1e-9);
            EXPECT_NEAR(fit.r2, 1.0, 1e-12);
            // Only c.x is counted, so the mixed pass shows that skipped pairs are left out of the
            // count.
            EXPECT_EQ(fit.count, static_cast<long>(c.x.size())) << "the pairs used";
            EXPECT_EQ(Utf8(fit.equation), c.equation);
        }
    }
}

// The figures of numpy's least squares for the same data (tests/trends/regression_reference.py).
struct ReferenceCase {
    const char* name;
    double a, b, c, r2;
    // Pairs the model could use out of the 40. The logarithm needs x > 0, which holds from i = 12
    // (x = 0.2) on and leaves 28.
    long count;
};

TEST(FitRegression, NoisyDataMatchAnIndependentLeastSquaresSolution) {
    std::vector<double> x, y;
    for (int i = 0; i < 40; ++i) {
        x.push_back(-4.0 + 0.35 * i);
        // The noise is a sine of the index and not random, so the reference figures can be
        // reproduced exactly.
        y.push_back(1.0 + 0.6 * x.back() + 0.8 * std::sin(1.7 * i));
    }
    // One value serves all six models, because r is the linear correlation of x and y over all
    // pairs, whatever the model or its count. Its square is the r2 of the linear row.
    const double r = 0.974262479963351;
    const ReferenceCase cases[] = {
        {"linear", 1.0184070072317002, 0.5984037128310901, 0.0, 0.9491873798643388, 40},
        {"quadratic", 1.0025234970837071, 0.5876465258564144, 0.001903926898172288,
         0.9493126194586258, 40},
        {"inverse", 2.705546949048371, 0.33861456550499447, 0.0, 0.03900199532565374, 40},
        {"logarithmic", 1.8847250239545965, 1.5997184697332312, 0.0, 0.6895016521713568, 28},
        {"exponential", 1.1603133914517023, 1.2389994434381926, 0.0, 0.78524577686388, 32},
        {"power", 1.8081924064750292, 0.5050925223667898, 0.0, 0.8155166145092623, 28},
    };
    // The type is stepped once per row, so the rows must stay in the order of the enum values,
    // starting with linear.
    int type = kvcRegressionLinear;
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const KvRegressionResult fit = FitRegression(type++, x, y);
        ASSERT_TRUE(fit.fitted);
        EXPECT_NEAR(fit.a, c.a, 1e-9 * std::fabs(c.a));
        EXPECT_NEAR(fit.b, c.b, 1e-9 * std::fabs(c.b));
        // The tolerance is absolute here, unlike for a and b: c is 0 for every model but the
        // quadratic, and a relative tolerance would shrink to nothing.
        EXPECT_NEAR(fit.c, c.c, 1e-9);
        EXPECT_NEAR(fit.r2, c.r2, 1e-9);
        EXPECT_NEAR(fit.r, r, 1e-12);
        EXPECT_EQ(fit.count, c.count);
    }
}

// The points lie on y = 2x + 1, small enough to check by hand, so the figures are held to a few
// units in the last place instead of a chosen tolerance.
TEST(FitRegression, ThreePointsOnALine) {
    const KvRegressionResult fit = FitRegression(kvcRegressionLinear, std::vector<double>{1, 2, 3},
                                                 std::vector<double>{3, 5, 7});
    EXPECT_TRUE(fit.fitted);
    EXPECT_DOUBLE_EQ(fit.b, 2.0);
    EXPECT_DOUBLE_EQ(fit.a, 1.0);
    EXPECT_DOUBLE_EQ(fit.r, 1.0);
    EXPECT_DOUBLE_EQ(fit.r2, 1.0);
    EXPECT_EQ(fit.count, 3);
    EXPECT_EQ(Utf8(fit.equation), "y = 2.00000x + 1.00000");
}

// No pairs at all are a fit of zeros; pairs that do not determine the model are no fit. Either
// way every figure is 0, no pairs are used and there is no equation; no figure is ever not a
// number.
TEST(FitRegression, UndeterminedFitsAreNoFitAndNoPairsAFitOfZeros) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        int type;
        // In the power row only (2, 4) has both values positive, one pair too few for two
        // coefficients. In the last row ln y climbs by about 691 over 1e-300, a slope near 6.9e302
        // whose exponential no double can hold.
        std::vector<double> x, y;
        // False unless a row says otherwise; the two rows without pairs set it to true.
        bool fitted = false;
    } cases[] = {
        {"no pairs", kvcRegressionLinear, {}, {}, true},
        {"no pairs, logarithmic", kvcRegressionLogarithmic, {}, {}, true},
        {"one pair", kvcRegressionLinear, {2}, {3}},
        {"all at one x", kvcRegressionLinear, {0.1, 0.1, 0.1}, {1, 2, 3}},
        {"a parabola through two x values",
         kvcRegressionQuadratic,
         {1, 1, 2, 2, 2},
         {1, 2, 3, 4, 5}},
        {"logarithm of x <= 0 only", kvcRegressionLogarithmic, {0, -1, -2}, {1, 2, 3}},
        {"inverse at x = 0 only", kvcRegressionInverse, {0, 0}, {1, 2}},
        {"exponential of y <= 0 only", kvcRegressionExponential, {1, 2, 3}, {0, -1, -2}},
        {"power with one usable pair", kvcRegressionPower, {2, -1, 3}, {4, 5, -6}},
        {"values that are not numbers", kvcRegressionLinear, {nan, 1, nan}, {1, nan, 2}},
        {"an exponential beyond the range of doubles",
         kvcRegressionExponential,
         {0, 1e-300},
         {1, 1e300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KvRegressionResult fit = FitRegression(c.type, c.x, c.y);
        // This flag alone tells the two outcomes apart. Empty input counts as fitted, while input
        // whose pairs are all unusable does not, though both use 0 pairs.
        EXPECT_EQ(fit.fitted, c.fitted);
        EXPECT_EQ(fit.count, 0);
        EXPECT_TRUE(fit.equation.empty());
        // A figure that is not a number fails here too, since NaN compares unequal to 0.
        for (double v : {fit.a, fit.b, fit.c, fit.r, fit.r2})
            EXPECT_EQ(v, 0.0);
    }
}

TEST(FitRegression, NoTypeOrAnUnknownTypeFitsNothing) {
    // The same three points fit a line in ThreePointsOnALine, so the refusal here can come only
    // from the type.
    for (int type : {0, 7, -1}) {
        const KvRegressionResult fit =
            FitRegression(type, std::vector<double>{1, 2, 3}, std::vector<double>{3, 5, 7});
        EXPECT_FALSE(fit.fitted) << type;
        EXPECT_EQ(fit.count, 0);
    }
}

TEST(BuildRegressionCurve, TwoEndPointsForALineAndStepsPlusOneForCurves) {
    std::vector<double> x, y;
    // After the type come a, b and c, then the x range and the number of steps. With y = 2x + 1
    // the ends are -1 at x = -1 and 9 at x = 4; a line needs no more points, so the 100 steps have
    // no effect.
    BuildRegressionCurve(kvcRegressionLinear, 1, 2, 0, -1, 4, 100, x, y);
    EXPECT_EQ(x, (std::vector<double>{-1, 4}));
    EXPECT_EQ(y, (std::vector<double>{-1, 9}));
    for (int type = kvcRegressionQuadratic; type <= kvcRegressionPower; ++type) {
        BuildRegressionCurve(type, 2, 3, 0.5, 1, 11, 100, x, y);
        // 100 steps have 101 points, both ends included. Index 50 is then the middle, 1 + 50 * 10
        // / 100 = 6. The assertion stops the test before those indices are read from a shorter
        // vector.
        ASSERT_EQ(x.size(), 101u) << type;
        ASSERT_EQ(y.size(), 101u);
        EXPECT_DOUBLE_EQ(x[50], 6.0);
        EXPECT_DOUBLE_EQ(x[100], 11.0);
    }
    BuildRegressionCurve(kvcRegressionPower, 2, 3, 0, 1, 11, 100, x, y);
    // At the middle x = 6 the power model gives 2 * 6 * 6 * 6 = 432.
    EXPECT_DOUBLE_EQ(y[50], 2 * 216.0);
    // The vectors still hold the 101 points of the call before, so finding them empty shows that
    // the function clears its outputs even when there is no curve to build.
    BuildRegressionCurve(kvcRegressionNone, 2, 3, 0, 1, 11, 100, x, y);
    EXPECT_TRUE(x.empty() && y.empty());
}

} // namespace
