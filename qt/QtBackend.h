// The window system on Qt: every top-level window shows as a Qt window (popups such as the tool
// tip as frameless tool windows) or inside a widget that embeds it (ChartWidget); the clock is
// Qt's; a message loop of the window system that waits (a scooter drag, a rubber band, a message
// box) waits in a QEventLoop, so the application's timers, paints and other widgets go on; and the
// application's own event loop pumps the window system whenever something is queued for it.
//
// Coordinates: the window system's screen is Qt's global coordinates, and a window's pixels are
// the logical pixels of the widget showing it, so a chart is laid out as the rest of the Qt
// interface is. On a screen of several device pixels to a pixel the widget shows the window
// drawn again at that ratio: texts, lines and margins keep their size and are sharp.
#pragma once

#include "plotvia/PlotviaWindowBackend.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <vector>

class QEventLoop;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class QWheelEvent;
class QWidget;

class QtBackend final : public QObject, public PlotviaWindowBackend {
public:
    static constexpr const char* kName = "qt";

    QtBackend();
    ~QtBackend() override;

    // Makes "qt" a backend the window system can start by name.
    static void Register();
    // The backend the window system runs on now, or null when it runs on another one.
    static QtBackend* Running();

    // ---- widgets that show a top-level window ---------------------------------------------------
    // The next top-level window the window system creates shows in `widget` (it gets no window of
    // its own), and follows the widget's place and size.
    void EmbedNext(QWidget* widget);
    // The widget stops showing hwnd; the window itself stays.
    void Unembed(HWND hwnd);
    // Gives hwnd the rectangle of the widget showing it, at the widget's pixel ratio.
    void Follow(HWND hwnd);
    // Draws the picture last presented for hwnd.
    void Paint(HWND hwnd, QPainter& painter) const;
    QImage Picture(HWND hwnd) const;

    // ---- input from the widgets that show windows
    // ------------------------------------------------
    void MouseEvent(HWND hwnd, const QMouseEvent& event);
    void WheelEvent(HWND hwnd, const QWheelEvent& event);
    void KeyEvent(const QKeyEvent& event);
    void MouseEntered(HWND hwnd, QPointF local);
    void MouseLeft();
    // The window-system point of a widget-local position in hwnd's widget, and Qt's global
    // position of a window-system point.
    POINT ToScreen(HWND hwnd, QPointF local) const;
    QPoint ToGlobal(POINT screen) const;

    // True while messages are being dispatched or a loop of the window system waits: windows that
    // may be on the stack must not be destroyed now.
    bool Busy() const { return m_pumpDepth > 0 || !m_waits.empty(); }
    // Runs `work` at the end of the current dispatching, when nothing is on the stack.
    void Defer(std::function<void()> work);

    // ---- PlotviaWindowBackend ------------------------------------------------------------------
    bool Open(std::string& error) override;
    SIZE ScreenSize() const override;
    DWORD Now() override;
    bool Lost() const override;
    void WindowCreated(HWND hwnd, const RECT& screen, DWORD style, DWORD exStyle) override;
    void WindowDestroyed(HWND hwnd) override;
    void WindowMoved(HWND hwnd, const RECT& screen) override;
    void WindowShown(HWND hwnd, bool shown) override;
    void WindowTitle(HWND hwnd, const std::u16string& title) override;
    void WindowActivated(HWND hwnd) override;
    void Present(HWND hwnd, const std::uint32_t* pixels, int width, int height) override;
    void CursorChanged(WORD cursorId) override;
    bool ReadScreen(std::uint32_t* pixels, int width, int height) override;
    void Poll() override {}
    bool WaitForEvents(DWORD timeoutMs) override;
    void Inject(const PlotviaRawInput& input) override;
    void Wake() override;
    bool MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption,
                    UINT type, int* answer) override;

private:
    struct Face {
        QPointer<QWidget> widget;
        bool embedded = false;
        RECT rect{};
        QImage picture; // device pixels, at the widget's ratio
        // At a ratio other than 1: the window drawn again at scaledRatio after its paints
        // numbered up to scaledPaints, from a back buffer of scaledFrom.
        bool keepsPainted = false;
        std::vector<std::uint32_t> scaled;
        QSize scaledSize, scaledFrom;
        qreal scaledRatio = 0;
        unsigned scaledPaints = 0;
    };
    struct ScriptStep {
        PlotviaRawInput input;
        qint64 at = 0; // on m_clock
    };

    Face* FaceOf(HWND hwnd);
    const Face* FaceOf(HWND hwnd) const;
    QWidget* MakeWindow(HWND hwnd, const RECT& screen, DWORD style, DWORD exStyle);
    void PlaceWindow(QWidget* widget, const RECT& screen) const;
    RECT RectOf(const QWidget* widget) const;
    static qreal RatioOf(const QWidget* widget);
    void PresentScaled(HWND hwnd, Face& face, qreal ratio, const std::uint32_t* pixels, int width,
                       int height);
    void Queue(const PlotviaRawInput& input);
    void QueueMove(POINT screen, bool always);

    void SchedulePump();
    void Pump();
    void ArmTimer();
    void RunDeferred();

    void DeliverScript();
    void Deliver(const PlotviaRawInput& step);
    QWidget* TargetAt(POINT screen, HWND* hwnd);
    void PostMouse(QEvent::Type type, Qt::MouseButton button);
    void PostKey(const PlotviaRawInput& step);
    void PostWheel(int turn);

    std::map<HWND, Face> m_faces;
    QPointer<QWidget> m_embedNext;
    std::vector<QPointer<QWidget>> m_retired; // windows of destroyed faces, deleted when safe
    std::vector<std::function<void()>> m_deferred;
    QElapsedTimer m_clock;
    QTimer m_timer; // the next timer of the window system
    bool m_pumpScheduled = false;
    int m_pumpDepth = 0;
    std::vector<QEventLoop*> m_waits; // the waiting loops, innermost last
    bool m_woken = false;
    WORD m_cursor = 0;
    POINT m_pointer{-1000000, -1000000}; // where the last queued input left the mouse

    // The input driver's script, delivered as Qt events in order, pauses included.
    std::deque<ScriptStep> m_script;
    qint64 m_scriptAt = 0;
    QTimer m_scriptTimer;
    POINT m_scriptPointer{};
    Qt::MouseButtons m_scriptButtons;
    Qt::KeyboardModifiers m_scriptModifiers;
};
