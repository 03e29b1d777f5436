#include "plotvia/qt/ChartWidget.h"

#include "QtBackend.h"
#include "QtEventSink.h"
#include "QtInputMap.h"

#include "plotvia/PlotviaHost.h"
#include "plotvia/PlotviaWindowBackend.h"
#include "plotvia/qt/Backend.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace plotvia::qt {

namespace {
// Events of IKvPlotviaEvents, by their numbers.
enum : DISPID {
    kTrendSelected = 1,
    kAreaSelectionChanged = 2,
    kZoomChanged = 3,
    kScooterMoved = 4,
    kScooterContextMenu = 5,
    kMouseDown = 6,
    kMouseUp = 7,
    kDblClk = 8,
    kKeyDown = 9,
    kKeyUp = 10,
};
constexpr LONG kLeftButton = 1;
constexpr LONG kBackspace = 0x08;
constexpr LONG kHome = 0x24;

// The backend a widget is made on. Event handlers ask QtBackend::Running() instead and pass
// nothing on when a host stopped the window system: no exception may leave a Qt event handler.
QtBackend& Backend() {
    QtBackend* backend = QtBackend::Running();
    if (backend == nullptr)
        throw Error(E_UNEXPECTED, "ChartWidget: the window system does not run on Qt");
    return *backend;
}

// The widget's size in the device pixels it paints (its picture's size).
QSize DeviceSize(const QWidget* widget) {
    qreal ratio = widget->devicePixelRatioF();
    return QSize(static_cast<int>(std::ceil(widget->width() * ratio - 1e-6)),
                 static_cast<int>(std::ceil(widget->height() * ratio - 1e-6)));
}

QDateTime DateTimeOf(Time at) {
    auto ms = std::chrono::floor<std::chrono::milliseconds>(at.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}
} // namespace

struct ChartWidget::Impl {
    // The window system on Qt, running while any widget lives; before the chart, after it goes.
    Session session{QtBackend::kName};
    HWND host = nullptr;
    std::unique_ptr<Chart> chart;
    std::unique_ptr<QtEventSink> events;
    QSize chartSize;

    ~Impl() {
        events.reset();
        chart.reset();
        if (host != nullptr)
            PlotviaBackendRequestClose(host); // the host window goes with the next pump
    }

    void Sync(ChartWidget* widget);
    void OnEvent(ChartWidget* widget, DISPID event, const DISPPARAMS& params);
    void OnKey(LONG key);
    Time TimeAtPercent(double percent) const;
    QPointF Local(const DISPPARAMS& params) const;
};

// ---- construction -------------------------------------------------------------------------------

namespace {
// The backend must be known by name before the session starts it.
bool RegisterFirst() {
    registerBackend();
    return true;
}
} // namespace

ChartWidget::ChartWidget(QWidget* parent, const ChartOptions& options) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    static const bool registered = RegisterFirst();
    (void)registered;
    m = std::make_shared<Impl>();
    QtBackend& backend = Backend();
    QSize size = this->size().expandedTo(QSize(1, 1));
    backend.EmbedNext(this);
    m->host = PlotviaCreateEmbeddedHostWindow(size.width(), size.height());
    backend.EmbedNext(nullptr);
    if (m->host == nullptr)
        throw Error(E_FAIL, "ChartWidget: the chart's window cannot be made");
    backend.Follow(m->host);
    m->chart = std::make_unique<Chart>(m->host, nullptr, options);
    m->chartSize = size;
    Impl* impl = m.get();
    m->events = std::make_unique<QtEventSink>(m->chart->control(),
                                              [this, impl](DISPID event, const DISPPARAMS& params) {
                                                  impl->OnEvent(this, event, params);
                                              });
    if (!m->events->Connected())
        throw Error(E_FAIL, "ChartWidget: the chart's events cannot be connected");
}

