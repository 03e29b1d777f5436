// Rubber-band selection, zoom in and out level by level (from the mouse and from the host), the
// last right click and the mouse and key events, on a chart with two trends.
#include "TrendsFixture.h"

#include "DispatchDriver.h"
#include "platform/sys/Registry.h"
#include "scales/KvScale.h"
#include "trends/KvTrend.h"
#include "trends/KvTrends.h"

namespace {

enum : DISPID {
    kAreaSelectionChanged = 2,
    kZoomChanged = 3,
    kMouseDown = 6,
    kMouseUp = 7,
    kKeyDown = 9,
    kKeyUp = 10
};

// The ranges a zoom changes: the chart's time range and every trend's time and value ranges.
struct Ranges {
    LONGLONG chartStart, chartStop;
    std::vector<LONGLONG> times;
    std::vector<double> values;
    bool operator==(const Ranges&) const = default;
};

struct Zoom : TrendsFixture {
    void SetUp() override {
        TrendsFixture::SetUp();
        ASSERT_EQ(control->put_AllowSelection(VARIANT_TRUE), S_OK);
    }
    Ranges Now() {
        Ranges r{chart->GetTimeScale()->GetStartFileTime(),
                 chart->GetTimeScale()->GetStopFileTime(),
                 {},
                 {}};
        for (int i = 0; i < chart->GetTrends()->GetCount(); ++i) {
            KvTrend* t = chart->GetTrends()->GetAt(i);
            r.times.push_back(t->GetTimeScale()->GetStartFileTime());
            r.times.push_back(t->GetTimeScale()->GetStopFileTime());
            r.values.push_back(t->GetValueScale()->GetStartValue());
            r.values.push_back(t->GetValueScale()->GetStopValue());
        }
        return r;
    }
    LONG Level() {
        LONG level = 0;
        EXPECT_EQ(control->get_ZoomLevel(&level), S_OK);
        return level;
    }
    // A rubber band from one client point to another.
    void Band(POINT from, POINT to, bool ctrl = false) {
        if (ctrl)
            In().KeyDown(VK_CONTROL);
        In().MoveToClient(window, from.x, from.y);
        In().ButtonDown();
        In().MoveToClient(window, (from.x + to.x) / 2, (from.y + to.y) / 2);
        In().MoveToClient(window, to.x, to.y);
        In().ButtonUp();
        if (ctrl)
            In().KeyUp(VK_CONTROL);
        PlotviaPumpMessages();
        In().Wait(600);
        PlotviaPumpMessages();
    }
};

// Every zoom-in saves what it leaves; every unzoom gives back exactly that.
TEST_F(Zoom, ElevenZoomInsStopAtTenAndUnzoomRestoresEachLevelExactly) {
    std::vector<Ranges> saved;
    for (int i = 0; i < 11; ++i) {
        saved.push_back(Now());
        ASSERT_EQ(control->Zoom(90, 10, 10, 90), S_OK);
    }
    EXPECT_EQ(Level(), 10);
    EXPECT_EQ(saved[10], Now()); // the eleventh changed nothing
    std::vector<RecordedEvent> zooms = EventsOf(kZoomChanged);
    ASSERT_EQ(zooms.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(zooms[i].args, std::vector<double>{double(i + 1)});
    VARIANT_BOOL allowed = VARIANT_TRUE;
    ASSERT_EQ(control->GetZoomAllowed(&allowed), S_OK);
    EXPECT_EQ(allowed, VARIANT_FALSE);

    events.clear();
    for (int level = 9; level >= 0; --level) {
        ASSERT_EQ(control->UnZoom(1), S_OK);
        EXPECT_EQ(Level(), level);
        EXPECT_EQ(Now(), saved[level]) << "level " << level;
    }
    zooms = EventsOf(kZoomChanged);
    ASSERT_EQ(zooms.size(), 10u);
    EXPECT_EQ(zooms.back().args, std::vector<double>{0});
}

// UnZoom without a level goes all the way out; at level 0 it changes nothing and still tells.
TEST_F(Zoom, UnZoomWithoutALevelUnzoomsEverything) {
    const Ranges original = Now();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(control->Zoom(80, 20, 20 + i, 80), S_OK);
    DispatchDriver byName(PlotviaPtr<IDispatch>::Query(control.Get()).Get());
    events.clear();
    ASSERT_EQ(byName.Call(u"UnZoom", {}), S_OK);
    EXPECT_EQ(Level(), 0);
    EXPECT_EQ(Now(), original);
    ASSERT_EQ(byName.Call(u"UnZoom", {}), S_OK);
    EXPECT_EQ(Now(), original);
    EXPECT_EQ(EventsOf(kZoomChanged),
              (std::vector<RecordedEvent>{{kZoomChanged, {0}}, {kZoomChanged, {0}}}));
    VARIANT allowed{}, ref{};
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &allowed;
    ASSERT_EQ(byName.Call(u"GetZoomAllowed", {ref}), S_OK);
    EXPECT_EQ(allowed.vt, VT_BOOL);
    EXPECT_EQ(allowed.boolVal, VARIANT_TRUE);
}

TEST_F(Zoom, AnAreaWithoutWidthIsRefusedWithAMessage) {
    ClearRecordedMessageBoxes();
    events.clear();
    const Ranges before = Now();
    ASSERT_EQ(control->Zoom(100, 0, 50, 50), S_OK);
    ASSERT_EQ(GetRecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(GetRecordedMessageBoxes()[0].text, u"Can't zoom in.\nArea is too small.");
    EXPECT_EQ(Level(), 0);
    EXPECT_EQ(Now(), before);
    EXPECT_TRUE(EventsOf(kZoomChanged).empty());
}

// The message comes from the resource module of the language the "Locale" setting names (or,
// when it cannot be read, the user's language), else from the chart's own strings.
TEST_F(ChartFixture, TheAreaTooSmallMessageSpeaksTheChosenLanguage) {
    struct Case {
        const char16_t* setting; // null: none
        const char* userLocale;
        const char16_t* text;
        bool fromModule;
    } cases[] = {
        {u"407", "en_US", u"Vergrößern nicht möglich.\nDer Bereich ist zu klein.", true},
        {u"c0a", "en_US", u"No se puede ampliar.\nEl área es demasiado pequeña.", true},
        {u"4x7", "fr_FR", u"Impossible d'agrandir.\nLa zone est trop petite.", true},
        {nullptr, "en_US", u"Can't zoom in.\nArea is too small.", false},
        {nullptr, "de_DE", u"Vergrößern nicht möglich.\nDer Bereich ist zu klein.", true},
        // No resource module for Italian: the chart's own Italian entry.
        {nullptr, "it_IT", u"Impossibile ingrandire.\nL'area è troppo piccola.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userLocale);
        PlotviaStop();
        RegistryStore::Instance().UseMemory();
        if (c.setting != nullptr) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Brennick\\Tellor Localization",
                                      0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            const std::u16string value = c.setting;
            RegSetValueExW(key, u"Locale", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * 2));
            RegCloseKey(key);
        }
        SetLocaleOverride(c.userLocale);
        ASSERT_TRUE(PlotviaStart("headless"));
        host = PlotviaCreateHostWindow(W, H);
        CreateChart();
        EXPECT_EQ(AfxGetResourceHandle() != AfxGetInstanceHandle(), c.fromModule);
        auto early = PlotviaPtr<IKvPlotvia>::Query(unknown);
        ASSERT_EQ(early->put_AllowSelection(VARIANT_TRUE), S_OK);
        ClearRecordedMessageBoxes();
        ASSERT_EQ(early->Zoom(100, 0, 50, 50), S_OK);
        ASSERT_EQ(GetRecordedMessageBoxes().size(), 1u);
        EXPECT_EQ(GetRecordedMessageBoxes()[0].text, c.text);
        PlotviaReleaseControl(unknown);
        unknown = nullptr;
    }
    SetLocaleOverride("en_US.UTF-8");
}

TEST_F(Zoom, ZoomIsIgnoredWhereSelectionIsNotAllowed) {
    const Ranges before = Now();
    struct Case {
        const char* name;
        VARIANT_BOOL allowSelection;
        kvcChartTypeEnum type;
    } cases[] = {{"selection not allowed", VARIANT_FALSE, kvcStandardChart},
                 {"histogram", VARIANT_TRUE, kvcHistogramChart},
                 {"custom chart", VARIANT_TRUE, kvcCustomChart}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(control->put_AllowSelection(c.allowSelection), S_OK);
        ASSERT_EQ(control->put_PlotType(c.type), S_OK);
        VARIANT_BOOL allowed = VARIANT_TRUE;
        ASSERT_EQ(control->GetZoomAllowed(&allowed), S_OK);
        EXPECT_EQ(allowed, VARIANT_FALSE);
        ASSERT_EQ(control->Zoom(90, 10, 10, 90), S_OK);
        EXPECT_EQ(Level(), 0);
        EXPECT_EQ(Now(), before);
    }
}

// Across the whole plot the selection is 0..100 both ways; a drag of 10 x 10 pixels at most is a
// click, which only clears a selection that exists.
TEST_F(Zoom, RubberBandSelectsAndASmallDragIsAClick) {
    const RECT plot = PlotRect();
    Band({plot.left + 1, plot.top + 1}, {plot.right - 2, plot.bottom - 2});
    std::vector<RecordedEvent> selections = EventsOf(kAreaSelectionChanged);
    ASSERT_EQ(selections.size(), 1u);
    const std::vector<double>& a = selections[0].args;
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0], -1);
    EXPECT_NEAR(a[1], 100, 0.5);             // top
    EXPECT_NEAR(a[2], 0, 0.5);               // bottom
    EXPECT_NEAR(a[3], 0, 0.5);               // left
    EXPECT_NEAR(a[4], 100, 0.5);             // right
    EXPECT_TRUE(EventsOf(kMouseUp).empty()); // the band took the release
    auto selected = [this] {
        const RECT r = chart->GetSelectionRect().GetRect();
        return IsRectEmpty(&r) == FALSE;
    };
    EXPECT_TRUE(selected());

