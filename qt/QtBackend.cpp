#include "QtBackend.h"

#include "QtInputMap.h"
#include "QtWindowFace.h"

#include "plotvia/PlotviaHost.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {
// Styles of the window system (their published numbers) that choose the kind of Qt window.
constexpr DWORD kPopup = 0x80000000;
constexpr DWORD kToolWindow = 0x00000080;
constexpr DWORD kNoActivate = 0x08000000;
constexpr UINT kShift = 0x10;
constexpr UINT kControl = 0x11;
constexpr UINT kAlt = 0x12;

QtBackend* g_running = nullptr;

LONG Width(const RECT& r) {
    return r.right - r.left;
}
LONG Height(const RECT& r) {
    return r.bottom - r.top;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
} // namespace

QtBackend::QtBackend() {
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Pump(); });
    m_scriptTimer.setSingleShot(true);
    m_scriptTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_scriptTimer, &QTimer::timeout, this, [this] { DeliverScript(); });
}

QtBackend::~QtBackend() {
    if (g_running == this)
        g_running = nullptr;
    for (auto& [hwnd, face] : m_faces)
        if (!face.embedded)
            delete face.widget.data();
    for (QPointer<QWidget>& widget : m_retired)
        delete widget.data();
}

void QtBackend::Register() {
    PlotviaRegisterWindowBackend(kName, [] { return std::make_unique<QtBackend>(); });
}

QtBackend* QtBackend::Running() {
    return g_running;
}

// ---- start and clock ----------------------------------------------------------------------------

bool QtBackend::Open(std::string& error) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        error = "qt backend: there is no QApplication; create one before the chart";
        return false;
    }
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        error = "qt backend: the window system must start on the thread of the QApplication";
        return false;
    }
    g_running = this;
    return true;
}

SIZE QtBackend::ScreenSize() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return SIZE{0, 0};
    QRect g = screen->geometry();
    return SIZE{static_cast<LONG>(g.x() + g.width()), static_cast<LONG>(g.y() + g.height())};
}

// Milliseconds on Qt's monotonic clock, from a start that is never 0.
DWORD QtBackend::Now() {
    return static_cast<DWORD>(m_clock.elapsed() + 1000);
}

bool QtBackend::Lost() const {
    return QCoreApplication::instance() == nullptr || QCoreApplication::closingDown();
}

// ---- faces --------------------------------------------------------------------------------------

QtBackend::Face* QtBackend::FaceOf(HWND hwnd) {
    auto it = m_faces.find(hwnd);
    return it == m_faces.end() ? nullptr : &it->second;
}

const QtBackend::Face* QtBackend::FaceOf(HWND hwnd) const {
    auto it = m_faces.find(hwnd);
    return it == m_faces.end() ? nullptr : &it->second;
}

qreal QtBackend::RatioOf(const QWidget* widget) {
    if (widget)
        return widget->devicePixelRatioF();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1;
}

// Where a widget is, in the window system's screen: its global place and its size.
RECT QtBackend::RectOf(const QWidget* widget) const {
    QPoint global = widget->mapToGlobal(QPoint(0, 0));
    return RECT{global.x(), global.y(), global.x() + widget->width(),
                global.y() + widget->height()};
}

void QtBackend::PlaceWindow(QWidget* widget, const RECT& screen) const {
    QRect geometry(screen.left, screen.top, std::max<int>(1, Width(screen)),
                   std::max<int>(1, Height(screen)));
    if (widget->geometry() != geometry)
        widget->setGeometry(geometry);
}

// Tool tips become tool-tip windows, which never take the keyboard; other popups (message boxes)
// frameless tool windows; every other top-level window a window of its own.
QWidget* QtBackend::MakeWindow(HWND hwnd, const RECT& screen, DWORD style, DWORD exStyle) {
    Qt::WindowFlags flags = Qt::Window;
    if ((style & kPopup) && (exStyle & kToolWindow))
        flags = Qt::ToolTip | Qt::FramelessWindowHint;
    else if (style & kPopup)
        flags = Qt::Tool | Qt::FramelessWindowHint;
    auto* window = new QtWindowFace(this, hwnd, flags);
    if ((exStyle & kNoActivate) || (flags & Qt::ToolTip) == Qt::ToolTip) {
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->setFocusPolicy(Qt::NoFocus);
    }
    if (m_cursor != 0)
        window->setCursor(QtInputMap::CursorShapeOf(m_cursor));
    PlaceWindow(window, screen);
    return window;
}

