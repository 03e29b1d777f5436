// The widget as a Qt application meets it: shown in a window, worked with QTest's mouse and keys
// (on xcb the mouse moves through the X server), its picture compared with the chart's own.
#include "plotvia/qt/ChartWidget.h"
#include "plotvia/IKvToolTips.h"
#include "plotvia/OleAuto.h"
#include "plotvia/PlotviaPtr.h"
#include "plotvia/PlotviaWindowBackend.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

using plotvia::qt::ChartWidget;

namespace {

// Processes Qt's events until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

// An hour of one-second samples of a slow wave.
struct Samples {
    std::vector<double> times, values;
    Samples() {
        for (int s = 0; s <= 3600; ++s) {
            times.push_back(1772409600.0 + s);
            values.push_back(60.0 + 25.0 * std::sin(s / 500.0));
        }
    }
};

// The chart's picture as a host makes it: at ratio 1 its image(), at ratio r the PNG savePng
// writes at r x 96 dots per inch.
QImage OwnPicture(ChartWidget& widget) {
    qreal ratio = widget.devicePixelRatioF();
    if (ratio == 1) {
        plotvia::Image own = widget.chart().image();
        QImage picture(own.width, own.height, QImage::Format_RGB32);
        for (int y = 0; y < own.height; ++y)
            for (int x = 0; x < own.width; ++x)
                picture.setPixel(x, y, own.pixel(x, y) | 0xFF000000u);
        return picture;
    }
    static QTemporaryDir folder;
    QString path = folder.filePath("chart.png");
    widget.chart().savePng(path.toStdString(), qRound(ratio * 96));
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// The widget's pixels as the screen gets them (its paint event) against the chart's own picture.
// Where the widget ends inside a device pixel (561 pixels at 1.25 are 701.25 device pixels), the
// picture covers that last one and Qt's pixmap of the widget leaves it out.
bool ShowsChart(ChartWidget& widget) {
    QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage own = OwnPicture(widget);
    QSize overlap = shown.size().boundedTo(own.size());
    if ((own.size() - overlap).width() > 1 || (own.size() - overlap).height() > 1 ||
        shown.size() != overlap)
        return false;
    for (int y = 0; y < overlap.height(); ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(shown.constScanLine(y));
        auto* ownRow = reinterpret_cast<const std::uint32_t*>(own.constScanLine(y));
        for (int x = 0; x < overlap.width(); ++x)
            if ((row[x] & 0xFFFFFFu) != (ownRow[x] & 0xFFFFFFu))
                return false;
    }
    return true;
}

QSize DeviceSize(const QWidget& widget) {
    qreal ratio = widget.devicePixelRatioF();
    return QSize(static_cast<int>(std::ceil(widget.width() * ratio - 1e-6)),
                 static_cast<int>(std::ceil(widget.height() * ratio - 1e-6)));
}

// The box around the device pixels where two pictures of one size differ; empty when none do.
QRect Changed(const QImage& before, const QImage& after) {
    QRect box;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

class Widget : public ::testing::Test {
protected:
    void SetUp() override {
        widget = std::make_unique<ChartWidget>();
        widget->resize(480, 320);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        widget->chart().addTrend(samples.times, samples.values, {.name = "TI101", .unit = "degC"});
        ASSERT_TRUE(WaitFor([this] { return ShowsChart(*widget); }));
    }
    void TearDown() override { widget.reset(); }

    QPoint Center() const { return QPoint(widget->width() / 2, widget->height() / 2); }
    // A press and release, then the second press as Qt gives it to a widget, and its release.
    void DoubleClick(QPoint at) {
        QTest::mouseClick(widget.get(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(widget.get(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(widget.get(), Qt::LeftButton, {}, at);
    }
    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(widget.get(), Qt::LeftButton, {}, from);
        QTest::mouseMove(widget.get(), (from + to) / 2);
        QTest::mouseMove(widget.get(), to);
        QTest::mouseRelease(widget.get(), Qt::LeftButton, {}, to);
    }

    Samples samples;
    std::unique_ptr<ChartWidget> widget;
};

TEST_F(Widget, PaintsTheChartsOwnPictureWithItsData) {
    EXPECT_TRUE(ShowsChart(*widget));
    // Something besides the background and the frame: the trend and the texts.
    QImage shown = widget->picture();
    std::set<QRgb> colors;
    for (int y = 0; y < shown.height(); y += 2)
        for (int x = 0; x < shown.width(); x += 2)
            colors.insert(shown.pixel(x, y));
    EXPECT_GT(colors.size(), 8u);
}

// At the screen's pixel ratio (2, 1.5 and 1.25 in the runs with QT_SCALE_FACTOR): the chart is
// laid out in the widget's own pixels, as a chart of that size is at ratio 1, and drawn at the
// ratio, as savePng draws it at that resolution (ShowsChart): its texts, lines and margins keep
// the size of the rest of the interface and are sharp.
TEST_F(Widget, DrawsAtTheScreensPixelRatioWithTheLayoutOfRatioOne) {
    qreal ratio = widget->devicePixelRatioF();
    QImage shown = widget->picture();
    EXPECT_EQ(shown.devicePixelRatio(), ratio);
    EXPECT_EQ(shown.size(), DeviceSize(*widget));
    EXPECT_EQ(widget->chart().size(), std::make_pair(widget->width(), widget->height()));
    EXPECT_TRUE(ShowsChart(*widget));
    plotvia::Chart fresh(widget->width(), widget->height());
    fresh.addTrend(samples.times, samples.values, {.name = "TI101", .unit = "degC"});
    EXPECT_EQ(fresh.image().pixels, widget->chart().image().pixels);
}

// While a rubber band is dragged, the widget shows it from the press to the mouse, in the
// widget's coordinates at any pixel ratio; once it is let go the zoomed chart shows.
TEST_F(Widget, ARubberBandShowsWhereTheMouseDragsIt) {
    QImage before = widget->picture();
    qreal ratio = widget->devicePixelRatioF();
    QPoint from(150, 100), to(300, 220);
    QRect band;
    bool released = false;
    QElapsedTimer clock;
    clock.start();
    QTimer ticker;
    // The button goes up once the band showed, or after a while when it never does.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (PlotviaBackendCaptureWindow() == nullptr || released)
            return;
        band = Changed(before, widget->picture());
        if (band.isEmpty() && clock.elapsed() < 3000)
            return;
        released = true;
        QTest::mouseRelease(widget.get(), Qt::LeftButton, {}, to);
    });
    ticker.start(5);
    QTest::mousePress(widget.get(), Qt::LeftButton, {}, from);
    QTest::mouseMove(widget.get(), to);
    ASSERT_TRUE(WaitFor([&] { return widget->chart().zoomLevel() == 1; }));
    ASSERT_FALSE(band.isEmpty());
    QRectF expected(QPointF(from) * ratio, QPointF(to) * ratio);
    EXPECT_LE(std::abs(band.left() - expected.left()), 2 * ratio) << band.left();
    EXPECT_LE(std::abs(band.top() - expected.top()), 2 * ratio) << band.top();
    EXPECT_LE(std::abs(band.right() - expected.right()), 2 * ratio) << band.right();
    EXPECT_LE(std::abs(band.bottom() - expected.bottom()), 2 * ratio) << band.bottom();
    EXPECT_TRUE(WaitFor([this] { return ShowsChart(*widget); }));
}

TEST_F(Widget, DoubleClickAddsAScooterAndTellsWhere) {
    QSignalSpy clicked(widget.get(), &ChartWidget::doubleClicked);
    DoubleClick(Center());
    ASSERT_TRUE(WaitFor([this] { return widget->chart().scooters().size() == 1; }));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toPointF(), QPointF(Center()));
    // The scooter stands at the time under the click: the middle of the hour, to a pixel.
    auto [from, to] = widget->chart().timeRange();
    auto at = widget->chart().scooterTime(widget->chart().scooters().front());
    double share = std::chrono::duration<double>(at - from) / (to - from);
    EXPECT_GT(share, 0.3);
    EXPECT_LT(share, 0.7);
}

TEST_F(Widget, DragZoomsInAndUnzoomKeysGoBack) {
    QSignalSpy zoomed(widget.get(), &ChartWidget::zoomChanged);
    auto before = widget->chart().timeRange();
    Drag(QPoint(150, 100), QPoint(300, 220));
    ASSERT_TRUE(WaitFor([this] { return widget->chart().zoomLevel() == 1; }));
    ASSERT_EQ(zoomed.count(), 1);
    EXPECT_EQ(zoomed.at(0).at(0).toInt(), 1);
    auto after = widget->chart().timeRange();
    EXPECT_LT(after.second - after.first, before.second - before.first);
    EXPECT_TRUE(WaitFor([this] { return ShowsChart(*widget); }));

    // Not where the last press was: two presses there would be a double click.
    Drag(QPoint(170, 120), QPoint(320, 230));
    ASSERT_TRUE(WaitFor([this] { return widget->chart().zoomLevel() == 2; }));
    QTest::keyClick(widget.get(), Qt::Key_U);
    ASSERT_TRUE(WaitFor([this] { return widget->chart().zoomLevel() == 1; }));
    QTest::keyClick(widget.get(), Qt::Key_Home);
    ASSERT_TRUE(WaitFor([this] { return widget->chart().zoomLevel() == 0; }));
    EXPECT_EQ(widget->chart().timeRange(), before);
}

// Two charts in one layout: keys go to the chart they are typed into, whichever chart the window
// system made active last.
TEST(TwoWidgets, KeysReachTheChartTheyAreTypedInto) {
    Samples samples;
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* left = new ChartWidget;
    auto* right = new ChartWidget;
    layout->addWidget(left);
    layout->addWidget(right);
    window.resize(800, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (ChartWidget* w : {left, right}) {
        w->chart().addTrend(samples.times, samples.values, {.name = "TI101"});
        ASSERT_TRUE(w->chart().zoom(plotvia::Area{20, 80, 20, 80}));
    }
    QTest::keyClick(left, Qt::Key_U);
    ASSERT_TRUE(WaitFor([&] { return left->chart().zoomLevel() == 0; }));
    EXPECT_EQ(right->chart().zoomLevel(), 1);
    QTest::keyClick(right, Qt::Key_U);
    ASSERT_TRUE(WaitFor([&] { return right->chart().zoomLevel() == 0; }));
}

// A new size lays the chart out again: the widget then shows what a chart made at that size shows.
TEST_F(Widget, AResizeLaysTheChartOutAgain) {
    widget->resize(561, 359);
    ASSERT_TRUE(WaitFor([&] { return widget->picture().size() == DeviceSize(*widget); }));
    EXPECT_EQ(widget->chart().size(), std::make_pair(561, 359));
    ASSERT_TRUE(WaitFor([this] { return ShowsChart(*widget); }));
    plotvia::Chart fresh(561, 359);
    fresh.addTrend(samples.times, samples.values, {.name = "TI101", .unit = "degC"});
    EXPECT_EQ(fresh.image().pixels, widget->chart().image().pixels);
}

// The application's own timer keeps firing while the chart's drag loop runs (the chart holds the
// mouse capture): its ticks move the mouse and finally let go of the button, so the drag ends
// only if they come, and the scooter moves.
TEST_F(Widget, TheApplicationsTimerFiresDuringAScooterDrag) {
    DoubleClick(Center());
    ASSERT_TRUE(WaitFor([this] { return widget->chart().scooters().size() == 1; }));
    long handle = widget->chart().scooters().front();
    plotvia::Time placed = widget->chart().scooterTime(handle);
    QSignalSpy moved(widget.get(), &ChartWidget::scooterMoved);

    int ticksWhileDragging = 0;
    bool released = false;
    QPoint start = Center();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (released || PlotviaBackendCaptureWindow() == nullptr)
            return;
        ++ticksWhileDragging;
        if (ticksWhileDragging % 2 == 0 && ticksWhileDragging < 10)
            QTest::mouseMove(widget.get(), start + QPoint(8 * ticksWhileDragging, 0));
        if (ticksWhileDragging == 10) {
            QTest::mouseRelease(widget.get(), Qt::LeftButton, {}, start + QPoint(80, 0));
            released = true;
        }
    });
    ticker.start(5);
    QTest::mousePress(widget.get(), Qt::LeftButton, {}, start);
    ASSERT_TRUE(WaitFor([&] { return released && PlotviaBackendCaptureWindow() == nullptr; }));
    EXPECT_EQ(ticksWhileDragging, 10);
    EXPECT_GT(widget->chart().scooterTime(handle), placed);
    ASSERT_GE(moved.count(), 1);
    EXPECT_EQ(moved.last().at(0).toInt(), static_cast<int>(handle));
}

// A tool tip shows once the mouse rests on its spot and goes when the mouse leaves the widget,
// both on Qt's clock, in a tool-tip window of Qt's.
TEST_F(Widget, AToolTipAppearsAndGoesOnQtsClock) {
    PlotviaPtr<IKvToolTips> tips;
    ASSERT_EQ(widget->chart().control()->get_ToolTips(tips.Out()), S_OK);
    tips->SetXScale(0, 100);
    tips->SetYScale(0, 100);
    tips->put_HotSpotSize(200); // a square of 200 pixels around the middle of the plot
    BSTR text = SysAllocString(u"TI101 at its design point");
    ASSERT_EQ(tips->Add(50, 50, text), S_OK);
    SysFreeString(text);
    tips->Reset(); // the tips are made again from the entries

    // The tip's window: a tool-tip window of Qt's, big enough to hold the text.
    auto tipWindow = []() -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowType() == Qt::ToolTip && w->width() > 40)
                return w;
        return nullptr;
    };
    QElapsedTimer clock;
    clock.start();
    QTest::mouseMove(widget.get(), Center());
    QTest::mouseMove(widget.get(), Center() + QPoint(1, 0));
    ASSERT_TRUE(WaitFor([&] { return tipWindow() != nullptr; }));
    EXPECT_GE(clock.elapsed(), 100);                      // the mouse rested 100 ms first
    EXPECT_NE(QApplication::activeWindow(), tipWindow()); // the keyboard stays where it was
    // At ratio 2 the tip's text is drawn at the ratio, not its pixels enlarged: some device pixel
    // differs from another of its pixel's block of two by two.
    if (tipWindow()->devicePixelRatioF() == 2) {
        ASSERT_TRUE(WaitFor([&] {
            QImage tip = tipWindow()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y + 1 < tip.height(); y += 2)
                for (int x = 0; x + 1 < tip.width(); x += 2)
                    if (tip.pixel(x, y) != tip.pixel(x + 1, y) ||
                        tip.pixel(x, y) != tip.pixel(x, y + 1))
                        return true;
            return false;
        }));
    }

    // Away, off the widget: the tip goes after its leave checks, long before its idle time (10 s)
    // could end it.
    QTest::mouseMove(widget.get(), QPoint(-40, -40));
    clock.restart();
    ASSERT_TRUE(WaitFor([&] { return tipWindow() == nullptr; }, 8000));
    EXPECT_LT(clock.elapsed(), 8000);
}

// The widget goes while its chart is in the middle of a drag (a timer of the application closes
// it): the drag ends, and the chart is let go of after its loop, without harm.
TEST_F(Widget, GoingInTheMiddleOfADragIsSafe) {
    DoubleClick(Center());
    ASSERT_TRUE(WaitFor([this] { return widget->chart().scooters().size() == 1; }));
    QTest::mousePress(widget.get(), Qt::LeftButton, {}, Center());
    QTimer::singleShot(20, widget.get(),
                       [this] { QTest::mouseMove(widget.get(), Center() + QPoint(20, 0)); });
    bool gone = false;
    QTimer::singleShot(60, [&] {
        widget.reset();
        gone = true;
    });
    ASSERT_TRUE(WaitFor([&] { return gone; }));
    QTest::qWait(50); // the chart is let go of from the event loop
    // A new widget starts from a clean window system.
    widget = std::make_unique<ChartWidget>();
    widget->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
}

} // namespace