    for (int size : {0, 10, 0}) {
        SCOPED_TRACE(size);
        const bool hadSelection = selected();
        events.clear();
        const POINT at{plot.left + 100, plot.top + 100};
        Band(at, {at.x + size, at.y + size});
        const std::vector<RecordedEvent> expected =
            hadSelection ? std::vector<RecordedEvent>{{kMouseDown, {1, double(at.x), double(at.y)}},
                                                      {kAreaSelectionChanged, {0, 0, 0, 0, 0}},
                                                      {kMouseUp, {1, double(at.x), double(at.y)}}}
                         : std::vector<RecordedEvent>{{kMouseDown, {1, double(at.x), double(at.y)}},
                                                      {kMouseUp, {1, double(at.x), double(at.y)}}};
        EXPECT_EQ(events, expected);
    }
}

// With Ctrl held at the press the selection covers the plot's height, and zooming into it keeps
// the trends' value ranges.
TEST_F(Zoom, CtrlSpansThePlotAndTheZoomKeepsTheValueRanges) {
    const RECT plot = PlotRect();
    const Ranges before = Now();
    Band({plot.left + 100, plot.top + 200}, {plot.left + 300, plot.top + 260}, true);
    const auto selections = EventsOf(kAreaSelectionChanged);
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0].args[1], 100);
    EXPECT_EQ(selections[0].args[2], 0);
    LONG spans = -9999;
    ASSERT_EQ(control->get_ZoomLevel(&spans), S_OK);
    EXPECT_EQ(spans, 1);
    // A late-bound caller presets the result variant: only the number -9999 asks.
    struct Case {
        VARIANT preset;
        LONG answer;
    } cases[] = {
        {DispatchDriver::Integer(-9999), 1},
        {DispatchDriver::Number(-9999.0), 1},
        {DispatchDriver::Integer(-9998), 0},
        {VARIANT{}, 0},
    };
    for (Case& c : cases) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        ASSERT_EQ(
            PlotviaPtr<IDispatch>::Query(control.Get())
                ->Invoke(6, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &c.preset, nullptr, nullptr),
            S_OK);
        EXPECT_EQ(c.preset.vt, VT_I4);
        EXPECT_EQ(c.preset.lVal, c.answer);
    }

    ASSERT_EQ(control->Zoom(60, 40, 25, 50), S_OK);
    const Ranges after = Now();
    EXPECT_EQ(after.values, before.values);
    EXPECT_NE(after.times, before.times);
    EXPECT_LT(after.chartStop - after.chartStart, before.chartStop - before.chartStart);
}

