// plotvia::qt::ChartWidget: a plotvia::Chart in a QWidget, for any Qt 6 application.
//
//     #include <plotvia/qt/ChartWidget.h>
//
//     auto* widget = new plotvia::qt::ChartWidget;        // into any layout
//     widget->chart().addTrend(times, values, {.name = "TI101", .unit = "degC"});
//     QObject::connect(widget, &plotvia::qt::ChartWidget::zoomChanged, ...);
//
// The chart is laid out in the widget's own (logical) pixels and drawn at the screen's device
// pixel ratio: on a high-DPI screen its texts, lines and margins have the size of the rest of the
// Qt interface and are sharp. The widget hands the chart the mouse, the wheel, the keyboard, the
// focus and its size, so that a person works it as in `plotvia view`: a double click adds a
// scooter (a cursor line with every trend's value), dragging it moves it, a drag over the plot
// zooms in, u or Backspace unzooms one level and Home every level, and tool tips show where the
// chart has them. The chart's timers run on Qt's clock and its drag and zoom
// loops inside Qt's event loop: the application's timers, paints and other widgets go on.
//
// The chart's events come as Qt signals; the chart's own callbacks (chart().onZoomChanged ...)
// remain the host's and are called besides them. Positions are in the widget's coordinates.
//
// Threads: the widget, its chart and the window system belong to the QApplication's thread.
#pragma once

#include "plotvia/Chart.h"

#include <QDateTime>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QWidget>

#include <memory>

namespace plotvia::qt {

class ChartWidget : public QWidget {
    Q_OBJECT

public:
    // ---- construction -------------------------------------------------------------------------
    // A widget with an empty chart. The first widget starts the window system on Qt (it needs a
    // QApplication) and every widget keeps it running while it lives. Throws plotvia::Error when
    // that cannot be: no QApplication, or the window system runs another backend already (make
    // the first widget before any chart of its own, or hold a plotvia::Session("qt") first).
    explicit ChartWidget(QWidget* parent = nullptr, const ChartOptions& options = {});
    ~ChartWidget() override;

    // ---- the chart ----------------------------------------------------------------------------
    // The chart the widget shows: trends, time range, zoom, scooters, pictures. Its size is the
    // widget's and follows it; its image() has a pixel to each of the widget's pixels.
    Chart& chart();
    const Chart& chart() const;
    // The picture the widget paints, in device pixels at the widget's device pixel ratio: at
    // ratio 1 the chart's image(), at ratio r the chart drawn as savePng(path, r x 96) draws it;
    // null before the chart first painted.
    QImage picture() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // ---- the chart's events -------------------------------------------------------------------
    void trendSelected(int index);
    // A drag selected an area (selected, and the times it spans), or the selection went away.
    void selectionChanged(bool selected, QDateTime from, QDateTime to);
    void zoomChanged(int level);
    void scooterMoved(int handle, QDateTime at);
    void scooterContextMenu(int handle, QPoint globalPos);
    void mousePressed(Qt::MouseButton button, QPointF pos);
    void mouseReleased(Qt::MouseButton button, QPointF pos);
    void doubleClicked(QPointF pos);
    // Keys the chart saw, as Qt keys (Qt::Key_U ...).
    void keyPressed(int key);
    void keyReleased(int key);

protected:
    // ---- what the widget hands the chart ------------------------------------------------------
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Impl;
    // Shared: when the widget goes in the middle of a drag, the chart lives on until the drag's
    // loop has ended.
    std::shared_ptr<Impl> m;
};

} // namespace plotvia::qt
