// The chart as a host reaches it: its interfaces, its members by name through IDispatch, its
// event connection point, and the same picture whether it is driven early or late bound.
#include "ChartFixture.h"
#include "DispatchDriver.h"
#include "TrendByName.h"

#include "platform/ole/CDispatchEventSink.h"
#include "platform/ole/ISupportErrorInfo.h"
#include "plotvia/PlotviaPtr.h"

#include <cmath>
#include <vector>

namespace {

struct Automation : ChartFixture {
    void SetUp() override {
        ChartFixture::SetUp();
        CreateChart();
        ASSERT_EQ(PlvQueryInterface(unknown, &dispatch), S_OK);
    }
    void TearDown() override {
        if (dispatch)
            dispatch->Release();
        ChartFixture::TearDown();
    }
    IDispatch* dispatch = nullptr;
};

VARIANT Int(LONG v) {
    return DispatchDriver::Integer(v);
}

// A variant's value as a double, for comparing results of any numeric type.
double AsNumber(const VARIANT& v) {
    VARIANT d{};
    EXPECT_EQ(VariantChangeType(&d, &v, 0, VT_R8), S_OK);
    return d.dblVal;
}

} // namespace

TEST_F(Automation, ControlAnswersItsInterfacesWithOneIdentity) {
    PlotviaPtr<IKvPlotvia> early = PlotviaPtr<IKvPlotvia>::Query(unknown);
    ASSERT_TRUE(early);
    EXPECT_EQ(static_cast<IDispatch*>(early.Get()), dispatch);
    auto identity = PlotviaPtr<IUnknown>::Query(dispatch);
    EXPECT_EQ(identity.Get(), unknown);
    auto errors = PlotviaPtr<ISupportErrorInfo>::Query(unknown);
    ASSERT_TRUE(errors);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IKvPlotvia), S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IKvTrends), S_FALSE);

    UINT count = 0;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ITypeInfo* info = nullptr;
    EXPECT_EQ(dispatch->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
    ASSERT_EQ(dispatch->GetTypeInfo(0, 0, &info), S_OK);
    BSTR name = nullptr;
    EXPECT_EQ(info->GetDocumentation(11, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(BstrToU16(name), u"Trends");
    SysFreeString(name);
    info->Release();
}

// Each property set by name reads back as set (booleans as -1/0, values out of range as given).
TEST_F(Automation, PropertiesRoundTripByName) {
    DispatchDriver chart(dispatch);
    struct Case {
        const char16_t* name;
        VARIANT value;
        double expected;
    } cases[] = {
        {u"BackColor", Int(0x00336699), 0x00336699},
        {u"BorderStyle", Int(1), 1},
        {u"PlotType", Int(3), 3},
        {u"Orientation", Int(5), 5},
        {u"Orientation", Int(1), 1},
        {u"AllowSelection", Int(7), -1},
        {u"AllowScooters", DispatchDriver::Boolean(false), 0},
        {u"ShowScales", DispatchDriver::Boolean(false), 0},
        {u"PlotType", Int(0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        ASSERT_EQ(chart.Put(c.name, c.value), S_OK);
        VARIANT got{};
        ASSERT_EQ(chart.Get(c.name, &got), S_OK);
        EXPECT_EQ(AsNumber(got), c.expected);
    }
    IDispatch* grid = nullptr;
    ASSERT_EQ(chart.GetObject(u"Grid", &grid), S_OK);
    grid->Release();
}

TEST_F(Automation, WrongArgumentsGiveTheDispatchErrors) {
    DispatchDriver chart(dispatch);
    LPOLESTR unknownName[] = {const_cast<LPOLESTR>(u"NoSuchMember")};
    DISPID id = 0;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, unknownName, 1, 0, &id), DISP_E_UNKNOWNNAME);

    BSTR text = SysAllocString(u"wide");
    EXPECT_EQ(chart.Put(u"PlotType", DispatchDriver::Text(text)), DISP_E_TYPEMISMATCH);
    SysFreeString(text);
    EXPECT_EQ(chart.Call(u"SetMargins", {Int(1), Int(2)}), DISP_E_PARAMNOTOPTIONAL);
    EXPECT_EQ(chart.Call(u"SetMargins", {Int(1), Int(2), Int(3), Int(4), Int(5)}),
              DISP_E_BADPARAMCOUNT);

    // The third argument (Top) fails: its index in the reversed argument array is 1.
    VARIANT args[4] = {Int(4), DispatchDriver::Number(1e30), Int(2), Int(1)};
    DISPPARAMS params{args, nullptr, 4, 0};
    UINT argErr = 99;
    EXPECT_EQ(
        dispatch->Invoke(21, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, &argErr),
        DISP_E_OVERFLOW);
    EXPECT_EQ(argErr, 1u);
    VARIANT ignored{};
    EXPECT_EQ(chart.Call(u"AboutBox", {}, &ignored), E_NOTIMPL);
}

TEST_F(Automation, MarginsByNameAndOutParameters) {
    DispatchDriver chart(dispatch);
    ASSERT_EQ(chart.Call(u"SetMargins", {Int(10), Int(20), Int(30), Int(40)}), S_OK);
    VARIANT out[4] = {};
    LONG values[4] = {};
    VARIANT refs[4];
    for (int k = 0; k < 4; ++k) {
        refs[k].vt = VT_BYREF | VT_VARIANT;
        refs[k].pvarVal = &out[k];
    }
    ASSERT_EQ(chart.Call(u"GetMargins", {refs[0], refs[1], refs[2], refs[3]}), S_OK);
    for (int k = 0; k < 4; ++k)
        values[k] = static_cast<LONG>(AsNumber(out[k]));
    EXPECT_EQ(values[0], 10);
    EXPECT_EQ(values[1], 20);
    EXPECT_EQ(values[2], 30);
    EXPECT_EQ(values[3], 40);
}

// A script holds the system colour 0x80000005 (window background) as a negative integer.
TEST_F(Automation, ColourMembersTakeSystemColoursAsNegativeIntegers) {
    DispatchDriver chart(dispatch);
    const LONG windowColour = static_cast<LONG>(0x80000005u);
    ASSERT_EQ(chart.Put(u"BackColor", Int(windowColour)), S_OK);
    VARIANT got{};
    ASSERT_EQ(chart.Get(u"BackColor", &got), S_OK);
    EXPECT_EQ(got.vt, VT_UI4);
    EXPECT_EQ(got.ulVal, 0x80000005u);

    IDispatch* trends = nullptr;
    ASSERT_EQ(chart.GetObject(u"Trends", &trends), S_OK);
    DispatchDriver trendsByName(trends);
    trends->Release();
    IDispatch* trendObject = nullptr;
    ASSERT_EQ(trendsByName.GetObject(u"Add", &trendObject), S_OK);
    DispatchDriver trend(trendObject);
    trendObject->Release();
    EXPECT_EQ(trend.Put(u"ForeColor", DispatchDriver::Number(-2147483643.0)), S_OK);
    IDispatch* markersObject = nullptr;
    ASSERT_EQ(trend.GetObject(u"Markers", &markersObject), S_OK);
    DispatchDriver markers(markersObject);
    markersObject->Release();
    EXPECT_EQ(markers.Put(u"Color", Int(windowColour)), S_OK);
    EXPECT_EQ(markers.Put(u"Color", DispatchDriver::Number(-3e9)), DISP_E_OVERFLOW);
}

// A trend and its collection name the chart while attached, and nothing once removed.
TEST_F(Automation, TrendAndCollectionAnswerTheirChart) {
    PlotviaPtr<IKvPlotvia> early = PlotviaPtr<IKvPlotvia>::Query(unknown);
    PlotviaPtr<IKvTrends> trends;
    ASSERT_EQ(early->get_Trends(trends.Out()), S_OK);
    PlotviaPtr<IKvTrend> trend;
    ASSERT_EQ(trends->Add(7, trend.Out()), S_OK);
    PlotviaPtr<IDispatch> parent, chart;
    ASSERT_EQ(trends->get_Parent(parent.Out()), S_OK);
    ASSERT_EQ(trend->get_Chart(chart.Out()), S_OK);
    EXPECT_EQ(parent.Get(), dispatch);
    EXPECT_EQ(chart.Get(), dispatch);
    ASSERT_EQ(trends->RemoveByHandle(7), S_OK);
    EXPECT_EQ(trend->get_Chart(chart.Out()), E_NOINTERFACE);
}

TEST_F(Automation, ZoomLevelReportsTheSelectionModeWhenAskedWithMinus9999) {
    PlotviaPtr<IKvPlotvia> early = PlotviaPtr<IKvPlotvia>::Query(unknown);
    LONG level = 5;
    ASSERT_EQ(early->get_ZoomLevel(&level), S_OK);
    EXPECT_EQ(level, 0);
    level = -9999;
    ASSERT_EQ(early->get_ZoomLevel(&level), S_OK);
    EXPECT_EQ(level, 0); // no rubber band was drawn with Ctrl
}

TEST_F(Automation, EventSinksConnectThroughTheEventConnectionPoint) {
    auto container = PlotviaPtr<IConnectionPointContainer>::Query(unknown);
    ASSERT_TRUE(container);
    PlotviaPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(IID_IKvPlotviaEvents, point.Out()), S_OK);
    std::vector<DISPID> fired;
    auto* sink = new CDispatchEventSink(IID_IKvPlotviaEvents, [&](DISPID id, DISPPARAMS*) {
        fired.push_back(id);
        return S_OK;
    });
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink, &cookie), S_OK);
    VARIANT level = Int(2);
    chart->FireEvent(3, &level, 1); // ZoomChanged
    EXPECT_EQ(fired, std::vector<DISPID>{3});
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    sink->Release();
}

