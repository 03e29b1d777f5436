// The chart as a host reaches it: its interfaces, its members by name through IDispatch, its
// event connection point, and the same picture whether it is driven early or late bound.
#include "ChartFixture.h"
#include "DispatchDriver.h"
#include "TrendByName.h"

#include "platform/ole/CDispatchEventSink.h"
#include "platform/ole/DispTable.h"
#include "platform/sys/WideText.h"
#include "plotvia/ISupportErrorInfo.h"
#include "plotvia/PlotviaPtr.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

// Holds one IDispatch reference to the chart made by CreateChart. It is released before the base
// TearDown, and it may still be null there when SetUp stopped at an assertion, since GoogleTest
// runs TearDown in that case too.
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
    // Starts zeroed, so a failed conversion reports a test failure and yields 0. A true
    // VARIANT_BOOL becomes -1, which the expected values below rely on.
    VARIANT d{};
    EXPECT_EQ(VariantChangeType(&d, &v, 0, VT_R8), S_OK);
    return d.dblVal;
}

} // namespace

TEST_F(Automation, ControlAnswersItsInterfacesWithOneIdentity) {
    PlotviaPtr<IKvPlotvia> early = PlotviaPtr<IKvPlotvia>::Query(unknown);
    ASSERT_TRUE(early);
    // IKvPlotvia derives from IDispatch, and both queries must end at the very same pointer.
    EXPECT_EQ(static_cast<IDispatch*>(early.Get()), dispatch);
    // COM identifies an object by its IUnknown pointer, so asking through the dispatch interface
    // must lead back to the pointer the fixture holds.
    auto identity = PlotviaPtr<IUnknown>::Query(dispatch);
    EXPECT_EQ(identity.Get(), unknown);
    auto errors = PlotviaPtr<ISupportErrorInfo>::Query(unknown);
    ASSERT_TRUE(errors);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IKvPlotvia), S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IKvTrends), S_FALSE);

    UINT count = 0;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    // The control has a single type information, at index 0, so index 1 is refused. DISPID 11 then
    // finds the member's name in it.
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
    // The rows run in order on one chart, and later rows set some properties again. An orientation
    // of 5 is stored and returned without clamping. AllowSelection gets 7, which is turned into a
    // boolean and so reads back as -1.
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
    // The text cannot be turned into the number the property takes, so the put fails. The string
    // stays with the test, which frees it afterwards.
    EXPECT_EQ(chart.Put(u"PlotType", DispatchDriver::Text(text)), DISP_E_TYPEMISMATCH);
    SysFreeString(text);
    // Too few and too many arguments have different codes: a missing argument that has no default
    // is "not optional", while a fifth one for a method with four parameters is a bad count.
    EXPECT_EQ(chart.Call(u"SetMargins", {Int(1), Int(2)}), DISP_E_PARAMNOTOPTIONAL);
    EXPECT_EQ(chart.Call(u"SetMargins", {Int(1), Int(2), Int(3), Int(4), Int(5)}),
              DISP_E_BADPARAMCOUNT);

    // The third argument (Top) fails: its index in the reversed argument array is 1.
    VARIANT args[4] = {Int(4), DispatchDriver::Number(1e30), Int(2), Int(1)};
    DISPPARAMS params{args, nullptr, 4, 0};
    // 99 is no valid index for four arguments, so the check below shows that Invoke wrote the
    // position. The 1e30 above is a number but too large for a LONG, hence an overflow rather than
    // a type mismatch.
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
    // Each out parameter is a variant that points to another variant. The type stored there is
    // left to the callee, so AsNumber converts it before comparing.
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
    // These are the same 32 bits read as signed: 0x80000005 is -2147483643. The property hands
    // them back as an unsigned VT_UI4 with the bits unchanged.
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
    // The same negative value held as a double must be accepted too.
    EXPECT_EQ(trend.Put(u"ForeColor", DispatchDriver::Number(-2147483643.0)), S_OK);
    IDispatch* markersObject = nullptr;
    ASSERT_EQ(trend.GetObject(u"Markers", &markersObject), S_OK);
    DispatchDriver markers(markersObject);
    markersObject->Release();
    EXPECT_EQ(markers.Put(u"Color", Int(windowColour)), S_OK);
    // -3e9 lies below -2147483648, so no 32-bit pattern can stand for it.
    EXPECT_EQ(markers.Put(u"Color", DispatchDriver::Number(-3e9)), DISP_E_OVERFLOW);
}