void QtBackend::EmbedNext(QWidget* widget) {
    m_embedNext = widget;
}

void QtBackend::Unembed(HWND hwnd) {
    auto it = m_faces.find(hwnd);
    if (it != m_faces.end() && it->second.embedded)
        m_faces.erase(it);
}

void QtBackend::Follow(HWND hwnd) {
    Face* face = FaceOf(hwnd);
    if (!face || !face->widget)
        return;
    RECT r = RectOf(face->widget);
    if (SameRect(r, face->rect))
        return;
    face->rect = r;
    PlotviaBackendPlaceWindow(hwnd, r);
}

void QtBackend::Paint(HWND hwnd, QPainter& painter) const {
    const Face* face = FaceOf(hwnd);
    if (face && !face->picture.isNull())
        painter.drawImage(QPointF(0, 0), face->picture);
}

QImage QtBackend::Picture(HWND hwnd) const {
    const Face* face = FaceOf(hwnd);
    return face ? face->picture : QImage();
}

// ---- the window system's top-level windows ------------------------------------------------------

void QtBackend::WindowCreated(HWND hwnd, const RECT& screen, DWORD style, DWORD exStyle) {
    Face face;
    face.rect = screen;
    if (m_embedNext) {
        face.widget = m_embedNext;
        face.embedded = true;
        m_embedNext = nullptr;
    } else {
        face.widget = MakeWindow(hwnd, screen, style, exStyle);
    }
    m_faces[hwnd] = face;
}

void QtBackend::WindowDestroyed(HWND hwnd) {
    auto it = m_faces.find(hwnd);
    if (it == m_faces.end())
        return;
    if (!it->second.embedded && it->second.widget) {
        it->second.widget->hide();
        m_retired.push_back(it->second.widget);
    }
    m_faces.erase(it);
    SchedulePump(); // deletes the retired windows once nothing is on the stack
}

void QtBackend::WindowMoved(HWND hwnd, const RECT& screen) {
    Face* face = FaceOf(hwnd);
    if (!face || !face->widget)
        return;
    face->rect = screen;
    if (face->embedded) {
        // The widget's layout decides: the window goes back to the widget's rectangle.
        QPointer<QWidget> widget = face->widget;
        QTimer::singleShot(0, this, [this, hwnd, widget] {
            if (Face* f = FaceOf(hwnd); f && widget) {
                f->rect = RECT{};
                Follow(hwnd);
            }
        });
        return;
    }
    PlaceWindow(face->widget, screen);
}

void QtBackend::WindowShown(HWND hwnd, bool shown) {
    Face* face = FaceOf(hwnd);
    if (!face || !face->widget || face->embedded)
        return;
    face->widget->setVisible(shown);
}

void QtBackend::WindowTitle(HWND hwnd, const std::u16string& title) {
    Face* face = FaceOf(hwnd);
    if (face && face->widget && !face->embedded)
        face->widget->setWindowTitle(
            QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size())));
}

// A widget that embeds a window gets the keyboard from Qt (a click, a tab); a window of its own is
// raised and activated as the window system asks.
void QtBackend::WindowActivated(HWND hwnd) {
    Face* face = FaceOf(hwnd);
    if (!face || !face->widget || face->embedded || !face->widget->isVisible())
        return;
    if (face->widget->testAttribute(Qt::WA_ShowWithoutActivating))
        return;
    face->widget->activateWindow();
}

namespace {
bool IsOne(qreal ratio) {
    return std::fabs(ratio - 1) < 1e-9;
}

// The window system's words are 0x00RRGGBB; Qt's opaque pixels carry 0xFF in the top byte.
void CopyInto(QImage& picture, const std::uint32_t* pixels, int width, int height) {
    if (picture.width() != width || picture.height() != height ||
        picture.format() != QImage::Format_RGB32)
        picture = QImage(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* from = pixels + static_cast<std::size_t>(y) * width;
        auto* to = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            to[x] = from[x] | 0xFF000000u;
    }
}

// The first device pixel of each pixel at ratio (and one past the last), as the drawing at
// that ratio places them: a device pixel belongs to the pixel its centre falls in.
std::vector<int> Starts(int count, qreal ratio, int device) {
    std::vector<int> starts(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i <= count; ++i)
        starts[static_cast<std::size_t>(i)] =
            std::clamp(static_cast<int>(std::ceil(i * ratio - 0.5)), 0, device);
    return starts;
}

// What was drawn straight onto the window (its pixels differ from the painted ones) over the
// picture at ratio, each pixel as the block of device pixels it covers.
void Overlay(QImage& picture, qreal ratio, const std::uint32_t* pixels,
             const std::uint32_t* painted, int width, int height) {
    std::vector<int> columns, rows;
    for (int y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            if (pixels[row + x] == painted[row + x])
                continue;
            if (columns.empty()) {
                columns = Starts(width, ratio, picture.width());
                rows = Starts(height, ratio, picture.height());
            }
            const std::uint32_t colour = pixels[row + x] | 0xFF000000u;
            for (int dy = rows[y]; dy < rows[y + 1]; ++dy) {
                auto* line = reinterpret_cast<std::uint32_t*>(picture.scanLine(dy));
                std::fill(line + columns[x], line + columns[x + 1], colour);
            }
        }
    }
}
} // namespace

