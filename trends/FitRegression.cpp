#include "trends/FitRegression.h"

#include "plotvia/KvChartEnums.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

// Sums below this share of the values' own squares are rounding noise: the points then have no
// spread along that axis (a spread of about 1e-13 of the values' size).
constexpr double kNoSpread = 1e-26;
// Two columns this close to proportional leave the quadratic undetermined.
constexpr double kCollinear = 1e-12;

struct Columns {
    std::vector<double> x, y;   // the pairs a model uses, in its own coordinates (u, v)
    std::vector<double> ox, oy; // the same pairs as given, for the residuals
};

double Mean(const std::vector<double>& v) {
    double s = 0.0;
    for (double e : v)
        s += e;
    return s / static_cast<double>(v.size());
}

// Sum of squares about the mean, and whether it is more than rounding noise.
bool Spread(const std::vector<double>& v, double mean, double& sum) {
    double raw = 0.0;
    sum = 0.0;
    for (double e : v) {
        sum += (e - mean) * (e - mean);
        raw += e * e;
    }
    return sum > kNoSpread * raw && sum > 0.0;
}

struct Line {
    bool ok = false;
    double slope = 0.0, intercept = 0.0;
};

// Least squares v = slope * u + intercept, on values centred at their means.
Line FitLine(const std::vector<double>& u, const std::vector<double>& v) {
    Line line;
    if (u.size() < 2)
        return line;
    const double mu = Mean(u), mv = Mean(v);
    double suu = 0.0;
    if (!Spread(u, mu, suu))
        return line;
    double suv = 0.0;
    for (std::size_t i = 0; i < u.size(); ++i)
        suv += (u[i] - mu) * (v[i] - mv);
    line.slope = suv / suu;
    line.intercept = mv - line.slope * mu;
    line.ok = std::isfinite(line.slope) && std::isfinite(line.intercept);
    return line;
}

struct Quadratic {
    bool ok = false;
    double a = 0.0, b = 0.0, c = 0.0;
};

// Least squares y = c x² + b x + a. With u = x - mean(x) and q = u² - mean(u²) the columns u
// and q are centred, so the normal equations are two by two and keep their precision.
Quadratic FitQuadratic(const std::vector<double>& x, const std::vector<double>& y) {
    Quadratic fit;
    const std::size_t m = x.size();
    if (m < 3)
        return fit;
    const double mx = Mean(x), my = Mean(y);
    double suu = 0.0;
    if (!Spread(x, mx, suu))
        return fit;
    const double mu2 = suu / static_cast<double>(m);
    double sqq = 0.0, suq = 0.0, suy = 0.0, sqy = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
        const double u = x[i] - mx;
        const double q = u * u - mu2;
        const double v = y[i] - my;
        sqq += q * q;
        suq += u * q;
        suy += u * v;
        sqy += q * v;
    }
    const double d = suu * sqq - suq * suq;
    if (!(d > kCollinear * suu * sqq))
        return fit; // two distinct x values at most: no parabola is determined
    const double b = (suy * sqq - sqy * suq) / d;
    const double c = (sqy * suu - suy * suq) / d;
    // y = my + b u + c (u² - mu2), written in powers of x.
    fit.c = c;
    fit.b = b - 2.0 * c * mx;
    fit.a = my - c * mu2 + c * mx * mx - b * mx;
    fit.ok = std::isfinite(fit.a) && std::isfinite(fit.b) && std::isfinite(fit.c);
    return fit;
}

// The pairs a model uses, mapped into the coordinates where the model is a straight line.
template <typename Use, typename MapX, typename MapY>
Columns Collect(std::span<const double> x, std::span<const double> y, Use use, MapX mapX,
                MapY mapY) {
    Columns c;
    for (std::vector<double>* v : {&c.x, &c.y, &c.ox, &c.oy})
        v->reserve(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || !use(x[i], y[i]))
            continue;
        const double u = mapX(x[i]), v = mapY(y[i]);
        if (!std::isfinite(u) || !std::isfinite(v))
            continue;
        c.x.push_back(u);
        c.y.push_back(v);
        c.ox.push_back(x[i]);
        c.oy.push_back(y[i]);
    }
    return c;
}

// Pearson's r of all finite pairs; 0 when either coordinate has no spread.
double Correlation(std::span<const double> x, std::span<const double> y) {
    auto finite = [&](std::size_t i) { return std::isfinite(x[i]) && std::isfinite(y[i]); };
    double sx = 0.0, sy = 0.0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (finite(i))
            sx += x[i], sy += y[i], ++n;
    if (n < 2)
        return 0.0;
    const double mx = sx / static_cast<double>(n), my = sy / static_cast<double>(n);
    double sxx = 0.0, syy = 0.0, sxy = 0.0, rawx = 0.0, rawy = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!finite(i))
            continue;
        const double dx = x[i] - mx, dy = y[i] - my;
        sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
        rawx += x[i] * x[i], rawy += y[i] * y[i];
    }
    if (!(sxx > kNoSpread * rawx && sxx > 0.0 && syy > kNoSpread * rawy && syy > 0.0))
        return 0.0;
    const double r = sxy / std::sqrt(sxx * syy);
    return std::isfinite(r) ? r : 0.0;
}

