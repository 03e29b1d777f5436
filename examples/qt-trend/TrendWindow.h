// The example's main window: the chart of the process data, a tool bar (unzoom, unzoom all, add
// scooter, save picture) and the scooters' values in the status bar.
#pragma once

#include "ProcessFile.h"

#include <plotvia/qt/ChartWidget.h>

#include <QLabel>
#include <QMainWindow>

class TrendWindow : public QMainWindow {
    Q_OBJECT

public:
    TrendWindow(ProcessFile data, const QString& title);

    plotvia::qt::ChartWidget& chartWidget() { return *m_chart; }
    // Writes the chart as a PNG file; false (and a message in the status bar) when it cannot.
    bool savePicture(const QString& path);

private:
    void addScooter();
    void askAndSavePicture();
    void showScooterValues();

    ProcessFile m_data;
    plotvia::qt::ChartWidget* m_chart;
    QLabel* m_values;
};
