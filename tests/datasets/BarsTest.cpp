// The chart's bar collection as a host reaches it: adding at positions, removing, batching with
// IsUpdating, the value scale and autoscale, the same through IDispatch by name, and the bars as
// they appear on a custom chart.
#include "tests/control/ChartFixture.h"

#include "DispatchDriver.h"
#include "datasets/KvBar.h"
#include "datasets/KvBars.h"
#include "plotvia/PlotviaPtr.h"

#include <vector>

namespace {

// Each test starts on a newly created chart and reaches it two ways: through the host's
// interfaces, control and bars, and through the fixture's chart pointer for the drawing state
// those interfaces don't expose.
struct BarsTest : ChartFixture {
    void SetUp() override {
        ChartFixture::SetUp();
        CreateChart();
        control = PlotviaPtr<IKvPlotvia>::Query(unknown);
        ASSERT_EQ(control->get_Bars(bars.Out()), S_OK);
    }
    void TearDown() override {
        // The interface pointers are let go before the base teardown, so the test holds no
        // references of its own while the fixture takes the chart down.
        bars = {};
        control = {};
        ChartFixture::TearDown();
    }
    // Appends bars with these values.
    void AddBars(std::vector<double> values) {
        // Each value goes in after its bar has joined the collection, so one bar means two
        // changes. A failed assertion leaves only this helper; the calling test carries on.
        for (double v : values) {
            PlotviaPtr<IKvChartBar> bar;
            ASSERT_EQ(bars->Add(-1, bar.Out()), S_OK);
            ASSERT_EQ(bar->put_Value(v), S_OK);
        }
    }
    // Reads back through Item, whose positions run from 1 to the count, so comparing the result
    // checks order as well as content.
    std::vector<double> Values() {
        LONG n = 0;
        bars->get_Count(&n);
        std::vector<double> values;
        for (LONG i = 1; i <= n; ++i) {
            PlotviaPtr<IKvChartBar> bar;
            EXPECT_EQ(bars->Item(i, bar.Out()), S_OK);
            double v = 0;
            bar->get_Value(&v);
            values.push_back(v);
        }
        return values;
    }
    KvBarsDrawObj& Plot() { return chart->GetBars()->GetPlot(); }

