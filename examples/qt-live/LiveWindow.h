// The main window: the chart of the simulated plant's twenty values, following the newest two
// minutes, one sample per tag every 100 ms. The status bar says whether the chart follows or
// is paused (by a zoom, a selection or a scooter drag; End follows again).
#pragma once

#include "SimulatedPlant.h"

#include <plotvia/qt/ChartWidget.h>

#include <QLabel>
#include <QMainWindow>
#include <QTimer>

class LiveWindow : public QMainWindow {
    Q_OBJECT
public:
    // history: seconds of samples the chart starts with.
    explicit LiveWindow(double history = 120.0);
    plotvia::qt::ChartWidget& chartWidget() { return *m_widget; }
    // Updates so far.
    long updates() const { return m_updates; }

private:
    void Update();

    SimulatedPlant m_plant;
    plotvia::qt::ChartWidget* m_widget = nullptr;
    QLabel* m_state = nullptr;
    QTimer m_clock;
    double m_now = 0; // Unix seconds of the newest samples
    long m_updates = 0;
};