// StartZoomMode makes the next band zoom instead of select; a right click in the plot cancels it
// without a MouseUp.
TEST_F(Zoom, ZoomModeZoomsWithTheNextBandOrEndsWithARightClick) {
    const RECT plot = PlotRect();
    ASSERT_EQ(control->StartZoomMode(), S_OK);
    EXPECT_TRUE(chart->IsZoomModeArmed());
    In().MoveToClient(window, plot.left + 50, plot.top + 50);
    In().Click(InputDriver::Right);
    PlotviaPumpMessages();
    EXPECT_FALSE(chart->IsZoomModeArmed());
    EXPECT_TRUE(EventsOf(kMouseUp).empty());
    EXPECT_EQ(EventsOf(kMouseDown).size(), 1u);

    const LONGLONG span = Now().chartStop - Now().chartStart;
    ASSERT_EQ(control->StartZoomMode(), S_OK);
    Band({plot.left + 100, plot.top + 100}, {plot.left + 400, plot.top + 300});
    EXPECT_EQ(Level(), 1);
    EXPECT_FALSE(chart->IsZoomModeArmed());
    EXPECT_TRUE(EventsOf(kAreaSelectionChanged).empty());
    EXPECT_NEAR(double(Now().chartStop - Now().chartStart) / span, 300.0 / (plot.right - plot.left),
                0.01);
}