// In the middle of a drag or zoom the chart's loop is on the stack: the chart is let go of once
// the loop has ended (the drag ends as the capture goes).
ChartWidget::~ChartWidget() {
    m->events.reset();
    QtBackend* backend = QtBackend::Running();
    if (backend == nullptr)
        return;
    backend->Unembed(m->host);
    if (!backend->Busy())
        return;
    if (PlotviaBackendCaptureWindow() == m->host)
        PlotviaBackendReleaseCapture();
    std::shared_ptr<Impl> kept = m;
    backend->Defer([kept]() mutable { kept.reset(); });
}

Chart& ChartWidget::chart() {
    return *m->chart;
}

const Chart& ChartWidget::chart() const {
    return *m->chart;
}

QImage ChartWidget::picture() const {
    QtBackend* backend = QtBackend::Running();
    return backend != nullptr ? backend->Picture(m->host) : QImage();
}

QSize ChartWidget::sizeHint() const {
    return QSize(640, 400);
}

QSize ChartWidget::minimumSizeHint() const {
    return QSize(160, 100);
}

// ---- size and place -----------------------------------------------------------------------------

// The chart's window takes the widget's place and size; a new size lays the chart out again
// (axes, legend), as resizing the window of `plotvia view` does.
void ChartWidget::Impl::Sync(ChartWidget* widget) {
    QtBackend* backend = QtBackend::Running();
    if (backend == nullptr || host == nullptr)
        return;
    backend->Follow(host);
    QSize size = widget->size();
    if (size == chartSize || size.width() <= 0 || size.height() <= 0)
        return;
    chartSize = size;
    try {
        chart->resize(size.width(), size.height());
    } catch (const Error&) {
        // A size the chart refuses keeps the last layout.
    }
}

void ChartWidget::resizeEvent(QResizeEvent*) {
    m->Sync(this);
}

void ChartWidget::moveEvent(QMoveEvent*) {
    m->Sync(this);
}

void ChartWidget::showEvent(QShowEvent*) {
    m->Sync(this);
}

// A new size or device pixel ratio (the widget went to another screen) shows as a picture of the
// wrong size: the chart follows the widget and paints anew, at the new ratio.
void ChartWidget::paintEvent(QPaintEvent*) {
    QImage shown = picture();
    if (shown.isNull() || shown.size() != DeviceSize(this)) {
        m->Sync(this);
        if (!shown.isNull() && shown.devicePixelRatio() != devicePixelRatioF() &&
            QtBackend::Running())
            PlotviaBackendExpose(m->host);
    }
    QPainter painter(this);
    if (shown.isNull()) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    painter.drawImage(QPointF(0, 0), shown);
}

// ---- input -------------------------------------------------------------------------------------

void ChartWidget::mousePressEvent(QMouseEvent* event) {
    if (QtBackend* backend = QtBackend::Running())
        backend->MouseEvent(m->host, *event);
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (QtBackend* backend = QtBackend::Running())
        backend->MouseEvent(m->host, *event);
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event) {
    if (QtBackend* backend = QtBackend::Running())
        backend->MouseEvent(m->host, *event);
}

// The window system tells double clicks itself, by time and distance, from the two presses.
void ChartWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (QtBackend* backend = QtBackend::Running())
        backend->MouseEvent(m->host, *event);
}

// The chart takes no wheel turn of its own: the turn goes on to the parent too (a scroll area).
void ChartWidget::wheelEvent(QWheelEvent* event) {
    if (QtBackend* backend = QtBackend::Running())
        backend->WheelEvent(m->host, *event);
    event->ignore();
}

// Keys go to the chart's window whichever window of the system had the keyboard last.
void ChartWidget::keyPressEvent(QKeyEvent* event) {
    if (QtBackend* backend = QtBackend::Running()) {
        PlotviaBackendSetFocus(m->chart->window());
        backend->KeyEvent(*event);
    }
}

void ChartWidget::keyReleaseEvent(QKeyEvent* event) {
    if (QtBackend* backend = QtBackend::Running()) {
        PlotviaBackendSetFocus(m->chart->window());
        backend->KeyEvent(*event);
    }
}

void ChartWidget::focusInEvent(QFocusEvent*) {
    if (QtBackend::Running())
        PlotviaBackendSetFocus(m->chart->window());
}

