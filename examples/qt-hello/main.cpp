/*
 * Shows an hour of synthetic samples, 3601 points, in a chart widget that serves as its own
 * top-level window.
 */
#include <plotvia/qt/ChartWidget.h>

#include <QApplication>
#include <cmath>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::vector<double> times, values; // an hour from 2026-03-02 00:00 UTC, a sample a second
    for (int second = 0; second <= 3600; ++second) {
        times.push_back(1772409600.0 + second);
        values.push_back(50.0 + 20.0 * std::sin(second / 600.0));
    }
    plotvia::qt::ChartWidget widget; // or into any layout
    widget.chart().addTrend(times, values, {.name = "TI101", .unit = "degC"});
    // The lambda refers to the local widget, which stays alive until exec has returned.
    QObject::connect(&widget, &plotvia::qt::ChartWidget::zoomChanged,
                     [&](int level) { widget.setWindowTitle(QString("zoom %1").arg(level)); });
    widget.show();
    return app.exec();
}
