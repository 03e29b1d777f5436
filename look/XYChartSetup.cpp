#include "look/XYChartSetup.h"

#include "plotvia/IKvTrendStatistics.h"
#include "plotvia/OleAuto.h"
#include "plotvia/PlotviaPtr.h"

#include <algorithm>
#include <cstdio>

namespace {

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

std::string Narrow(BSTR text) {
    std::string out;
    for (size_t i = 0; text != nullptr && i < SysStringLen(text); ++i)
        out += static_cast<char>(text[i] < 0x80 ? text[i] : '?'); // equations are ASCII
    return out;
}

} // namespace

int XYChartSetup::RegressionFromName(const std::string& name) {
    for (int i = 0; i < static_cast<int>(std::size(kRegressionNames)); ++i)
        if (name == kRegressionNames[i])
            return i;
    return -1;
}

std::vector<size_t> XYChartSetup::TrendOrder(const std::vector<std::string>& names,
                                             const std::string& master) {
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
        if (FAILED(trends->Item(static_cast<LONG>(i + 1), trend.Out())) ||
            FAILED(trend->get_Statistics(statistics.Out())))
            continue;
        auto stats = PlotviaPtr<S>::Query(statistics.Get());
        if (!stats)
            continue;
        LONG pairs = 0;
        stats->get_RegressionSampleCount(&pairs);
        BSTR equation = nullptr;
        const bool fitted =
            SUCCEEDED(stats->get_RegressionEquation(&equation)) && SysStringLen(equation) > 0;
        const ChartTrends::Counts held = i < counts.size() ? counts[i] : ChartTrends::Counts{};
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
                     fitted ? Narrow(equation) : "-"});
        SysFreeString(equation);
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
        if (SUCCEEDED(trends->Item(position, trend.Out())) &&
            SUCCEEDED(trend->get_Statistics(statistics.Out()))) {
            auto stats = PlotviaPtr<IKvTrendStatistics>::Query(statistics.Get());
            BSTR equation = nullptr;
            double r2 = 0;
            if (stats && SUCCEEDED(stats->get_RegressionEquation(&equation)) &&
                SysStringLen(equation) > 0 &&
                SUCCEEDED(stats->get_CoefficientOfDeterminationR2(&r2))) {
                char fit[32];
                std::snprintf(fit, sizeof fit, "   R\u00b2 = %.3f", r2);
                text += ": " + Narrow(equation) + fit;
            }
            SysFreeString(equation);
        }
        entries.push_back({text, position});
    }
    return entries;
}