// At a pixel ratio other than 1 the window is drawn again at that ratio whenever it was painted;
// what it drew straight onto itself since shows over that picture.
void QtBackend::Present(HWND hwnd, const std::uint32_t* pixels, int width, int height) {
    Face* face = FaceOf(hwnd);
    if (!face || !face->widget || width <= 0 || height <= 0)
        return;
    qreal ratio = RatioOf(face->widget);
    if (IsOne(ratio)) {
        if (face->keepsPainted) {
            PlotviaBackendKeepPainted(hwnd, false);
            face->keepsPainted = false;
            face->scaled.clear();
        }
        CopyInto(face->picture, pixels, width, height);
    } else {
        PresentScaled(hwnd, *face, ratio, pixels, width, height);
    }
    face->picture.setDevicePixelRatio(ratio);
    face->widget->update();
}

void QtBackend::PresentScaled(HWND hwnd, Face& face, qreal ratio, const std::uint32_t* pixels,
                              int width, int height) {
    if (!face.keepsPainted) {
        PlotviaBackendKeepPainted(hwnd, true);
        face.keepsPainted = true;
        face.scaled.clear();
    }
    unsigned paints = 0;
    PlotviaBackendPaintedPixels(hwnd, &paints);
    if (face.scaled.empty() || paints != face.scaledPaints || ratio != face.scaledRatio ||
        width != face.scaledFrom.width() || height != face.scaledFrom.height()) {
        int cx = 0, cy = 0;
        if (!PlotviaBackendDrawScaled(hwnd, ratio, &face.scaled, &cx, &cy)) {
            // Too large to draw again: the window's own pixels, each as a block.
            face.scaled.clear();
            CopyInto(face.picture, pixels, width, height);
            face.picture = face.picture.scaled(static_cast<int>(std::ceil(width * ratio - 1e-6)),
                                               static_cast<int>(std::ceil(height * ratio - 1e-6)));
            return;
        }
        PlotviaBackendPaintedPixels(hwnd, &paints); // drawing paints what was pending first
        face.scaledPaints = paints;
        face.scaledRatio = ratio;
        face.scaledFrom = QSize(width, height);
        face.scaledSize = QSize(cx, cy);
    }
    CopyInto(face.picture, face.scaled.data(), face.scaledSize.width(), face.scaledSize.height());
    if (const std::uint32_t* painted = PlotviaBackendPaintedPixels(hwnd, nullptr))
        Overlay(face.picture, ratio, pixels, painted, width, height);
}

void QtBackend::CursorChanged(WORD cursorId) {
    m_cursor = cursorId;
    for (auto& [hwnd, face] : m_faces) {
        if (!face.widget)
            continue;
        if (cursorId == 0)
            face.widget->unsetCursor();
        else
            face.widget->setCursor(QtInputMap::CursorShapeOf(cursorId));
    }
}

// What the screen shows: the display's own picture where the platform can take one (xcb), else
// the windows' painted backing stores over black (offscreen), topmost last.
bool QtBackend::ReadScreen(std::uint32_t* pixels, int width, int height) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    for (auto& [hwnd, face] : m_faces)
        if (face.widget && face.widget->isVisible())
            face.widget->repaint();
    QImage shot = screen->grabWindow(0).toImage();
    if (shot.isNull()) {
        shot = QImage(width, height, QImage::Format_RGB32);
        shot.fill(Qt::black);
        QPainter painter(&shot);
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (!window->isExposed())
                continue;
            QPixmap part = screen->grabWindow(window->winId());
            part.setDevicePixelRatio(window->devicePixelRatio());
            painter.drawPixmap(window->geometry().topLeft(), part);
        }
    }
    // The screen in its logical pixels, as the window system measures it.
    if (shot.width() != width || shot.height() != height)
        shot = shot.scaled(width, height);
    shot = shot.convertToFormat(QImage::Format_RGB32);
    std::memset(pixels, 0, static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < std::min(height, shot.height()); ++y) {
        auto* from = reinterpret_cast<const std::uint32_t*>(shot.constScanLine(y));
        std::uint32_t* to = pixels + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < std::min(width, shot.width()); ++x)
            to[x] = from[x] & 0x00FFFFFFu;
    }
    return true;
}

