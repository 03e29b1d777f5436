/*
 * Puts loaded process data on a chart and keeps a status bar text in step with its scooters. The
 * constructor adds a trend per tag and wires the tool bar and the chart's signals; scooter moves,
 * zoom changes and double clicks lead to showScooterValues, which rebuilds the whole text from the
 * chart's current scooters. The values come from m_data, not from the chart, so m_data must keep
 * the samples the trends were made from.
 */
#include "TrendWindow.h"

#include <QFileDialog>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <cmath>

// The chart and label start without a parent; setCentralWidget and addWidget hand them to the
// window, which then deletes them. The body must read m_data, because data has been moved from.
TrendWindow::TrendWindow(ProcessFile data, const QString& title)
    : m_data(std::move(data)), m_chart(new plotvia::qt::ChartWidget(nullptr, {.zone = "UTC"})),
      m_values(new QLabel) {
    setWindowTitle(title);
    setCentralWidget(m_chart);
    for (const ProcessTag& tag : m_data.tags)
        m_chart->chart().addTrend(m_data.times, tag.values, tag.quality,
                                  {.name = tag.name, .unit = tag.unit});

    QToolBar* tools = addToolBar("Chart");
    tools->setMovable(false);
    tools->addAction("Unzoom", this, [this] { m_chart->chart().unzoom(1); })
        ->setToolTip("Back one zoom level (U on the chart)");
    tools->addAction("Unzoom all", this, [this] { m_chart->chart().unzoom(0); })
        ->setToolTip("Back to the whole time range (Home on the chart)");
    tools->addAction("Add scooter", this, [this] { addScooter(); })
        ->setToolTip("A scooter in the middle of the time shown (or double-click the plot)");
    tools->addAction("Save picture...", this, [this] { askAndSavePicture(); });

    statusBar()->addWidget(m_values, 1);
    using plotvia::qt::ChartWidget;
    connect(m_chart, &ChartWidget::scooterMoved, this, [this] { showScooterValues(); });
    connect(m_chart, &ChartWidget::zoomChanged, this, [this] { showScooterValues(); });
    // The chart adds a scooter after it told of the double click: look once it has.
    connect(m_chart, &ChartWidget::doubleClicked, this,
            [this] { QTimer::singleShot(0, this, [this] { showScooterValues(); }); });
    // No scooter has been added yet, so this first call puts the usage hint in the status bar.
    showScooterValues();
    resize(960, 600);
}

void TrendWindow::addScooter() {
    plotvia::Chart& chart = m_chart->chart();
    auto [from, to] = chart.timeRange();
    try {
        // The midpoint of the visible range: from + half the span, so 10:00 to 12:00 gives 11:00.
        chart.addScooter(from + (to - from) / 2);
    } catch (const plotvia::Error& error) {
        // The message covers the scooter values for 5 seconds, after which they show again.
        statusBar()->showMessage(QString::fromStdString(error.what()), 5000);
    }
    showScooterValues();
}

bool TrendWindow::savePicture(const QString& path) {
    try {
        m_chart->chart().savePng(path.toStdString());
        return true;
    } catch (const plotvia::Error& error) {
        statusBar()->showMessage(QString::fromStdString(error.what()), 5000);
        return false;
    }
}

void TrendWindow::askAndSavePicture() {
    QString path = QFileDialog::getSaveFileName(this, "Save picture", "chart.png", "PNG (*.png)");
    // A cancelled dialog returns an empty path and saves nothing. On failure savePicture has
    // already shown its own message, which must not be replaced by "Saved".
    if (!path.isEmpty() && savePicture(path))
        statusBar()->showMessage("Saved " + path, 5000);
}

// "12:04:30  TI101 180.0  TI102 34.4 ..." for every scooter, or how to make one.
void TrendWindow::showScooterValues() {
    plotvia::Chart& chart = m_chart->chart();
    QStringList lines;
    for (long handle : chart.scooters()) {
        auto since1970 = chart.scooterTime(handle).time_since_epoch();
        double seconds = std::chrono::duration<double>(since1970).count();
        // Rounding to the nearest millisecond keeps a floating-point result just under a whole
        // second from showing as the second before. UTC matches the chart's zone.
        QString line = QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000), Qt::UTC)
                           .toString("HH:mm:ss");
        for (const ProcessTag& tag : m_data.tags) {
            // Between two samples this is the earlier one's value, not an interpolation; a gap, a
            // bad quality or a time before the first sample shows as "-".
            double value = m_data.ValueAt(tag, seconds);
            line +=
                QString("  %1 %2").arg(QString::fromStdString(tag.name),
                                       std::isnan(value) ? "-" : QString::number(value, 'f', 2));
        }
        lines << line;
    }
    m_values->setText(lines.isEmpty() ? "Double-click the plot for a scooter, drag to zoom in, "
                                        "U to unzoom"
                                      : lines.join("   |   "));
}