// 1 - SSE/SST over the pairs used, for a model given as a function of a pair's x and of its x
// in the model's own coordinates (u); 0 when the used y values have no spread.
template <typename Model> double Determination(const Columns& c, Model model) {
    const double my = Mean(c.oy);
    double sst = 0.0;
    if (!Spread(c.oy, my, sst))
        return 0.0;
    double sse = 0.0;
    for (std::size_t i = 0; i < c.ox.size(); ++i) {
        const double e = c.oy[i] - model(c.ox[i], c.x[i]);
        sse += e * e;
    }
    const double r2 = 1.0 - sse / sst;
    return std::isfinite(r2) ? r2 : 0.0;
}

std::u16string Number(double v) {
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 5);
    if (ec != std::errc())
        return u"?";
    return std::u16string(buffer, end);
}

// The coefficient as "%5.5f" writes it, or its letter when it is not a number.
std::u16string Coefficient(double v, char16_t letter) {
    return std::isnan(v) ? std::u16string(1, letter) : Number(v);
}

std::u16string Equation(int type, double a, double b, double c) {
    const std::u16string A = Coefficient(a, u'A'), B = Coefficient(b, u'B'),
                         C = Coefficient(c, u'C');
    switch (type) {
    case kvcRegressionLinear:
        return u"y = " + B + u"x + " + A;
    case kvcRegressionQuadratic:
        return u"y = " + C + u"x*x + " + B + u"x + " + A;
    case kvcRegressionInverse:
        return u"y = " + B + u"/x + " + A;
    case kvcRegressionLogarithmic:
        return u"y = " + B + u" * ln(x) + " + A;
    case kvcRegressionExponential:
        return u"y = " + A + u" * pow(" + B + u", x)";
    default:
        return u"y = " + A + u" * pow(x, " + B + u")";
    }
}

double Identity(double v) {
    return v;
}

// Fits one model; false when its pairs do not determine it.
bool FitModel(int type, std::span<const double> x, std::span<const double> y,
              KvRegressionResult& out) {
    auto all = [](double, double) { return true; };
    auto log = [](double v) { return std::log(v); };
    Columns cols;
    double a = 0.0, b = 0.0, c = 0.0, r2 = 0.0;
    if (type == kvcRegressionQuadratic) {
        cols = Collect(x, y, all, Identity, Identity);
        const Quadratic q = FitQuadratic(cols.x, cols.y);
        if (!q.ok)
            return false;
        a = q.a, b = q.b, c = q.c;
        r2 = Determination(cols, [&](double v, double) { return b * v + a + c * v * v; });
    } else {
        Line line;
        switch (type) {
        case kvcRegressionLinear:
            cols = Collect(x, y, all, Identity, Identity);
            break;
        case kvcRegressionInverse:
            cols = Collect(
                x, y, [](double u, double) { return u != 0.0; }, [](double v) { return 1.0 / v; },
                Identity);
            break;
        case kvcRegressionLogarithmic:
            cols = Collect(
                x, y, [](double u, double) { return u > 0.0; }, log, Identity);
            break;
        case kvcRegressionExponential:
            cols = Collect(
                x, y, [](double, double v) { return v > 0.0; }, Identity, log);
            break;
        default: // power
            cols = Collect(
                x, y, [](double u, double v) { return u > 0.0 && v > 0.0; }, log, log);
            break;
        }
        line = FitLine(cols.x, cols.y);
        if (!line.ok)
            return false;
        switch (type) {
        case kvcRegressionLinear:
        case kvcRegressionInverse:
        case kvcRegressionLogarithmic:
            b = line.slope, a = line.intercept;
            break;
        case kvcRegressionExponential:
            b = std::exp(line.slope), a = std::exp(line.intercept);
            break;
        default:
            b = line.slope, a = std::exp(line.intercept);
            break;
        }
        if (!std::isfinite(a) || !std::isfinite(b) || (type == kvcRegressionExponential && b <= 0))
            return false;
        // B^x and x^B through the logarithms the fit has already taken.
        const double slope = line.slope;
        auto model = [type, a, b, slope](double v, double u) {
            switch (type) {
            case kvcRegressionLinear:
                return v * b + a;
            case kvcRegressionInverse:
            case kvcRegressionLogarithmic:
                return u * b + a; // u is 1/x or ln x
            case kvcRegressionExponential:
                return std::exp(slope * v) * a;
            default:
                return std::exp(b * u) * a; // u is ln x
            }
        };
        r2 = Determination(cols, model);
    }
    out.a = a, out.b = b, out.c = c, out.r2 = r2;
    out.count = static_cast<long>(cols.x.size());
    out.r = Correlation(x, y);
    out.equation = Equation(type, a, b, c);
    return true;
}

} // namespace

KvRegressionResult FitRegression(int type, std::span<const double> x, std::span<const double> y) {
    KvRegressionResult result;
    if (type < kvcRegressionLinear || type > kvcRegressionPower)
        return result;
    result.fitted = true;
    if (x.size() != y.size())
        return result;
    KvRegressionResult fit;
    if (FitModel(type, x, y, fit))
        result = fit, result.fitted = true;
    return result;
}