// ---- message boxes ------------------------------------------------------------------------------

namespace {
QString QStringOf(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The buttons of a box type (its low four bits, their published numbers) and the answers they
// give (IDOK 1, IDCANCEL 2, IDABORT 3, IDRETRY 4, IDIGNORE 5, IDYES 6, IDNO 7).
QMessageBox::StandardButtons ButtonsOf(UINT type) {
    switch (type & 0xF) {
    case 1:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case 2:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case 3:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case 4:
        return QMessageBox::Yes | QMessageBox::No;
    case 5:
        return QMessageBox::Retry | QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

int AnswerOf(int button) {
    switch (button) {
    case QMessageBox::Cancel:
        return 2;
    case QMessageBox::Abort:
        return 3;
    case QMessageBox::Retry:
        return 4;
    case QMessageBox::Ignore:
        return 5;
    case QMessageBox::Yes:
        return 6;
    case QMessageBox::No:
        return 7;
    default:
        return 1;
    }
}

QMessageBox::Icon IconOf(UINT type) {
    switch (type & 0xF0) {
    case 0x10:
        return QMessageBox::Critical;
    case 0x20:
        return QMessageBox::Question;
    case 0x30:
        return QMessageBox::Warning;
    case 0x40:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}
} // namespace

// A QMessageBox over the window it is for; its own QEventLoop waits for the answer while the
// application's timers and paints go on.
bool QtBackend::MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption,
                           UINT type, int* answer) {
    if (Lost())
        return false;
    const Face* face = FaceOf(owner);
    QWidget* parent = face && face->widget ? face->widget->window() : QApplication::activeWindow();
    QMessageBox box(IconOf(type), QStringOf(caption), QStringOf(text), ButtonsOf(type), parent);
    *answer = AnswerOf(box.exec());
    return true;
}

// ---- pumping and waiting ------------------------------------------------------------------------

// The window system waits here: Qt's events (the application's timers, paints, other widgets, and
// the input of ours, which wakes the wait) go on until something comes for the window system or the
// time is up. False when the application is quitting: nothing can come any more.
bool QtBackend::WaitForEvents(DWORD timeoutMs) {
    if (m_woken) {
        m_woken = false;
        return true;
    }
    if (Lost())
        return false;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&loop] { loop.exit(0); });
    if (timeoutMs != 0xFFFFFFFFu)
        limit.start(static_cast<int>(std::min<DWORD>(timeoutMs, INT_MAX)));
    m_waits.push_back(&loop);
    int code = loop.exec();
    m_waits.pop_back();
    bool woken = m_woken;
    m_woken = false;
    return woken || code == 0;
}

void QtBackend::Wake() {
    m_woken = true;
    if (!m_waits.empty())
        m_waits.back()->exit(0);
    else
        SchedulePump();
}

void QtBackend::SchedulePump() {
    if (m_pumpScheduled)
        return;
    m_pumpScheduled = true;
    QMetaObject::invokeMethod(
        this, [this] { Pump(); }, Qt::QueuedConnection);
}

// From Qt's event loop: dispatches what the window system has to do now, then waits for its next
// timer. Inside a waiting loop of the window system the loop itself takes what came.
void QtBackend::Pump() {
    m_pumpScheduled = false;
    if (!m_waits.empty()) {
        m_waits.back()->exit(0);
        return;
    }
    m_woken = false;
    ++m_pumpDepth;
    PlotviaPumpMessages();
    --m_pumpDepth;
    ArmTimer();
    if (m_pumpDepth == 0)
        RunDeferred();
}

void QtBackend::ArmTimer() {
    DWORD due = 0;
    if (!PlotviaBackendNextTimerDue(&due)) {
        m_timer.stop();
        return;
    }
    auto wait = static_cast<std::int32_t>(due - Now());
    m_timer.start(std::max(0, static_cast<int>(wait)));
}

void QtBackend::Defer(std::function<void()> work) {
    m_deferred.push_back(std::move(work));
    SchedulePump();
}

void QtBackend::RunDeferred() {
    std::vector<QPointer<QWidget>> retired;
    retired.swap(m_retired);
    for (QPointer<QWidget>& widget : retired)
        delete widget.data();
    // From Qt's event loop, not from here: the work may stop the window system, and with it
    // this backend.
    std::vector<std::function<void()>> deferred;
    deferred.swap(m_deferred);
    for (auto& work : deferred)
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work),
                                  Qt::QueuedConnection);
}

