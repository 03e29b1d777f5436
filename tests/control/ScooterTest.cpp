// Scooters on a chart with two trends, added, moved and removed with the simulated mouse and
// through IKvScooters; what their bubbles say and what the host hears.
#include "GoldenImage.h"
#include "TrendsFixture.h"

#include "DispatchDriver.h"
#include "render/KvPointTextPrimitive.h"

#include <cstdio>

namespace {

enum : DISPID {
    kScooterMoved = 4,
    kScooterContextMenu = 5,
    kMouseDown = 6,
    kMouseUp = 7,
    kDblClk = 8
};

struct Scooters : TrendsFixture {
    LONG HandleAt(int index) {
        LONG handle = -1;
        Manager().GetScooterHandle(index, handle);
        return handle;
    }
    // Minutes after the start of the chart at which a scooter stands.
    double MinutesOf(LONG handle) {
        FILETIME ft{};
        EXPECT_EQ(scooters->GetFileTime(handle, &ft), S_OK);
        const double unixSeconds = FileTimeToTicks(ft) / 1e7 - 11644473600.0;
        return (unixSeconds - kStart) / 60.0;
    }
};

std::u16string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// What the bubbles must say at a time: "flow" joins its samples with straight lines and holds the
// earlier value next to its sample without a value (minute 40), which itself shows "***";
// "level" holds each value until the next sample.
std::vector<std::u16string> ExpectedTexts(double minutes) {
    const double earlier = std::floor(minutes / 10) * 10;
    std::u16string flow;
    if (earlier == 40)
        flow = u"***";
    else if (earlier + 10 == 40)
        flow = Number(10 + earlier);
    else
        flow = Number(10 + minutes);
    const int step = static_cast<int>(std::floor(minutes / 20));
    return {flow, Number(step % 2 == 0 ? 20 : 60)};
}

TEST_F(Scooters, ChartWithTwoScootersMatchesItsReferencePicture) {
    DoubleClickAt(XOfTime(25 * 60), MidY());
    DoubleClickAt(XOfTime(115 * 60), MidY());
    ASSERT_EQ(Manager().GetCount(), 2);
    PixelSurface picture = Capture(window);
    GoldenResult r = CompareWithGolden(picture, "two-scooters");
    EXPECT_TRUE(r.passed) << r.message;
}

// Interpolated where the line is interpolated, held where it is stepped, "***" without a value.
TEST_F(Scooters, DoubleClickAddsAScooterShowingEveryTrendsValueThere) {
    for (double minutes : {25.0, 35.0, 45.0, 73.0, 118.0}) {
        SCOPED_TRACE(minutes);
        ASSERT_EQ(scooters->RemoveAll(), S_OK);
        DoubleClickAt(XOfTime(minutes * 60), MidY());
        ASSERT_EQ(Manager().GetCount(), 1);
        EXPECT_EQ(BubbleTexts(0), ExpectedTexts(MinutesOf(HandleAt(0))));
    }
}

// The host hears the press, the release, the double click, the new scooter and the last release,
// in that order and with their arguments.
TEST_F(Scooters, DoubleClickEventsArriveInOrder) {
    const int x = XOfTime(50 * 60), y = MidY();
    DoubleClickAt(x, y);
    ASSERT_EQ(Manager().GetCount(), 1);
    double percent = 0;
    ASSERT_EQ(scooters->GetLocation(HandleAt(0), &percent), S_OK);
    const std::vector<RecordedEvent> expected = {
        {kMouseDown, {1, double(x), double(y)}}, {kMouseUp, {1, double(x), double(y)}},
        {kDblClk, {1, double(x), double(y)}},    {kScooterMoved, {double(HandleAt(0)), percent}},
        {kMouseUp, {1, double(x), double(y)}},
    };
    EXPECT_EQ(events, expected);
    EXPECT_NEAR(percent, 50.0 / 120 * 100, 0.5);
}

TEST_F(Scooters, NoScooterNextToAnotherAndNoEleventh) {
    for (int i = 0; i < 10; ++i)
        DoubleClickAt(XOfTime((5 + i * 11) * 60), MidY());
    ASSERT_EQ(Manager().GetCount(), 10);
    DoubleClickAt(XOfTime(118 * 60), MidY());
    EXPECT_EQ(Manager().GetCount(), 10);
    LONG handle = -1;
    EXPECT_EQ(scooters->AddAtLocation(50, &handle), S_OK);
    EXPECT_EQ(handle, 0);

    ASSERT_EQ(scooters->RemoveAll(), S_OK);
    DoubleClickAt(XOfTime(60 * 60), MidY());
    DoubleClickAt(XOfTime(60 * 60) + 2, MidY()); // within 2 pixels: over the first one
    EXPECT_EQ(Manager().GetCount(), 1);
}

TEST_F(Scooters, DraggingMovesAScooterAndDraggingItOutRemovesIt) {
    DoubleClickAt(XOfTime(30 * 60), MidY());
    const LONG handle = HandleAt(0);
    events.clear();
    Drag(XOfTime(30 * 60), XOfTime(85 * 60), MidY());
    ASSERT_EQ(Manager().GetCount(), 1);
    EXPECT_NEAR(MinutesOf(handle), 85, 0.2);
    EXPECT_EQ(BubbleTexts(0), ExpectedTexts(MinutesOf(handle)));
    double percent = 0;
    ASSERT_EQ(scooters->GetLocation(handle, &percent), S_OK);
    EXPECT_EQ(EventsOf(kScooterMoved),
              (std::vector<RecordedEvent>{{kScooterMoved, {double(handle), percent}}}));
    EXPECT_TRUE(EventsOf(kMouseUp).empty()); // the drag took the release

    events.clear();
    Drag(XOfTime(85 * 60), PlotRect().right + 10, MidY());
    EXPECT_EQ(Manager().GetCount(), 0);
    EXPECT_EQ(Manager().FindLabel(handle), nullptr);
    const auto moved = EventsOf(kScooterMoved);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].args[0], -1);
}

