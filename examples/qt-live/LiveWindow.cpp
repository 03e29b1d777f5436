/*
 * Fills a chart with simulated history, then extends it from a timer. The constructor samples the
 * plant's tags at one shared set of past times, adds a trend per tag and turns following on;
 * Update then appends one point to each trend. Trends are added in tag order because Update pairs
 * trend and tag by index.
 */
#include "LiveWindow.h"

#include <QDateTime>
#include <QStatusBar>

#include <chrono>
#include <vector>

namespace {

constexpr double kStep = 0.1; // seconds between samples: 10 Hz

} // namespace

LiveWindow::LiveWindow(double history) {
    setWindowTitle("Plotvia - a live plant");
    m_widget = new plotvia::qt::ChartWidget(this, {.title = "Twenty process values at 10 Hz"});
    setCentralWidget(m_widget);
    m_state = new QLabel(this);
    statusBar()->addWidget(m_state);
    resize(1000, 700);

    // The history the chart starts with, up to now.
    m_now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    const auto count = static_cast<std::size_t>(history / kStep);
    std::vector<double> times(count);
    // Oldest first, ending one step before m_now: 120 s of history give 1200 times, from m_now -
    // 120 to m_now - 0.1.
    for (std::size_t k = 0; k < count; ++k)
        times[k] = m_now - kStep * static_cast<double>(count - k);
    plotvia::Chart& chart = m_widget->chart();
    for (std::size_t i = 0; i < m_plant.Tags().size(); ++i) {
        std::vector<double> values(count);
        std::vector<std::int32_t> quality(count);
        for (std::size_t k = 0; k < count; ++k) {
            values[k] = m_plant.Value(i, times[k]);
            quality[k] = m_plant.Quality(i);
        }
        const SimulatedTag& tag = m_plant.Tags()[i];
        chart.addTrend(times, values, quality, {.name = tag.name, .unit = tag.unit});
    }
    using namespace std::chrono_literals;
    chart.follow(2min);
    connect(&m_clock, &QTimer::timeout, this, &LiveWindow::Update);
    m_clock.start(static_cast<int>(kStep * 1000));
}

// One sample per tag, each at the cost of the sample alone.
void LiveWindow::Update() {
    // Time advances by the fixed step instead of being read from the clock, so samples stay evenly
    // spaced and in order even when the timer fires late.
    m_now += kStep;
    plotvia::Chart& chart = m_widget->chart();
    const std::vector<double> at{m_now};
    for (std::size_t i = 0; i < m_plant.Tags().size(); ++i) {
        const std::vector<double> value{m_plant.Value(i, m_now)};
        const std::vector<std::int32_t> quality{m_plant.Quality(i)};
        chart.trend(i).append(at, value, quality);
    }
    ++m_updates;
    m_state->setText(chart.followingPaused() ? "paused: End follows the newest samples again"
                                             : "following the newest samples");
}