// ---- input from the widgets ---------------------------------------------------------------------

POINT QtBackend::ToScreen(HWND hwnd, QPointF local) const {
    const Face* face = FaceOf(hwnd);
    if (!face)
        return POINT{};
    return POINT{face->rect.left + static_cast<LONG>(std::floor(local.x())),
                 face->rect.top + static_cast<LONG>(std::floor(local.y()))};
}

QPoint QtBackend::ToGlobal(POINT screen) const {
    return QPoint(screen.x, screen.y);
}

void QtBackend::Queue(const PlotviaRawInput& input) {
    PlotviaBackendQueueInput(input); // wakes the waiting loop, or schedules a pump
}

void QtBackend::QueueMove(POINT screen, bool always) {
    if (!always && screen.x == m_pointer.x && screen.y == m_pointer.y)
        return;
    m_pointer = screen;
    PlotviaRawInput move;
    move.kind = PlotviaRawInput::MouseMove;
    move.screen = screen;
    Queue(move);
}

void QtBackend::MouseEvent(HWND hwnd, const QMouseEvent& event) {
    Follow(hwnd); // the widget's window may have moved since
    // A press or release at a new place first moves the mouse there; motion always moves it.
    QueueMove(ToScreen(hwnd, event.position()), event.type() == QEvent::MouseMove);
    if (event.type() == QEvent::MouseMove)
        return;
    UINT button = QtInputMap::ButtonOf(event.button());
    if (button == 0)
        return;
    PlotviaRawInput step;
    step.kind = event.type() == QEvent::MouseButtonRelease ? PlotviaRawInput::ButtonUp
                                                           : PlotviaRawInput::ButtonDown;
    step.button = button;
    Queue(step);
}

void QtBackend::WheelEvent(HWND hwnd, const QWheelEvent& event) {
    Follow(hwnd);
    int turn = event.angleDelta().y();
    if (turn == 0)
        return;
    QueueMove(ToScreen(hwnd, event.position()), false);
    PlotviaRawInput step;
    step.kind = PlotviaRawInput::Wheel;
    step.wheel = turn;
    Queue(step);
}

// Auto-repeat gives release and press pairs; the window system sees repeated presses only, as on
// the desktop.
void QtBackend::KeyEvent(const QKeyEvent& event) {
    bool down = event.type() == QEvent::KeyPress;
    if (!down && event.isAutoRepeat())
        return;
    UINT vk = QtInputMap::VirtualKeyOf(event.key(), event.modifiers());
    if (vk == 0)
        return;
    PlotviaRawInput step;
    step.kind = down ? PlotviaRawInput::KeyDown : PlotviaRawInput::KeyUp;
    step.key = vk;
    Queue(step);
}

void QtBackend::MouseEntered(HWND hwnd, QPointF local) {
    Follow(hwnd);
    QueueMove(ToScreen(hwnd, local), false);
}

// The mouse went to something that is not ours: the window system sees it move there, so that
// hovering ends (a tool tip goes).
void QtBackend::MouseLeft() {
    QPoint global = QCursor::pos();
    QueueMove(POINT{global.x(), global.y()}, false);
}

// ---- the input driver's script ------------------------------------------------------------------

// Steps travel as Qt events to the widget under the pointer, so that they come back through the
// same handlers as a person's input; pauses hold back the steps after them.
void QtBackend::Inject(const PlotviaRawInput& input) {
    qint64 now = m_clock.elapsed();
    if (input.kind == PlotviaRawInput::Wait) {
        m_scriptAt = std::max(m_scriptAt, now) + input.ms;
        return;
    }
    m_script.push_back(ScriptStep{input, std::max(m_scriptAt, now)});
    DeliverScript();
}

void QtBackend::DeliverScript() {
    qint64 now = m_clock.elapsed();
    while (!m_script.empty() && m_script.front().at <= now) {
        PlotviaRawInput step = m_script.front().input;
        m_script.pop_front();
        Deliver(step);
    }
    if (!m_script.empty())
        m_scriptTimer.start(static_cast<int>(m_script.front().at - now));
}

