#include "trends/FitRegression.h"

#include "plotvia/KvChartEnums.h"

#include <charconv>
#include <cmath>

namespace {

// Sums below this share of the values' own squares are rounding noise: the points then have no
// spread along that axis (a spread of about 1e-13 of the values' size).
constexpr double kNoSpread = 1e-26;
// Two columns this close to proportional leave the quadratic undetermined.
constexpr double kCollinear = 1e-12;

bool Finite(double x, double y) {
    return std::isfinite(x) && std::isfinite(y);
}

bool HasSpread(double centred, double raw) {
    return centred > 0.0 && centred > kNoSpread * raw;
}

// The sums one pass gathers over the pairs a model uses, in the model's coordinates (u, v),
// taken about a point (ku, kv) near the means so that they keep their precision however far the
// data lie from 0; the quadratic also sums the powers of u up to 4.
struct Sums {
    double ku = 0, kv = 0;
    double m = 0, su = 0, sv = 0, suu = 0, svv = 0, suv = 0, rawU = 0, rawV = 0;
    double suuu = 0, suuuu = 0, suuv = 0;

    template <bool Quadratic> void Add(double u, double v) {
        const double d = u - ku, e = v - kv;
        m += 1, su += d, sv += e, suu += d * d, svv += e * e, suv += d * e;
        rawU += u * u, rawV += v * v;
        if constexpr (Quadratic) {
            const double dd = d * d;
            suuu += dd * d, suuuu += dd * dd, suuv += dd * e;
        }
    }
    // Sums about the means.
    double Uu() const { return suu - su * su / m; }
    double Vv() const { return svv - sv * sv / m; }
    double Uv() const { return suv - su * sv / m; }
    double MeanU() const { return ku + su / m; }
    double MeanV() const { return kv + sv / m; }
    bool SpreadU() const { return m > 0 && HasSpread(Uu(), rawU); }
    bool SpreadV() const { return m > 0 && HasSpread(Vv(), rawV); }
};

// A point near the means of the pairs pair(i, u, v) gives (false: not used): the mean of at
// most about a thousand of them, spread through the data.
template <typename Pair> void CentreNear(Sums& s, std::size_t size, Pair pair) {
    const std::size_t stride = size / 1024 + 1;
    double su = 0, sv = 0, n = 0, u, v;
    for (std::size_t i = 0; i < size; i += stride)
        if (pair(i, u, v))
            su += u, sv += v, n += 1;
    for (std::size_t i = 0; n == 0 && i < size; ++i) // none on the stride: the first used
        if (pair(i, u, v))
            su = u, sv = v, n = 1;
    if (n > 0)
        s.ku = su / n, s.kv = sv / n;
}

template <bool Quadratic, typename Pair> Sums Accumulate(std::size_t size, Pair pair) {
    Sums s;
    CentreNear(s, size, pair);
    double u, v;
    for (std::size_t i = 0; i < size; ++i)
        if (pair(i, u, v))
            s.Add<Quadratic>(u, v);
    return s;
}

double Correlation(const Sums& s) {
    if (s.m < 2 || !s.SpreadU() || !s.SpreadV())
        return 0.0;
    const double r = s.Uv() / std::sqrt(s.Uu() * s.Vv());
    return std::isfinite(r) ? r : 0.0;
}

struct Coefficients {
    double a = 0.0, b = 0.0, c = 0.0, r2 = 0.0;
};

bool AllFinite(const Coefficients& k) {
    return std::isfinite(k.a) && std::isfinite(k.b) && std::isfinite(k.c) && std::isfinite(k.r2);
}

// The straight line v = slope u + intercept; where v is y, r² is the squared correlation of u
// and v.
bool FitLine(const Sums& s, double& slope, double& intercept, double& r2) {
    if (s.m < 2 || !s.SpreadU())
        return false;
    slope = s.Uv() / s.Uu();
    intercept = s.MeanV() - slope * s.MeanU();
    r2 = s.SpreadV() ? s.Uv() * s.Uv() / (s.Uu() * s.Vv()) : 0.0;
    return true;
}

// Least squares y = c x² + b x + a. In d = x - ku the columns d and d² taken about their means
// give normal equations of two by two; r² is the share of the spread of y they explain.
bool FitQuadratic(const Sums& s, Coefficients& k) {
    if (s.m < 3 || !s.SpreadU())
        return false;
    const double m = s.m, dm = s.su / m, qm = s.suu / m;
    const double kdd = s.Uu(), kdv = s.Uv(), kvv = s.Vv();
    const double kqq = s.suuuu - s.suu * qm;
    const double kdq = s.suuu - s.su * qm;
    const double kqv = s.suuv - s.suu * s.sv / m;
    const double det = kdd * kqq - kdq * kdq;
    if (!(det > kCollinear * kdd * kqq))
        return false; // two distinct x values at most: no parabola is determined
    const double b = (kdv * kqq - kqv * kdq) / det;
    const double c = (kqv * kdd - kdv * kdq) / det;
    // y = c d² + b d + a0 with d = x - ku, written in powers of x.
    const double a0 = s.MeanV() - b * dm - c * qm;
    k.c = c;
    k.b = b - 2.0 * c * s.ku;
    k.a = c * s.ku * s.ku - b * s.ku + a0;
    k.r2 = s.SpreadV() ? (b * kdv + c * kqv) / kvv : 0.0;
    return true;
}

// One pass for a model whose coordinates are not x and y themselves: its own sums and, on the
// way, those of all finite pairs for the correlation.
template <typename Pair>
void AccumulateWithAll(std::span<const double> x, std::span<const double> y, Pair pair, Sums& model,
                       Sums& all) {
    CentreNear(model, x.size(), pair);
    CentreNear(all, x.size(), [&](std::size_t i, double& u, double& v) {
        u = x[i], v = y[i];
        return Finite(u, v);
    });
    double u, v;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!Finite(x[i], y[i]))
            continue;
        all.Add<false>(x[i], y[i]);
        if (pair(i, u, v))
            model.Add<false>(u, v);
    }
}

