// The Qt window of one top-level window of the window system that no widget embeds: it shows the
// window's last picture and hands its input, closing and native moves to the backend.
#pragma once

#include "plotvia/WinTypes.h"

#include <QWidget>

class QtBackend;

class QtWindowFace : public QWidget {
public:
    QtWindowFace(QtBackend* backend, HWND hwnd, Qt::WindowFlags flags);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QtBackend* m_backend;
    HWND m_hwnd;
};