    PlotviaPtr<IKvPlotvia> control;
    PlotviaPtr<IKvChartBars> bars;
};

TEST_F(BarsTest, ANewBarIsGreyOutlinedInBlackAtZero) {
    PlotviaPtr<IKvChartBar> bar;
    ASSERT_EQ(bars->Add(-1, bar.Out()), S_OK);
    OLE_COLOR fill = 0, line = 0;
    // Starts at 1 so that reading 0 proves the getter wrote it.
    double value = 1;
    BSTR label = nullptr;
    EXPECT_EQ(bar->get_FillColor(&fill), S_OK);
    EXPECT_EQ(bar->get_LineColor(&line), S_OK);
    EXPECT_EQ(bar->get_Value(&value), S_OK);
    EXPECT_EQ(bar->get_Label(&label), S_OK);
    // The top byte 0x02 marks a palette-relative RGB colour. The getter reports it even for a
    // colour stored without it: 0x00336699 below reads back as 0x02336699.
    EXPECT_EQ(fill, 0x2808080u);
    EXPECT_EQ(line, 0x2000000u);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(BstrToU16(label), u"");
    SysFreeString(label);
    ASSERT_EQ(bar->put_FillColor(0x00336699), S_OK);
    bar->get_FillColor(&fill);
    EXPECT_EQ(fill, 0x2336699u);
}

// Where Add puts the new bar (value 99) in a collection of three (1, 2, 3).
TEST_F(BarsTest, AddAppendsOrInsertsAtTheIndex) {
    struct Case {
        // Indexes 2 and 3 insert before the bar at that one-based position, so 2 gives 1, 99, 2,
        // 3. Index 1 appends instead of inserting at the front, as do 0, -1 and positions past the
        // end.
        LONG index;
        std::vector<double> values;
    } cases[] = {
        {-1, {1, 2, 3, 99}}, // the default
        {0, {1, 2, 3, 99}},  {1, {1, 2, 3, 99}}, {2, {1, 99, 2, 3}},
        {3, {1, 2, 99, 3}},  {4, {1, 2, 3, 99}}, {9, {1, 2, 3, 99}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(bars->RemoveAll(), S_OK);
        AddBars({1, 2, 3});
        PlotviaPtr<IKvChartBar> bar;
        ASSERT_EQ(bars->Add(c.index, bar.Out()), S_OK);
        // Setting the value through the returned pointer also shows that Add handed back the very
        // bar it placed.
        bar->put_Value(99);
        EXPECT_EQ(Values(), c.values) << "Add " << c.index;
    }
}

TEST_F(BarsTest, PositionsOutsideTheCollectionFailAndChangeNothing) {
    AddBars({1, 2, 3});
    // -1 means append to Add, but Item and Remove have no such default and refuse it like 0 and 4.
    for (LONG index : {0L, 4L, -1L}) {
        PlotviaPtr<IKvChartBar> bar;
        EXPECT_EQ(bars->Item(index, bar.Out()), E_FAIL) << index;
        EXPECT_FALSE(bar);
        EXPECT_EQ(bars->Remove(index), E_FAIL) << index;
    }
    EXPECT_EQ(Values(), (std::vector<double>{1, 2, 3}));
    ASSERT_EQ(bars->Remove(2), S_OK);
    EXPECT_EQ(Values(), (std::vector<double>{1, 3}));
    // The plot keeps one rectangle for each bar, so a removal has to reach the drawing too.
    EXPECT_EQ(Plot().GetRectangles().size(), 2u);
}

// With updating off nothing is rebuilt; switching it on rebuilds once, with everything.
TEST_F(BarsTest, UpdatingOffBatchesChangesIntoOneRebuild) {
    ASSERT_EQ(bars->put_IsUpdating(VARIANT_FALSE), S_OK);
    AddBars({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // Starts as VARIANT_TRUE, so the check below fails if the getter writes nothing.
    VARIANT_BOOL updating = -1;
    bars->get_IsUpdating(&updating);
    EXPECT_EQ(updating, VARIANT_FALSE);
    EXPECT_TRUE(Plot().GetRectangles().empty());
    // 5 is neither VARIANT_TRUE nor VARIANT_FALSE, yet it switches updating on.
    ASSERT_EQ(bars->put_IsUpdating(5), S_OK);
    EXPECT_EQ(Plot().GetRectangles().size(), 10u);
    double max = 0;
    ASSERT_EQ(bars->GetMax(&max), S_OK);
    EXPECT_EQ(max, 10.0);
}

// The autoscaled range holds the bars: all at 7 over 5 divisions gives 0 to 10, not 0 to 5.
TEST_F(BarsTest, AutoscaleHoldsEveryBar) {
    PlotviaPtr<IKvTrendGrid> grid;
    ASSERT_EQ(control->get_Grid(grid.Out()), S_OK);
    // The expected ranges depend on this count: over 5 divisions the cases come out at 2, 0.2, 10
    // and 1 per division. For -5 to 20 that is 5 times 10, from -10 to 40.
    ASSERT_EQ(grid->put_DivisionsY(5), S_OK);
    struct Case {
        std::vector<double> values;
        double low, high;
    } cases[] = {{{7, 7, 7}, 0, 10}, {{0.5, 0.5}, 0, 1}, {{-5, 20}, -10, 40}, {{0, 0}, 0, 5}};
    for (const Case& c : cases) {
        ASSERT_EQ(bars->RemoveAll(), S_OK);
        AddBars(c.values);
        chart->GetBars()->Autoscale();
        PlotviaPtr<IKvChartScale> scale;
        ASSERT_EQ(bars->get_ValueScale(scale.Out()), S_OK);
        VARIANT start{}, stop{};
        scale->get_Start(&start);
        scale->get_Stop(&stop);
        // dblVal is read without conversion, so the scale has to return its ends as doubles.
        EXPECT_EQ(start.dblVal, c.low) << c.values[0];
        EXPECT_EQ(stop.dblVal, c.high) << c.values[0];
        // The plot keeps its own bottom and top values, which must follow the scale or the bars
        // would be drawn against a different range.
        EXPECT_EQ(Plot().GetBottomValue(), c.low);
        EXPECT_EQ(Plot().GetTopValue(), c.high);
    }
}

// A host that keeps a bar after it left the collection still talks to it safely.
TEST_F(BarsTest, ABarTheHostKeepsOutlivesItsRemoval) {
    AddBars({1, 2});
    PlotviaPtr<IKvChartBar> kept;
    // This reference is taken before RemoveAll and keeps the bar alive once the collection has
    // dropped it.
    ASSERT_EQ(bars->Item(1, kept.Out()), S_OK);
    ASSERT_EQ(bars->RemoveAll(), S_OK);
    EXPECT_EQ(kept->put_Value(5), S_OK);
    double v = 0;
    EXPECT_EQ(kept->get_Value(&v), S_OK);
    EXPECT_EQ(v, 5.0);
    LONG count = -1;
    bars->get_Count(&count);
    EXPECT_EQ(count, 0);
}

TEST_F(BarsTest, TheCollectionNamesItsChart) {
    PlotviaPtr<IDispatch> parent;
    ASSERT_EQ(bars->get_Parent(parent.Out()), S_OK);
    // The pointers are compared without a QueryInterface for IUnknown, so the parent must be the
    // same pointer the host holds.
    EXPECT_EQ(static_cast<IUnknown*>(parent.Get()), unknown);
    auto errors = PlotviaPtr<ISupportErrorInfo>::Query(bars.Get());
    ASSERT_TRUE(errors);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IKvPlotvia), S_OK);
    // The collection reports error info for the control's interface and not for its own.
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IKvChartBars), S_FALSE);
}