// The ghost and the bubbles drawn during the drag are gone, and so is every trace of the drag.
TEST_F(Scooters, EscapeDuringADragLeavesThePictureAsItWas) {
    DoubleClickAt(XOfTime(30 * 60), MidY());
    const LONG handle = HandleAt(0);
    const double before = MinutesOf(handle);
    const PixelSurface picture = Capture(window);
    events.clear();
    Drag(XOfTime(30 * 60), XOfTime(70 * 60), MidY(), true);
    EXPECT_EQ(MinutesOf(handle), before);
    EXPECT_TRUE(EventsOf(kScooterMoved).empty());
    const PixelSurface after = Capture(window);
    int differing = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            differing += picture.Pixel(x, y) != after.Pixel(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(Scooters, WithSnapToDataADraggedScooterLandingOnAnotherIsRemoved) {
    ASSERT_EQ(scooters->put_SnapToData(VARIANT_TRUE), S_OK);
    DoubleClickAt(XOfTime(29 * 60), MidY()); // snaps to the sample at 30 minutes
    DoubleClickAt(XOfTime(62 * 60), MidY()); // to the one at 60
    ASSERT_EQ(Manager().GetCount(), 2);
    // On the samples, up to the width of one logical unit (1.44 seconds).
    EXPECT_NEAR(MinutesOf(HandleAt(0)), 30, 0.025);
    EXPECT_NEAR(MinutesOf(HandleAt(1)), 60, 0.025);
    const LONG first = HandleAt(0);
    Drag(XOfTime(60 * 60), XOfTime(31 * 60), MidY()); // snaps onto the first one
    EXPECT_EQ(Manager().GetCount(), 1);
    EXPECT_EQ(HandleAt(0), first);
}

// A scooter near the right edge puts its bubbles left of its line.
TEST_F(Scooters, BubblesKeepInsideThePlot) {
    DoubleClickAt(XOfTime(60 * 60), MidY());
    DoubleClickAt(XOfTime(119 * 60), MidY());
    const RECT plot = PlotRect();
    const PixelSurface picture = Capture(window);
    // The black outline of the upper bubble (a quarter down the plot) beside each line.
    const int quarter = plot.top + (plot.bottom - plot.top) / 4;
    auto outlineBetween = [&](int from, int to) {
        for (int y = quarter - 10; y <= quarter + 10; ++y)
            for (int x = from; x < to; ++x)
                if (picture.Pixel(x, y) == 0)
                    return true;
        return false;
    };
    const int middle = XOfTime(60 * 60), last = XOfTime(119 * 60);
    EXPECT_TRUE(outlineBetween(middle + 3, middle + 60));
    EXPECT_FALSE(outlineBetween(middle - 60, middle - 2));
    EXPECT_TRUE(outlineBetween(last - 60, last - 2));
    EXPECT_FALSE(outlineBetween(last + 3, plot.right));
}

// Two scooters close together: the later one's label moves clear of the earlier one's.
TEST_F(Scooters, LabelsOfNeighboursDoNotOverlap) {
    DoubleClickAt(XOfTime(60 * 60), MidY());
    DoubleClickAt(XOfTime(62 * 60), MidY());
    Capture(window); // paints: the labels find their places
    const RECT a = ScooterAt(0)->labelBox, b = ScooterAt(1)->labelBox;
    EXPECT_GE(b.left, a.right + KvPointTextPrimitive::kNeighbourGap);
}

TEST_F(Scooters, HostLabelsStayThroughRefreshes) {
    DoubleClickAt(XOfTime(60 * 60), MidY());
    DoubleClickAt(XOfTime(90 * 60), MidY());
    BSTR label = SysAllocString(u"Start of batch");
    ASSERT_EQ(scooters->SetScooterLabel(HandleAt(0), label), S_OK);
    SysFreeString(label);
    EXPECT_EQ(Manager().FindLabel(HandleAt(0))->GetText(), u"Start of batch");
    chart->InvalidateChart();
    EXPECT_EQ(ScooterAt(0)->label, u"Start of batch");
    EXPECT_EQ(ScooterAt(1)->label.find(u"2026-03-02 01:29"), 0u); // labelled before: kept
    EXPECT_EQ(scooters->SetScooterLabel(12345, nullptr), E_HANDLE);
}

TEST_F(Scooters, ContextMenuOverAScooterTellsTheHost) {
    DoubleClickAt(XOfTime(60 * 60), MidY());
    In().MoveToClient(window, XOfTime(60 * 60) + 1, MidY());
    In().Click(InputDriver::Right);
    PlotviaPumpMessages();
    const auto menus = EventsOf(kScooterContextMenu);
    ASSERT_EQ(menus.size(), 1u);
    POINT screen{XOfTime(60 * 60) + 1, MidY()};
    ClientToScreen(window, &screen);
    EXPECT_EQ(menus[0].args,
              (std::vector<double>{double(HandleAt(0)), double(screen.x), double(screen.y)}));
}

// ---- IKvScooters ----------------------------------------------------------------------------

TEST_F(Scooters, PositionsByPercentTimeAndWindowX) {
    LONG handle = 0;
    double percent = 0;
    struct Case {
        double position;
        int x;
    } cases[] = {{50, 2500}, {150, 5000}, {-3, 0}, {12.5, 625}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ASSERT_EQ(scooters->RemoveAll(), S_OK);
        ASSERT_EQ(scooters->AddAtLocation(c.position, &handle), S_OK);
        EXPECT_EQ(Manager().FindScooter(handle)->GetPosition(), c.x);
    }
    DispatchDriver byName(PlotviaPtr<IDispatch>::Query(scooters.Get()).Get());
    VARIANT added{};
    ASSERT_EQ(scooters->RemoveAll(), S_OK);
    ASSERT_EQ(byName.Call(u"AddAtLocation", {}, &added), S_OK); // the default: the middle
    EXPECT_EQ(Manager().FindScooter(added.lVal)->GetPosition(), 2500);

    ASSERT_EQ(scooters->SetLocation(added.lVal, 200), S_OK); // not clamped
    EXPECT_EQ(Manager().FindScooter(added.lVal)->GetPosition(), 10000);
    ASSERT_EQ(scooters->GetLocation(added.lVal, &percent), S_OK);
    EXPECT_EQ(percent, 200);

    ASSERT_EQ(scooters->SetTime(added.lVal, Date(30 * 60)), S_OK);
    EXPECT_EQ(Manager().FindScooter(added.lVal)->GetPosition(), 1250);
    EXPECT_NEAR(MinutesOf(added.lVal), 30, 1e-3);
    DATE date = 0;
    ASSERT_EQ(scooters->GetTime(added.lVal, &date), S_OK);
    EXPECT_NEAR(date, Date(30 * 60), 1e-6);
    EXPECT_EQ(BubbleTexts(0), ExpectedTexts(30));         // moved by the host: texts follow
    ASSERT_EQ(scooters->Add(Date(-3600), &handle), S_OK); // before the start: left edge
    EXPECT_EQ(Manager().FindScooter(handle)->GetPosition(), 0);

    const RECT plot = PlotRect();
    ASSERT_EQ(scooters->AddAtWindowLocation(plot.right, &handle), S_OK);
    EXPECT_EQ(Manager().FindScooter(handle)->GetPosition(), 5000);
    ASSERT_EQ(scooters->AddAtWindowLocation(-500, &handle), S_OK); // held to the plot
    EXPECT_EQ(Manager().FindScooter(handle)->GetPosition(), 0);
}

TEST_F(Scooters, HandlesAndErrors) {
    LONG a = 0, b = 0, handle = 0, count = 0;
    ASSERT_EQ(scooters->AddAtLocation(20, &a), S_OK);
    ASSERT_EQ(scooters->AddAtLocation(70, &b), S_OK);
    EXPECT_NE(a, b);
    EXPECT_GT(a, 0);
    ASSERT_EQ(scooters->GetHandle(1, &handle), S_OK);
    EXPECT_EQ(handle, b);
    EXPECT_EQ(scooters->GetHandle(2, &handle), E_INVALIDARG);
    EXPECT_EQ(handle, -1);
    double percent = 0;
    EXPECT_EQ(scooters->GetLocation(777, &percent), E_HANDLE);
    EXPECT_EQ(scooters->RemoveByHandle(777), S_OK);
    ASSERT_EQ(scooters->get_Count(&count), S_OK);
    EXPECT_EQ(count, 2);
    FILETIME ft{};
    EXPECT_EQ(scooters->AddAtFileTime(ft, &handle), E_NOTIMPL);

    // Without the chart: what needs it fails, the rest works.
    ASSERT_EQ(control->put_AllowScooters(VARIANT_FALSE), S_OK);
    PlotviaPtr<IKvScooters> none;
    EXPECT_EQ(control->get_Scooters(none.Out()), E_FAIL);
    EXPECT_FALSE(none);
    EXPECT_EQ(scooters->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0); // detaching removed them
    EXPECT_EQ(scooters->AddAtLocation(50, &handle), E_FAIL);
    EXPECT_EQ(scooters->Add(Date(0), &handle), E_FAIL);
    EXPECT_EQ(scooters->GetLocation(a, &percent), E_FAIL);
    EXPECT_EQ(scooters->SetTime(a, Date(0)), E_FAIL);
    EXPECT_EQ(scooters->GetHandle(0, &handle), E_INVALIDARG);
    EXPECT_EQ(scooters->RemoveAll(), S_OK);
    EXPECT_EQ(scooters->RemoveByHandle(a), S_OK);
    EXPECT_EQ(scooters->put_SnapToData(VARIANT_TRUE), S_OK);
    DoubleClickAt(XOfTime(60 * 60), MidY());
    EXPECT_EQ(Manager().GetCount(), 0); // no manager in the plot

    ASSERT_EQ(control->put_AllowScooters(VARIANT_TRUE), S_OK);
    ASSERT_EQ(control->get_Scooters(none.Out()), S_OK);
    EXPECT_EQ(none.Get(), scooters.Get());
    DoubleClickAt(XOfTime(60 * 60), MidY());
    EXPECT_EQ(Manager().GetCount(), 1);
}

} // namespace