// The exponential and power models are straight lines in logarithms, y = e^(intercept + slope
// u); their residuals are measured in y, in a second pass over the pairs used (those where
// use(x, y) holds; u of x is x or ln x).
template <typename Use, typename MapU>
bool FitInLogs(int type, std::span<const double> x, std::span<const double> y, Use use, MapU mapU,
               const Sums& s, Coefficients& k) {
    double slope = 0.0, intercept = 0.0, r2 = 0.0;
    if (!FitLine(s, slope, intercept, r2))
        return false;
    k.a = std::exp(intercept);
    k.b = type == kvcRegressionExponential ? std::exp(slope) : slope;
    if (!std::isfinite(k.a) || !std::isfinite(k.b) || k.b <= 0.0)
        return false;
    // The spread of y about its mean, summed about a point near it: e^(mean of ln y).
    const double ky = std::exp(s.MeanV());
    double sse = 0.0, sy = 0.0, syy = 0.0, raw = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!Finite(x[i], y[i]) || !use(x[i], y[i]))
            continue;
        const double e = y[i] - std::exp(intercept + slope * mapU(x[i]));
        const double d = y[i] - ky;
        sse += e * e, sy += d, syy += d * d, raw += y[i] * y[i];
    }
    const double sst = syy - sy * sy / s.m;
    k.r2 = HasSpread(sst, raw) ? 1.0 - sse / sst : 0.0;
    return true;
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

// Fits one model: the number of pairs it used (0 when they do not determine it) and r.
long FitModel(int type, std::span<const double> x, std::span<const double> y, Coefficients& k,
              double& r) {
    auto plain = [&](std::size_t i, double& u, double& v) {
        u = x[i], v = y[i];
        return Finite(u, v);
    };
    // The pairs each other model uses, in its coordinates.
    auto inverse = [&](std::size_t i, double& u, double& v) {
        if (!Finite(x[i], y[i]) || x[i] == 0.0)
            return false;
        u = 1.0 / x[i], v = y[i];
        return std::isfinite(u);
    };
    auto logarithmic = [&](std::size_t i, double& u, double& v) {
        if (!Finite(x[i], y[i]) || !(x[i] > 0.0))
            return false;
        u = std::log(x[i]), v = y[i];
        return std::isfinite(u);
    };
    // Logarithms of positive finite numbers are finite: these use exactly the pairs where
    // usesExponential and usesPower hold.
    auto usesExponential = [](double, double v) { return v > 0.0; };
    auto usesPower = [](double u, double v) { return u > 0.0 && v > 0.0; };
    auto log = [](double v) { return std::log(v); };
    auto same = [](double v) { return v; };
    auto exponential = [&](std::size_t i, double& u, double& v) {
        if (!Finite(x[i], y[i]) || !usesExponential(x[i], y[i]))
            return false;
        u = x[i], v = std::log(y[i]);
        return true;
    };
    auto power = [&](std::size_t i, double& u, double& v) {
        if (!Finite(x[i], y[i]) || !usesPower(x[i], y[i]))
            return false;
        u = std::log(x[i]), v = std::log(y[i]);
        return true;
    };
    Sums s, all;
    bool made = false;
    switch (type) {
    case kvcRegressionLinear:
        s = all = Accumulate<false>(x.size(), plain);
        made = FitLine(s, k.b, k.a, k.r2);
        break;
    case kvcRegressionQuadratic:
        s = all = Accumulate<true>(x.size(), plain);
        made = FitQuadratic(s, k);
        break;
    case kvcRegressionInverse:
        AccumulateWithAll(x, y, inverse, s, all);
        made = FitLine(s, k.b, k.a, k.r2);
        break;
    case kvcRegressionLogarithmic:
        AccumulateWithAll(x, y, logarithmic, s, all);
        made = FitLine(s, k.b, k.a, k.r2);
        break;
    case kvcRegressionExponential:
        AccumulateWithAll(x, y, exponential, s, all);
        made = FitInLogs(type, x, y, usesExponential, same, s, k);
        break;
    default:
        AccumulateWithAll(x, y, power, s, all);
        made = FitInLogs(type, x, y, usesPower, log, s, k);
        break;
    }
    r = Correlation(all);
    return made ? static_cast<long>(s.m) : 0;
}

} // namespace

KvRegressionResult FitRegression(int type, std::span<const double> x, std::span<const double> y) {
    KvRegressionResult result;
    if (type < kvcRegressionLinear || type > kvcRegressionPower)
        return result;
    if (x.size() != y.size())
        return result;
    if (x.empty()) {
        result.fitted = true; // a fit over no pairs: zeros
        return result;
    }
    Coefficients k;
    double r = 0.0;
    const long count = FitModel(type, x, y, k, r);
    if (count == 0 || !AllFinite(k))
        return result; // the pairs determine no fit
    result.fitted = true;
    result.a = k.a, result.b = k.b, result.c = k.c, result.r2 = k.r2;
    result.count = count;
    result.r = r;
    result.equation = Equation(type, k.a, k.b, k.c);
    return result;
}
