/*
 * Passes a window's Qt events on to the backend, with the stored handle to say which window they
 * concern; key and leave events go without it. Painting works the same way, so the widget keeps no
 * picture or input state of its own.
 */
#include "QtWindowFace.h"

#include "QtBackend.h"

#include <QCloseEvent>
#include <QPainter>

QtWindowFace::QtWindowFace(QtBackend* backend, HWND hwnd, Qt::WindowFlags flags)
    : QWidget(nullptr, flags), m_backend(backend), m_hwnd(hwnd) {
    // These two attributes stop Qt from filling the background before paintEvent, so Paint has to
    // cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void QtWindowFace::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_backend->Paint(m_hwnd, painter);
}

void QtWindowFace::mousePressEvent(QMouseEvent* event) {
    m_backend->MouseEvent(m_hwnd, *event);
}
void QtWindowFace::mouseReleaseEvent(QMouseEvent* event) {
    m_backend->MouseEvent(m_hwnd, *event);
}
void QtWindowFace::mouseMoveEvent(QMouseEvent* event) {
    m_backend->MouseEvent(m_hwnd, *event);
}
void QtWindowFace::wheelEvent(QWheelEvent* event) {
    m_backend->WheelEvent(m_hwnd, *event);
}
void QtWindowFace::keyPressEvent(QKeyEvent* event) {
    m_backend->KeyEvent(*event);
}
void QtWindowFace::keyReleaseEvent(QKeyEvent* event) {
    m_backend->KeyEvent(*event);
}
void QtWindowFace::enterEvent(QEnterEvent* event) {
    m_backend->MouseEntered(m_hwnd, event->position());
}
void QtWindowFace::leaveEvent(QEvent*) {
    m_backend->MouseLeft();
}

// A window manager or the user moved or resized the window.
void QtWindowFace::moveEvent(QMoveEvent*) {
    m_backend->Follow(m_hwnd);
}
void QtWindowFace::resizeEvent(QResizeEvent*) {
    m_backend->Follow(m_hwnd);
}

// The window system decides: its window gets WM_CLOSE, and goes when it is destroyed.
void QtWindowFace::closeEvent(QCloseEvent* event) {
    // An accepted close event would hide the widget at once, before its window has dealt with the
    // request.
    event->ignore();
    PlotviaBackendRequestClose(m_hwnd);
}