// Bars on a custom chart, set up purely by name: four bars of 1 to 4 on a scale of 0 to 5, in
// four colours. Each bar is its colour just below its value and not just above it, and the value
// axis shows the bars' scale.
TEST_F(BarsTest, ByNameBarsStandOnACustomChart) {
    auto late = PlotviaPtr<IDispatch>::Query(unknown);
    DispatchDriver byName(late.Get());
    ASSERT_EQ(byName.Put(u"PlotType", DispatchDriver::Integer(3)), S_OK);
    IDispatch* barsObject = nullptr;
    ASSERT_EQ(byName.GetObject(u"Bars", &barsObject), S_OK);
    DispatchDriver barsByName(barsObject);
    // The driver is still used after this release, so it relies on holding its own reference. The
    // bar and scale objects below follow the same pattern.
    barsObject->Release();
    const COLORREF colours[] = {RGB(200, 40, 40), RGB(40, 160, 40), RGB(40, 40, 200),
                                RGB(220, 160, 0)};
    for (int i = 0; i < 4; ++i) {
        IDispatch* barObject = nullptr;
        // With no index given, Add appends, so bar i stands at position i counted from the left.
        ASSERT_EQ(barsByName.GetObject(u"Add", &barObject), S_OK);
        DispatchDriver bar(barObject);
        barObject->Release();
        ASSERT_EQ(bar.Put(u"Value", DispatchDriver::Number(i + 1)), S_OK);
        ASSERT_EQ(bar.Put(u"FillColor", DispatchDriver::Integer(static_cast<LONG>(colours[i]))),
                  S_OK);
    }
    IDispatch* scaleObject = nullptr;
    ASSERT_EQ(barsByName.GetObject(u"ValueScale", &scaleObject), S_OK);
    DispatchDriver scale(scaleObject);
    scaleObject->Release();
    // A fixed range of 0 to 5 makes one value unit 1000 of the 5000 plot units used in the pixel
    // sums below.
    ASSERT_EQ(scale.Call(u"SetRange", {DispatchDriver::Number(0), DispatchDriver::Number(5)}),
              S_OK);
    VARIANT count{};
    ASSERT_EQ(barsByName.Get(u"Count", &count), S_OK);
    EXPECT_EQ(count.lVal, 4);
    VARIANT max{};
    ASSERT_EQ(barsByName.Call(u"GetMax", {}, &max), S_OK);
    EXPECT_EQ(max.dblVal, 4.0);
    // Lets queued messages, paints among them, run before the window is captured.
    PlotviaPumpMessages();

    const PixelSurface picture = Capture(PlotviaGetControlWindow(unknown));
    RECT plot{};
    chart->GetPlotArea()->GetWindowRect(plot);
    // One less than the size, so that plot unit 5000 lands on the last pixel inside the area and
    // not one beyond it.
    const double w = plot.right - plot.left - 1, h = plot.bottom - plot.top - 1;
    // Maps a bar number and a value to a pixel. Four bars share 5000 units, 1250 each, and 0.5
    // picks the middle; y counts down from the top. Bar 1 at value 1.8 is x 1875 and y 3200, or
    // 64% of the way down.
    auto at = [&](double bar, double value) {
        const int x = plot.left + static_cast<int>((bar + 0.5) * 1250 * w / 5000);
        const int y = plot.top + static_cast<int>((5000 - value * 1000) * h / 5000);
        return picture.Pixel(x, y);
    };
    for (int i = 0; i < 4; ++i) {
        // Bar i has the value i + 1, so the probes sit 0.2 below and above its top, 4% of the plot
        // height, which keeps them off the outline. The highest, 4.2, is still inside the scale.
        EXPECT_EQ(at(i, i + 0.8), Rgb(colours[i])) << "bar " << i;
        EXPECT_NE(at(i, i + 1.2), Rgb(colours[i])) << "bar " << i;
    }
    const std::vector<std::u16string> labels = chart->GetValueAxis().GetAxisLabels(0);
    // Stops here when there are no labels, because front and back on an empty vector are
    // undefined.
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), u"0");
    EXPECT_EQ(labels.back(), u"5");
}

} // namespace