// The same trend set up through IKvPlotvia and by member names paints the same picture.
TEST_F(ChartFixture, LateBoundChartPaintsTheEarlyBoundPicture) {
    std::vector<double> times, values;
    for (int minute = 0; minute <= 600; ++minute) {
        times.push_back(1772409600.0 + minute * 60.0);
        values.push_back(minute % 97 == 0 ? NAN : 20.0 + 5.0 * std::sin(minute / 40.0));
    }
    const DATE from = PlotviaDateFromUnixSeconds(times.front());
    const DATE to = PlotviaDateFromUnixSeconds(times.back());
    PlotviaPtr<IKvSampleSource> samples(
        PlotviaCreateSampleSource(times.data(), values.data(), times.size()));
    ASSERT_TRUE(samples);

    CreateChart();
    {
        auto early = PlotviaPtr<IKvPlotvia>::Query(unknown);
        PlotviaPtr<IKvChartTimeScale> time, trendTime;
        PlotviaPtr<IKvTrends> trends;
        PlotviaPtr<IKvTrend> trend;
        PlotviaPtr<IKvTrendMarkers> markers;
        ASSERT_EQ(early->get_TimeScale(time.Out()), S_OK);
        ASSERT_EQ(time->SetTimeRange(from, to), S_OK);
        ASSERT_EQ(early->get_Trends(trends.Out()), S_OK);
        ASSERT_EQ(trends->Add(0, trend.Out()), S_OK);
        ASSERT_EQ(trend->put_ForeColor(0x00C85A00), S_OK);
        ASSERT_EQ(trend->get_Markers(markers.Out()), S_OK);
        ASSERT_EQ(markers->put_IsVisible(VARIANT_FALSE), S_OK);
        ASSERT_EQ(trend->get_TimeScale(trendTime.Out()), S_OK);
        ASSERT_EQ(trendTime->SetTimeRange(from, to), S_OK);
        ASSERT_EQ(trend->Autoscale(VARIANT_TRUE), S_OK);
        ASSERT_EQ(trend->InitFromSamples(samples.Get()), S_OK);
    }
    PlotviaPumpMessages();
    const PixelSurface earlyPicture = Capture(PlotviaGetControlWindow(unknown));
    PlotviaReleaseControl(unknown);

    CreateChart();
    auto late = PlotviaPtr<IDispatch>::Query(unknown);
    auto source = PlotviaPtr<IDispatch>::Query(samples.Get());
    ASSERT_TRUE(source);
    ASSERT_EQ(ShowTrendByName(late.Get(), source.Get(), from, to, 0x00C85A00), S_OK);
    PlotviaPumpMessages();
    const PixelSurface latePicture = Capture(PlotviaGetControlWindow(unknown));

    ASSERT_EQ(latePicture.Width(), earlyPicture.Width());
    ASSERT_EQ(latePicture.Height(), earlyPicture.Height());
    int differing = 0;
    for (int y = 0; y < earlyPicture.Height(); ++y)
        for (int x = 0; x < earlyPicture.Width(); ++x)
            differing += earlyPicture.Pixel(x, y) != latePicture.Pixel(x, y);
    EXPECT_EQ(differing, 0);
}