QWidget* QtBackend::TargetAt(POINT screen, HWND* hwnd) {
    HWND candidates[] = {PlotviaBackendWindowAt(screen), PlotviaBackendCaptureWindow(),
                         PlotviaBackendActiveWindow()};
    for (HWND h : candidates) {
        Face* face = h ? FaceOf(h) : nullptr;
        if (face && face->widget) {
            *hwnd = h;
            return face->widget;
        }
    }
    for (auto& [top, face] : m_faces)
        if (face.widget) {
            *hwnd = top;
            return face.widget;
        }
    return nullptr;
}

void QtBackend::PostMouse(QEvent::Type type, Qt::MouseButton button) {
    HWND hwnd = nullptr;
    QWidget* target = TargetAt(m_scriptPointer, &hwnd);
    if (!target)
        return;
    const Face* face = FaceOf(hwnd);
    QPointF local(m_scriptPointer.x - face->rect.left, m_scriptPointer.y - face->rect.top);
    QPointF global = target->mapToGlobal(local);
    if (type == QEvent::MouseButtonPress)
        m_scriptButtons |= button;
    else if (type == QEvent::MouseButtonRelease)
        m_scriptButtons &= ~button;
    QCoreApplication::postEvent(
        target, new QMouseEvent(type, local, global, button, m_scriptButtons, m_scriptModifiers));
}

void QtBackend::PostKey(const PlotviaRawInput& step) {
    bool down = step.kind == PlotviaRawInput::KeyDown;
    Qt::KeyboardModifiers keypad;
    int key = QtInputMap::QtKeyOf(step.key, &keypad);
    if (key == Qt::Key_unknown)
        return;
    Qt::KeyboardModifier modifier = key == Qt::Key_Shift     ? Qt::ShiftModifier
                                    : key == Qt::Key_Control ? Qt::ControlModifier
                                    : key == Qt::Key_Alt     ? Qt::AltModifier
                                                             : Qt::NoModifier;
    if (modifier != Qt::NoModifier)
        m_scriptModifiers.setFlag(modifier, down);
    HWND hwnd = nullptr;
    QWidget* target = nullptr;
    if (Face* face = FaceOf(PlotviaBackendActiveWindow()); face && face->widget)
        target = face->widget;
    else
        target = TargetAt(m_scriptPointer, &hwnd);
    if (!target)
        return;
    char16_t text = QtInputMap::TextOf(step.key, m_scriptModifiers.testFlag(Qt::ShiftModifier));
    QString typed = text ? QString(QChar(text)) : QString();
    QCoreApplication::postEvent(target, new QKeyEvent(down ? QEvent::KeyPress : QEvent::KeyRelease,
                                                      key, m_scriptModifiers | keypad, typed));
}

void QtBackend::PostWheel(int turn) {
    HWND hwnd = nullptr;
    QWidget* target = TargetAt(m_scriptPointer, &hwnd);
    if (!target)
        return;
    const Face* face = FaceOf(hwnd);
    QPointF local(m_scriptPointer.x - face->rect.left, m_scriptPointer.y - face->rect.top);
    QCoreApplication::postEvent(
        target, new QWheelEvent(local, target->mapToGlobal(local), QPoint(), QPoint(0, turn),
                                m_scriptButtons, m_scriptModifiers, Qt::NoScrollPhase, false));
}

void QtBackend::Deliver(const PlotviaRawInput& step) {
    switch (step.kind) {
    case PlotviaRawInput::MouseMove:
        m_scriptPointer = step.screen;
        PostMouse(QEvent::MouseMove, Qt::NoButton);
        return;
    case PlotviaRawInput::ButtonDown:
        PostMouse(QEvent::MouseButtonPress, QtInputMap::QtButtonOf(step.button));
        return;
    case PlotviaRawInput::ButtonUp:
        PostMouse(QEvent::MouseButtonRelease, QtInputMap::QtButtonOf(step.button));
        return;
    case PlotviaRawInput::KeyDown:
    case PlotviaRawInput::KeyUp:
        PostKey(step);
        return;
    case PlotviaRawInput::Wheel:
        PostWheel(step.wheel);
        return;
    case PlotviaRawInput::Char: // Qt has no event for a bare character
    case PlotviaRawInput::Wait:
        Queue(step);
        return;
    }
}