// A trend and its collection name the chart while attached, and nothing once removed.
TEST_F(Automation, TrendAndCollectionAnswerTheirChart) {
    PlotviaPtr<IKvPlotvia> early = PlotviaPtr<IKvPlotvia>::Query(unknown);
    PlotviaPtr<IKvTrends> trends;
    ASSERT_EQ(early->get_Trends(trends.Out()), S_OK);
    PlotviaPtr<IKvTrend> trend;
    // The handle 7 is given by the caller and is the key for RemoveByHandle below.
    ASSERT_EQ(trends->Add(7, trend.Out()), S_OK);
    PlotviaPtr<IDispatch> parent, chart;
    ASSERT_EQ(trends->get_Parent(parent.Out()), S_OK);
    ASSERT_EQ(trend->get_Chart(chart.Out()), S_OK);
    EXPECT_EQ(parent.Get(), dispatch);
    EXPECT_EQ(chart.Get(), dispatch);
    ASSERT_EQ(trends->RemoveByHandle(7), S_OK);
    // The smart pointer keeps the removed trend alive, so it can still be asked; only its link to
    // the chart is gone.
    EXPECT_EQ(trend->get_Chart(chart.Out()), E_NOINTERFACE);
}

TEST_F(Automation, ZoomLevelReportsTheSelectionModeWhenAskedWithMinus9999) {
    PlotviaPtr<IKvPlotvia> early = PlotviaPtr<IKvPlotvia>::Query(unknown);
    LONG level = 5;
    ASSERT_EQ(early->get_ZoomLevel(&level), S_OK);
    EXPECT_EQ(level, 0);
    // The variable is set before each call because its value on entry matters: -9999 asks for the
    // selection mode instead of the zoom level.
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
    // The handler writes into fired by reference, so fired has to outlive the sink. The test owns
    // the reference that the new sink starts with and gives it back at the end, after Unadvise has
    // cut the connection.
    auto* sink = new CDispatchEventSink(IID_IKvPlotviaEvents, [&](DISPID id, DISPPARAMS*) {
        fired.push_back(id);
        return S_OK;
    });
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink, &cookie), S_OK);
    VARIANT level = Int(2);
    // The handler records only the DISPID; one argument is passed because ZoomChanged takes one
    // integer.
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
        // Minutes divisible by 97, from 0 to 582, get no number. That makes seven missing values,
        // the very first sample among them, so the comparison also covers gaps in the data.
        values.push_back(minute % 97 == 0 ? NAN : 20.0 + 5.0 * std::sin(minute / 40.0));
    }
    const DATE from = PlotviaDateFromUnixSeconds(times.front());
    const DATE to = PlotviaDateFromUnixSeconds(times.back());
    // Both charts read this one source, so a difference between the pictures cannot come from the
    // data.
    PlotviaPtr<IKvSampleSource> samples(
        PlotviaCreateSampleSource(times.data(), values.data(), times.size()));
    ASSERT_TRUE(samples);

    CreateChart();
    {
        // The end of this block drops the typed references to the first chart before its control
        // is released below.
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
    // The message queue is worked off before the capture, so that a pending paint is in the
    // picture.
    PlotviaPumpMessages();
    // Kept as a value of its own, since the first control is released before the second chart is
    // built.
    const PixelSurface earlyPicture = Capture(PlotviaGetControlWindow(unknown));
    PlotviaReleaseControl(unknown);

    CreateChart();
    auto late = PlotviaPtr<IDispatch>::Query(unknown);
    auto source = PlotviaPtr<IDispatch>::Query(samples.Get());
    ASSERT_TRUE(source);
    // This call has to arrive at the same settings as the typed block above, from the same range,
    // colour and samples.
    ASSERT_EQ(ShowTrendByName(late.Get(), source.Get(), from, to, 0x00C85A00), S_OK);
    PlotviaPumpMessages();
    const PixelSurface latePicture = Capture(PlotviaGetControlWindow(unknown));

    // The loop below uses the early picture's bounds for both pictures, so unequal sizes must stop
    // the test here.
    ASSERT_EQ(latePicture.Width(), earlyPicture.Width());
    ASSERT_EQ(latePicture.Height(), earlyPicture.Height());
    int differing = 0;
    for (int y = 0; y < earlyPicture.Height(); ++y)
        for (int x = 0; x < earlyPicture.Width(); ++x)
            differing += earlyPicture.Pixel(x, y) != latePicture.Pixel(x, y);
    EXPECT_EQ(differing, 0);
}

