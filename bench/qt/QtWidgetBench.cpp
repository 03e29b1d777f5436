// The Qt widget's repaint against the chart's own picture, for one trend of 10^7 samples in an
// 800 x 600 chart: both paint the whole chart again (its window lost its pixels); the widget then
// also hands the picture to Qt and Qt paints it into the window. The widget's time should stay
// within 1.2 times the picture's. Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says
// otherwise.
#include "plotvia/PlotviaWindowBackend.h"
#include "plotvia/qt/ChartWidget.h"

#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

struct Fixture {
    std::unique_ptr<plotvia::qt::ChartWidget> widget;

    explicit Fixture(long samples) {
        std::vector<double> times(static_cast<std::size_t>(samples));
        std::vector<double> values(times.size());
        for (std::size_t i = 0; i < times.size(); ++i) {
            times[i] = 1772409600.0 + static_cast<double>(i);
            values[i] = std::sin(static_cast<double>(i) * 2 * M_PI / 3600.0) +
                        0.05 * std::sin(static_cast<double>(i) * 7.3);
        }
        widget = std::make_unique<plotvia::qt::ChartWidget>();
        widget->resize(kWidth, kHeight);
        widget->show();
        if (!QTest::qWaitForWindowExposed(widget.get()))
            throw std::runtime_error("the widget was never shown");
        widget->chart().addTrend(times, values, {.name = "TI101"});
        widget->repaint();
    }
};

// The widget of the last run; it goes before the QApplication does.
std::unique_ptr<Fixture> fixture;

Fixture& Shared(long samples) {
    static long made = 0;
    if (!fixture || made != samples) {
        fixture.reset();
        fixture = std::make_unique<Fixture>(samples);
        made = samples;
    }
    return *fixture;
}

// The chart paints everything again and gives its pixels.
void ChartImage(benchmark::State& state) {
    Fixture& f = Shared(state.range(0));
    plotvia::Chart& chart = f.widget->chart();
    for (auto _ : state) {
        PlotviaBackendExpose(chart.window());
        plotvia::Image image = chart.image();
        benchmark::DoNotOptimize(image.pixels.data());
    }
}

// The chart paints everything again, the widget takes the picture and Qt paints the widget.
void WidgetRepaint(benchmark::State& state) {
    Fixture& f = Shared(state.range(0));
    plotvia::Chart& chart = f.widget->chart();
    for (auto _ : state) {
        PlotviaBackendExpose(chart.window());
        chart.pump();
        f.widget->repaint();
    }
}

} // namespace

BENCHMARK(ChartImage)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(WidgetRepaint)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture.reset();
    return 0;
}