// The magnifier shows while zoom mode is armed, except over a scooter, where a press drags it.
TEST_F(Zoom, TheMagnifierShowsWhereABandWouldZoom) {
    const RECT plot = PlotRect();
    LONG handle = 0;
    ASSERT_EQ(scooters->AddAtLocation(25, &handle), S_OK);
    ASSERT_EQ(control->StartZoomMode(), S_OK);
    const int scooterX = plot.left + (plot.right - 1 - plot.left) / 4;
    struct Case {
        int x;
        WORD cursor;
    } cases[] = {{plot.left + 300, AFX_IDC_MAGNIFY}, {scooterX, AFX_IDC_TRACKWE}};
    for (const Case& c : cases) {
        // The cursor is chosen before the move reaches the scooters: move twice.
        In().MoveToClient(window, c.x - 1, MidY());
        In().MoveToClient(window, c.x, MidY());
        PlotviaPumpMessages();
        EXPECT_EQ(GetCursorId(GetCursor()), c.cursor) << c.x;
    }
}

TEST_F(Zoom, ARightClickStoresTheTimeAndPlaceUnderTheMouse) {
    ASSERT_EQ(trends->RemoveAll(), S_OK); // no trend is needed
    const RECT plot = PlotRect();
    const int x = plot.left + (plot.right - plot.left) / 4,
              y = plot.top + (plot.bottom - plot.top) / 2;
    In().MoveToClient(window, x, y);
    In().Click(InputDriver::Right);
    PlotviaPumpMessages();
    double rx = 0, ry = 0;
    FILETIME ft{};
    ASSERT_EQ(control->GetLastRtMouseRelativeX(&rx), S_OK);
    ASSERT_EQ(control->GetLastRtMouseRelativeY(&ry), S_OK);
    ASSERT_EQ(control->GetLastRtMouseTime(&ft), S_OK);
    EXPECT_NEAR(rx, 25, 0.2);
    EXPECT_NEAR(ry, 50, 0.2);
    const double minutes = (FileTimeToTicks(ft) / 1e7 - 11644473600.0 - kStart) / 60;
    EXPECT_NEAR(minutes, 30, 0.2);

    // Late bound, the time is the file-time record: into a variant passed by reference (which
    // receives a copy it owns) or into the caller's own record.
    DispatchDriver byName(PlotviaPtr<IDispatch>::Query(control.Get()).Get());
    VARIANT record{}, ref{};
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &record;
    ASSERT_EQ(byName.Call(u"GetLastRtMouseTime", {ref}), S_OK);
    ASSERT_EQ(record.vt, VT_RECORD);
    ASSERT_NE(record.pvRecord, nullptr);
    const auto* copy = static_cast<const FILETIME*>(record.pvRecord);
    EXPECT_EQ(copy->dwLowDateTime, ft.dwLowDateTime);
    EXPECT_EQ(copy->dwHighDateTime, ft.dwHighDateTime);
    VariantClear(&record);
    FILETIME own{};
    VARIANT direct{};
    direct.vt = VT_BYREF | VT_RECORD;
    direct.pvRecord = &own;
    ASSERT_EQ(byName.Call(u"GetLastRtMouseTime", {direct}), S_OK);
    EXPECT_EQ(FileTimeToTicks(own), FileTimeToTicks(ft));
}

TEST_F(Zoom, EveryKeyIsReportedIncludingRepeats) {
    SetFocus(window);
    In().KeyDown('A');
    In().KeyDown('A');
    In().KeyUp('A');
    In().Key(VK_HOME);
    PlotviaPumpMessages();
    const std::vector<RecordedEvent> expected = {{kKeyDown, {'A'}},
                                                 {kKeyDown, {'A'}},
                                                 {kKeyUp, {'A'}},
                                                 {kKeyDown, {VK_HOME}},
                                                 {kKeyUp, {VK_HOME}}};
    EXPECT_EQ(events, expected);
}

// A host that answers MouseDown with WM_USER + 15 (2) keeps the press from the chart: no band.
TEST_F(Zoom, TheHostCanCancelAPressFromItsMouseDownHandler) {
    onEvent = [this](const RecordedEvent& e) {
        if (e.id == kMouseDown)
            SendMessageW(window, WM_USER + 15, 0, 2);
    };
    const RECT plot = PlotRect();
    Band({plot.left + 100, plot.top + 100}, {plot.left + 400, plot.top + 300});
    EXPECT_TRUE(EventsOf(kAreaSelectionChanged).empty());
    EXPECT_EQ(EventsOf(kMouseUp).size(), 1u); // the release reaches the chart as such

    // With 1, the next double click adds no scooter.
    onEvent = nullptr;
    SendMessageW(window, WM_USER + 15, 0, 1);
    DoubleClickAt(plot.left + 200, MidY());
    EXPECT_EQ(Manager().GetCount(), 0);
    DoubleClickAt(plot.left + 200, MidY());
    EXPECT_EQ(Manager().GetCount(), 1);
}

} // namespace
