/*
 * Sets up regressions on the chart's trends and turns the fitted results into text. A regression
 * name becomes a number that PrepareTrend hands to the trend's statistics object; once the trends
 * hold samples, StatisticsText and LegendEntries read the coefficients back through Equation, the
 * first in plain characters, the second in typographic ones. Both match names to trends purely by
 * position, so names must be in the order TrendOrder gave, master first. No state is kept between
 * calls.
 */
#include "look/XYChartSetup.h"

#include "plotvia/IKvTrendStatistics.h"
#include "plotvia/OleAuto.h"
#include "plotvia/PlotviaPtr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The index of a name is the kvcRegressionTypeEnum value PrepareTrend casts it to, so the order
// here must follow that enum.
const char* const kRegressionNames[] = {"none",        "linear",      "quadratic", "inverse",
                                        "logarithmic", "exponential", "power"};

// A figure the statistics give, as text; "-" when they have none (no fit, no values).
template <class Read> std::string Figure(IKvTrendStatistics* stats, Read read) {
    double value = 0.0;
    if (FAILED((stats->*read)(&value)))
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string Row(const std::vector<std::string>& cells) {
    // Thirteen widths serve fourteen columns: the equation comes last and is written unpadded. A
    // cell longer than its width is kept whole and pushes the rest of its row to the right.
    static const int widths[] = {12, 8, 9, 8, 12, 12, 8, 8, 12, 12, 12, 10, 10};
    std::string row;
    for (size_t i = 0; i < cells.size(); ++i) {
        std::string cell = cells[i];
        if (i < std::size(widths) && static_cast<int>(cell.size()) < widths[i])
            cell.resize(static_cast<size_t>(widths[i]), ' ');
        row += cell + (i + 1 < cells.size() ? " " : "");
    }
    while (!row.empty() && row.back() == ' ')
        row.pop_back();
    return row + "\n";
}

// A coefficient to six significant digits, without its sign.
std::string Magnitude(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", std::fabs(value));
    return text;
}

// The terms of a fit as a reader writes them: "y = 0.0196429x² − 4.23391x + 170.032", a term
// of 0 left out, a factor of 1 before x too. plain writes "x^2" and "-" for a text file instead.
struct Term {
    double factor;
    const char* shown; // after the factor: "x", "x²", "/x", " ln(x)", "" ...
    const char* plain;
};

// Joins the terms in the order given. The sign stands tight before the first term and as a spaced
// operator before later ones, which is why Magnitude drops it: plain terms of -1 with "x" and 3
// with "" become "y = -x + 3".
std::string Sum(const std::vector<Term>& terms, bool plain) {
    std::string text;
    for (const Term& term : terms) {
        if (term.factor == 0)
            continue;
        std::string rest = plain ? term.plain : term.shown;
        std::string number = Magnitude(term.factor);
        // The factor is compared after rounding, so 0.99999999 counts as 1 too. The digit stays
        // where the term could not stand without it: a bare constant, or the "1" of "1/x".
        // Otherwise it goes, together with the space before "ln(x)".
        if (number == "1" && !rest.empty() && rest[0] != '/') {
            number.clear();
            rest.erase(0, rest.find_first_not_of(' '));
        }
        const bool negative = term.factor < 0;
        if (text.empty())
            text = negative ? (plain ? "-" : "\u2212") : "";
        else
            text += negative ? (plain ? " - " : " \u2212 ") : " + ";
        text += number + rest;
    }
    // When the factors are all 0 nothing was appended, and the result is "y = 0".
    return "y = " + (text.empty() ? std::string("0") : text);
}

// The fitted equation of the statistics, empty without a fit.
std::string Equation(IKvTrendStatistics* stats, bool plain) {
    kvcRegressionTypeEnum type = kvcRegressionNone;
    double a = 0, b = 0, c = 0;
    // All three coefficients must be readable and finite whatever the type, though only the
    // quadratic uses c; otherwise the empty string tells the callers there is no fit.
    if (FAILED(stats->get_RegressionType(&type)) || FAILED(stats->get_RegressionCoefficientA(&a)) ||
        FAILED(stats->get_RegressionCoefficientB(&b)) ||
        FAILED(stats->get_RegressionCoefficientC(&c)) || !std::isfinite(a) || !std::isfinite(b) ||
        !std::isfinite(c))
        return {};
    const char* times = plain ? " * " : " \u00b7 ";
    switch (type) {
    case kvcRegressionNone: // the master, fitted against itself: y = x
    case kvcRegressionLinear:
        return Sum({{b, "x", "x"}, {a, "", ""}}, plain);
    case kvcRegressionQuadratic:
        return Sum({{c, "x\u00b2", "x^2"}, {b, "x", "x"}, {a, "", ""}}, plain);
    case kvcRegressionInverse:
        return Sum({{b, "/x", "/x"}, {a, "", ""}}, plain);
    case kvcRegressionLogarithmic:
        return Sum({{b, " ln(x)", " ln(x)"}, {a, "", ""}}, plain);
    case kvcRegressionExponential:
        // A negative base needs brackets: a = 2, b = -0.5 gives "y = 2 * (-0.5)^x" in plain form.
        // Sum keeps a factor of 1 here, since its term has no text after it.
        return Sum({{a, "", ""}}, plain) + times + (b < 0 ? "(" : "") + (b < 0 ? "-" : "") +
               Magnitude(b) + (b < 0 ? ")" : "") + "^x";
    case kvcRegressionPower:
        return Sum({{a, "", ""}}, plain) + times + "x^" + (b < 0 ? "-" : "") + Magnitude(b);
    default:
        return {};
    }
}

} // namespace