namespace {

// A variant passed by reference, for out parameters.
VARIANT RefTo(VARIANT* target) {
    // Holds only a pointer, so the target must live until the call has returned.
    VARIANT ref{};
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = target;
    return ref;
}

} // namespace

// Every member of IKvPlotvia by its name: objects, methods and their out parameters, and the
// members that fail. Together with the round trips above, the table covers every member the
// type information lists.
TEST_F(Automation, EveryMemberAnswersByName) {
    DispatchDriver chart(dispatch);
    // Shared by several rows: GetMargins fills all four, then GetZoomAllowed and the three mouse
    // methods overwrite one each, so the types checked after the loop belong to these later calls.
    VARIANT out[4] = {};
    // The rows depend on their order: SetMargins stores the 11 to 14 that GetMargins reads back,
    // and UnZoom follows Zoom. UnZoom is called without its argument, which is optional.
    struct Case {
        const char16_t* name;
        WORD kind;
        std::vector<VARIANT> args;
        HRESULT status;
        VARTYPE result; // VT_EMPTY: no result looked at
    } cases[] = {
        {u"Grid", DISPATCH_PROPERTYGET, {}, S_OK, VT_DISPATCH},
        {u"Trends", DISPATCH_PROPERTYGET, {}, S_OK, VT_DISPATCH},
        {u"Annotations", DISPATCH_PROPERTYGET, {}, S_OK, VT_DISPATCH},
        {u"Scooters", DISPATCH_PROPERTYGET, {}, S_OK, VT_DISPATCH},
        {u"TimeScale", DISPATCH_PROPERTYGET, {}, S_OK, VT_DISPATCH},
        {u"ToolTips", DISPATCH_PROPERTYGET, {}, S_OK, VT_DISPATCH},
        {u"Datasets", DISPATCH_PROPERTYGET, {}, S_OK, VT_DISPATCH},
        {u"Bars", DISPATCH_PROPERTYGET, {}, S_OK, VT_DISPATCH},
        {u"ZoomLevel", DISPATCH_PROPERTYGET, {}, S_OK, VT_I4},
        {u"SetMargins", DISPATCH_METHOD, {Int(11), Int(12), Int(13), Int(14)}, S_OK, VT_EMPTY},
        {u"GetMargins",
         DISPATCH_METHOD,
         {RefTo(&out[0]), RefTo(&out[1]), RefTo(&out[2]), RefTo(&out[3])},
         S_OK,
         VT_EMPTY},
        {u"StartZoomMode", DISPATCH_METHOD, {}, S_OK, VT_EMPTY},
        {u"Zoom", DISPATCH_METHOD, {Int(90), Int(10), Int(10), Int(90)}, S_OK, VT_EMPTY},
        {u"UnZoom", DISPATCH_METHOD, {}, S_OK, VT_EMPTY},
        {u"GetZoomAllowed", DISPATCH_METHOD, {RefTo(&out[0])}, S_OK, VT_EMPTY},
        {u"GetLastRtMouseTime", DISPATCH_METHOD, {RefTo(&out[1])}, S_OK, VT_EMPTY},
        {u"GetLastRtMouseRelativeX", DISPATCH_METHOD, {RefTo(&out[2])}, S_OK, VT_EMPTY},
        {u"GetLastRtMouseRelativeY", DISPATCH_METHOD, {RefTo(&out[3])}, S_OK, VT_EMPTY},
        {u"AboutBox", DISPATCH_METHOD, {}, E_NOTIMPL, VT_EMPTY},
    };
    // Starts with the names that the round-trip test handles; the loop adds the rest. A getter and
    // a setter share a name, so one entry covers both.
    std::set<std::u16string> covered = {u"BackColor",   u"BorderStyle",    u"PlotType",
                                        u"Orientation", u"AllowSelection", u"AllowScooters",
                                        u"ShowScales"}; // PropertiesRoundTripByName
    // Taken by non-const reference, because the arguments are reversed in place for DISPPARAMS.
    for (Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        covered.insert(c.name);
        VARIANT result{};
        std::reverse(c.args.begin(), c.args.end());
        LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
        DISPID id = 0;
        ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
        DISPPARAMS params{c.args.data(), nullptr, static_cast<UINT>(c.args.size()), 0};
        EXPECT_EQ(dispatch->Invoke(id, IID_NULL, 0, c.kind, &params, &result, nullptr, nullptr),
                  c.status);
        if (c.result != VT_EMPTY) {
            EXPECT_EQ(result.vt, c.result);
        }
        if (c.result == VT_DISPATCH) {
            EXPECT_NE(result.pdispVal, nullptr);
        }
        // Gives back the reference of a returned object before the next row.
        VariantClear(&result);
        // Checked inside the loop, as later rows overwrite these variants; 11 + k gives 11, 12, 13
        // and 14.
        if (std::u16string(c.name) == u"GetMargins") {
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(AsNumber(out[k]), 11 + k);
        }
    }
    EXPECT_EQ(out[0].vt, VT_BOOL);   // GetZoomAllowed
    EXPECT_EQ(out[1].vt, VT_RECORD); // GetLastRtMouseTime: the file-time record
    EXPECT_EQ(out[2].vt, VT_R8);
    EXPECT_EQ(out[3].vt, VT_R8);
    for (VARIANT& v : out)
        VariantClear(&v);

    // Scooters are there only while they are allowed.
    ASSERT_EQ(chart.Put(u"AllowScooters", DispatchDriver::Boolean(false)), S_OK);
    // Starts as null so that the failed call can be seen to leave no object behind.
    IDispatch* none = nullptr;
    EXPECT_EQ(chart.GetObject(u"Scooters", &none), E_FAIL);
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(chart.Put(u"AllowScooters", DispatchDriver::Boolean(true)), S_OK);
    ASSERT_EQ(chart.GetObject(u"Scooters", &none), S_OK);
    none->Release();

    ITypeInfo* info = nullptr;
    ASSERT_EQ(dispatch->GetTypeInfo(0, 0, &info), S_OK);
    // The check runs from the type information to the names, so a member added to the control's
    // interface fails here until it gets a row.
    for (const CDispMember& m : info->GetDispInterface()->GetMembers())
        EXPECT_EQ(covered.count(m.name), 1u) << Utf8FromWide(m.name);
    info->Release();
}