void ChartWidget::focusOutEvent(QFocusEvent*) {
    if (QtBackend::Running() && PlotviaBackendActiveWindow() == m->host)
        PlotviaBackendSetFocus(nullptr);
}

// The chart's right button is its own (a scooter's menu is the scooterContextMenu signal); a
// context menu the host sets with setContextMenuPolicy works as on any widget.
void ChartWidget::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}

void ChartWidget::enterEvent(QEnterEvent* event) {
    if (QtBackend* backend = QtBackend::Running())
        backend->MouseEntered(m->host, event->position());
}

void ChartWidget::leaveEvent(QEvent*) {
    if (QtBackend* backend = QtBackend::Running())
        backend->MouseLeft();
}

// ---- the chart's events -------------------------------------------------------------------------

Time ChartWidget::Impl::TimeAtPercent(double percent) const {
    auto [from, to] = chart->timeRange();
    auto offset = std::chrono::duration<double, Ticks::period>((to - from).count() * percent / 100);
    return from + std::chrono::round<Ticks>(offset);
}

// The position of a mouse event (Button, X, Y in client pixels) in the widget's coordinates.
QPointF ChartWidget::Impl::Local(const DISPPARAMS& params) const {
    return QPointF(QtEventSink::Long(params, 1), QtEventSink::Long(params, 2));
}

void ChartWidget::Impl::OnKey(LONG key) {
    if (key == 'U' || key == kBackspace)
        chart->unzoom(1);
    else if (key == kHome)
        chart->unzoom(0);
}

void ChartWidget::Impl::OnEvent(ChartWidget* widget, DISPID event, const DISPPARAMS& params) {
    auto button = [&] {
        return QtInputMap::QtButtonOf(static_cast<UINT>(QtEventSink::Long(params, 0)));
    };
    auto key = [&] {
        Qt::KeyboardModifiers keypad;
        return QtInputMap::QtKeyOf(static_cast<UINT>(QtEventSink::Long(params, 0)), &keypad);
    };
    switch (event) {
    case kTrendSelected:
        emit widget->trendSelected(QtEventSink::Long(params, 0));
        break;
    case kAreaSelectionChanged: {
        bool selected = QtEventSink::Long(params, 0) != 0;
        QDateTime from, to;
        if (selected) {
            from = DateTimeOf(TimeAtPercent(QtEventSink::Double(params, 3)));
            to = DateTimeOf(TimeAtPercent(QtEventSink::Double(params, 4)));
        }
        emit widget->selectionChanged(selected, from, to);
        break;
    }
    case kZoomChanged:
        emit widget->zoomChanged(QtEventSink::Long(params, 0));
        break;
    case kScooterMoved:
        emit widget->scooterMoved(QtEventSink::Long(params, 0),
                                  DateTimeOf(TimeAtPercent(QtEventSink::Double(params, 1))));
        break;
    case kScooterContextMenu:
        if (QtBackend* backend = QtBackend::Running())
            emit widget->scooterContextMenu(QtEventSink::Long(params, 0),
                                            backend->ToGlobal(POINT{QtEventSink::Long(params, 1),
                                                                    QtEventSink::Long(params, 2)}));
        break;
    case kMouseDown:
        // Every left press arms zoom mode first: a drag over the plot zooms in, a press on a
        // scooter drags it, a click leaves nothing behind.
        if (QtEventSink::Long(params, 0) == kLeftButton)
            chart->control()->StartZoomMode();
        emit widget->mousePressed(button(), Local(params));
        break;
    case kMouseUp:
        emit widget->mouseReleased(button(), Local(params));
        break;
    case kDblClk:
        emit widget->doubleClicked(Local(params));
        break;
    case kKeyDown:
        OnKey(QtEventSink::Long(params, 0));
        emit widget->keyPressed(key());
        break;
    case kKeyUp:
        emit widget->keyReleased(key());
        break;
    default:
        break;
    }
}

} // namespace plotvia::qt