// The caller must turn -1 away: PrepareTrend casts its number without checking it.
int XYChartSetup::RegressionFromName(const std::string& name) {
    for (int i = 0; i < static_cast<int>(std::size(kRegressionNames)); ++i)
        if (name == kRegressionNames[i])
            return i;
    return -1;
}

std::vector<size_t> XYChartSetup::TrendOrder(const std::vector<std::string>& names,
                                             const std::string& master) {
    // The first match wins when a name occurs twice; the loop below compares positions, not names,
    // so the duplicate still gets its place. Names a, b, c with master b give 1, 0, 2.
    const auto found = std::find(names.begin(), names.end(), master);
    if (found == names.end())
        return {};
    std::vector<size_t> order{static_cast<size_t>(found - names.begin())};
    for (size_t i = 0; i < names.size(); ++i)
        if (i != order.front())
            order.push_back(i);
    return order;
}

HRESULT XYChartSetup::PrepareChart(IKvPlotvia* chart) {
    return chart->put_PlotType(kvcXYChart);
}

HRESULT XYChartSetup::PrepareTrend(IKvTrend* trend, int regression) {
    PlotviaPtr<IDispatch> statistics;
    HRESULT hr = trend->get_Statistics(statistics.Out());
    auto stats = PlotviaPtr<IKvTrendStatistics>::Query(statistics.Get());
    // A failure of get_Statistics is passed on as it is; E_NOINTERFACE means the call succeeded
    // but gave no IKvTrendStatistics.
    if (SUCCEEDED(hr))
        hr = stats ? stats->put_RegressionType(static_cast<kvcRegressionTypeEnum>(regression))
                   : E_NOINTERFACE;
    return hr;
}

std::string XYChartSetup::StatisticsText(IKvTrends* trends, const std::vector<std::string>& names,
                                         const std::vector<ChartTrends::Counts>& counts) {
    using S = IKvTrendStatistics;
    std::string text = Row({"tag", "samples", "uncertain", "bad", "mean", "std.dev.", "pairs",
                            "unpaired", "A", "B", "C", "r", "r2", "equation"});
    for (size_t i = 0; i < names.size(); ++i) {
        PlotviaPtr<IKvTrend> trend;
        PlotviaPtr<IDispatch> statistics;
        // Items count from 1. A trend that cannot be read loses its whole row, while later rows
        // keep their own names and counts.
        if (FAILED(trends->Item(static_cast<LONG>(i + 1), trend.Out())) ||
            FAILED(trend->get_Statistics(statistics.Out())))
            continue;
        auto stats = PlotviaPtr<S>::Query(statistics.Get());
        if (!stats)
            continue;
        LONG pairs = 0;
        stats->get_RegressionSampleCount(&pairs);
        const std::string equation = Equation(stats.Get(), true);
        const bool fitted = !equation.empty();
        const ChartTrends::Counts held = i < counts.size() ? counts[i] : ChartTrends::Counts{};
        // Capped so that the unsigned difference cannot wrap: 10 samples with 8 pairs leave 2, 5
        // samples with 7 pairs leave 0.
        const auto unpaired = held.samples - std::min<size_t>(held.samples, pairs);
        text += Row({names[i], std::to_string(held.samples), std::to_string(held.uncertain),
                     std::to_string(held.bad), Figure(stats.Get(), &S::get_Mean),
                     Figure(stats.Get(), &S::get_StdDeviation),
                     fitted ? std::to_string(pairs) : "-", fitted ? std::to_string(unpaired) : "-",
                     Figure(stats.Get(), &S::get_RegressionCoefficientA),
                     Figure(stats.Get(), &S::get_RegressionCoefficientB),
                     Figure(stats.Get(), &S::get_RegressionCoefficientC),
                     Figure(stats.Get(), &S::get_LinearCorrelationR),
                     Figure(stats.Get(), &S::get_CoefficientOfDeterminationR2),
                     fitted ? equation : "-"});
    }
    return text + "(bad: bad quality or no value, left out of every figure; unpaired: left out "
                  "of the fit, bad or without a sample of the master at its time; uncertain "
                  "samples count in every figure)\n";
}

// The master names the x axis; every other trend is named in its colour, with its fit.
std::vector<ChartLabels::Entry> XYChartSetup::LegendEntries(IKvTrends* trends,
                                                            const std::vector<std::string>& names) {
    std::vector<ChartLabels::Entry> entries;
    for (size_t i = 0; i < names.size(); ++i) {
        const LONG position = static_cast<LONG>(i + 1);
        if (i == 0) {
            entries.push_back({"x: " + names[i], 0});
            continue;
        }
        std::string text = names[i];
        PlotviaPtr<IKvTrend> trend;
        PlotviaPtr<IDispatch> statistics;
        // A failure here only costs the fit: the entry is still added with the bare name, whereas
        // StatisticsText drops the row. A complete one reads "flow: y = 2x + 1   R² = 0.987".
        if (SUCCEEDED(trends->Item(position, trend.Out())) &&
            SUCCEEDED(trend->get_Statistics(statistics.Out()))) {
            auto stats = PlotviaPtr<IKvTrendStatistics>::Query(statistics.Get());
            const std::string equation = stats ? Equation(stats.Get(), false) : std::string();
            double r2 = 0;
            if (!equation.empty() && SUCCEEDED(stats->get_CoefficientOfDeterminationR2(&r2))) {
                char fit[32];
                std::snprintf(fit, sizeof fit, "   R\u00b2 = %.3f", r2);
                text += ": " + equation + fit;
            }
        }
        entries.push_back({text, position});
    }
    return entries;
}