// The type information of the registered library lists every member of the control and of its
// events with its DISPID, kind and parameter types.
TEST_F(Automation, TypeInformationListsEveryMemberWithItsParameters) {
    ASSERT_EQ(DllRegisterServer(), S_OK); // late binding now reads the registered library
    struct Param {
        VARTYPE vt;
        bool out;
        // Lets whole parameter lists be compared with a single ==.
        bool operator==(const Param&) const = default;
    };
    // One row is one accessor: a property that can be read and set has a Get row and a Put row
    // under the same DISPID.
    struct Row {
        DISPID dispid;
        const char16_t* name;
        DispKind kind;
        std::vector<Param> params;
        VARTYPE retval; // VT_EMPTY: none
        bool hidden;
    };
    const DispKind get = DispKind::Get, put = DispKind::Put, method = DispKind::Method;
    const Param i4{VT_I4, false}, r8{VT_R8, false}, outI4{VT_I4, true};
    // Order counts, since compare goes through rows and members side by side. The negative DISPIDs
    // are stock ones that OLE defines for controls, such as -501 for the background colour.
    const std::vector<Row> control = {
        {-501, u"BackColor", get, {}, VT_UI4, false},
        {-501, u"BackColor", put, {{VT_UI4, false}}, VT_EMPTY, false},
        {-504, u"BorderStyle", get, {}, VT_I2, false},
        {-504, u"BorderStyle", put, {{VT_I2, false}}, VT_EMPTY, false},
        {1, u"PlotType", get, {}, VT_I4, false},
        {1, u"PlotType", put, {i4}, VT_EMPTY, false},
        {2, u"Orientation", get, {}, VT_I4, false},
        {2, u"Orientation", put, {i4}, VT_EMPTY, false},
        {3, u"AllowSelection", get, {}, VT_BOOL, false},
        {3, u"AllowSelection", put, {{VT_BOOL, false}}, VT_EMPTY, false},
        {4, u"AllowScooters", get, {}, VT_BOOL, false},
        {4, u"AllowScooters", put, {{VT_BOOL, false}}, VT_EMPTY, false},
        {5, u"ShowScales", get, {}, VT_BOOL, false},
        {5, u"ShowScales", put, {{VT_BOOL, false}}, VT_EMPTY, false},
        {6, u"ZoomLevel", get, {}, VT_I4, false},
        {10, u"Grid", get, {}, VT_DISPATCH, false},
        {11, u"Trends", get, {}, VT_DISPATCH, false},
        {12, u"Datasets", get, {}, VT_DISPATCH, false},
        {13, u"Bars", get, {}, VT_DISPATCH, false},
        {14, u"Annotations", get, {}, VT_DISPATCH, false},
        {15, u"Scooters", get, {}, VT_DISPATCH, false},
        {16, u"TimeScale", get, {}, VT_DISPATCH, false},
        {20, u"GetMargins", method, {outI4, outI4, outI4, outI4}, VT_EMPTY, false},
        {21, u"SetMargins", method, {i4, i4, i4, i4}, VT_EMPTY, false},
        {22, u"StartZoomMode", method, {}, VT_EMPTY, false},
        {23, u"Zoom", method, {r8, r8, r8, r8}, VT_EMPTY, false},
        {24, u"UnZoom", method, {i4}, VT_EMPTY, false},
        {25, u"GetZoomAllowed", method, {{VT_BOOL, true}}, VT_EMPTY, false},
        {26, u"GetLastRtMouseTime", method, {{VT_RECORD, true}}, VT_EMPTY, true},
        {27, u"GetLastRtMouseRelativeX", method, {{VT_R8, true}}, VT_EMPTY, false},
        {28, u"GetLastRtMouseRelativeY", method, {{VT_R8, true}}, VT_EMPTY, false},
        {-552, u"AboutBox", method, {}, VT_EMPTY, false},
        {29, u"ToolTips", get, {}, VT_DISPATCH, false},
    };
    const Param i2{VT_I2, false}, boolean{VT_BOOL, false};
    const std::vector<Row> events = {
        {1, u"TrendSelected", method, {i4}, VT_EMPTY, false},
        {2, u"AreaSelectionChanged", method, {boolean, r8, r8, r8, r8}, VT_EMPTY, false},
        {3, u"ZoomChanged", method, {i4}, VT_EMPTY, false},
        {4, u"ScooterMoved", method, {i4, r8}, VT_EMPTY, false},
        {5, u"ScooterContextMenu", method, {i4, i4, i4}, VT_EMPTY, false},
        {6, u"MouseDown", method, {i2, i4, i4}, VT_EMPTY, false},
        {7, u"MouseUp", method, {i2, i4, i4}, VT_EMPTY, false},
        {8, u"DblClk", method, {i2, i4, i4}, VT_EMPTY, false},
        {9, u"KeyDown", method, {i4}, VT_EMPTY, false},
        {10, u"KeyUp", method, {i4}, VT_EMPTY, false},
    };
    // An ASSERT inside a lambda leaves only the lambda, so the event table is still tried when the
    // control table has a wrong size. The size check comes first because members is indexed by the
    // row number.
    auto compare = [](ITypeInfo* info, const std::vector<Row>& rows) {
        const std::vector<CDispMember>& members = info->GetDispInterface()->GetMembers();
        ASSERT_EQ(members.size(), rows.size());
        for (size_t k = 0; k < rows.size(); ++k) {
            const CDispMember& m = members[k];
            const Row& r = rows[k];
            SCOPED_TRACE(Utf8FromWide(r.name));
            EXPECT_EQ(m.dispid, r.dispid);
            EXPECT_EQ(m.name, r.name);
            EXPECT_EQ(m.kind, r.kind);
            std::vector<Param> params;
            for (const DispParamInfo& p : m.params)
                params.push_back({p.vt, p.out});
            EXPECT_TRUE(params == r.params);
            // A member without a return value is mapped to VT_EMPTY, the mark used in the rows.
            EXPECT_EQ(m.hasRetval ? m.retvalVt : VARTYPE{VT_EMPTY}, r.retval);
            EXPECT_EQ(m.hidden, r.hidden);
        }
    };
    ITypeInfo* info = nullptr;
    ASSERT_EQ(dispatch->GetTypeInfo(0, 0, &info), S_OK);
    compare(info, control);
    // The kind is part of the lookup because one DISPID can stand for both a getter and a setter.
    // The result is used while info is still held. The default of 0 is what a call without the
    // argument stands for.
    const CDispMember* unzoom = info->GetDispInterface()->FindMember(24, DISPATCH_METHOD);
    EXPECT_TRUE(unzoom->params[0].optional);
    EXPECT_EQ(unzoom->params[0].defaultNumber, 0);
    // The control's IDispatch gives out a single type information, its own, so the events are
    // found through the containing library by their interface identifier.
    ITypeLib* library = nullptr;
    ASSERT_EQ(info->GetContainingTypeLib(&library, nullptr), S_OK);
    ITypeInfo* eventInfo = nullptr;
    ASSERT_EQ(library->GetTypeInfoOfGuid(IID_IKvPlotviaEvents, &eventInfo), S_OK);
    compare(eventInfo, events);
    eventInfo->Release();
    library->Release();
    info->Release();
}
