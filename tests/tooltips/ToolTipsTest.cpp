// Tool tips as a host sets them up and a user meets them: hot spots built from the entries and
// ranges, the tip after the mouse rests 100 ms (headless virtual clock), never while it moves,
// gone after leaving and after 10 s, wrapped at 450 pixels, on the screen near its edges, in a
// popup window of its own (also a real one on X11).
#include "../control/ChartFixture.h"

#include "DispatchDriver.h"
#include "platform/win/InputDriver.h"
#include "plotvia/PlotviaPtr.h"
#include "tests/RequireAll.h"
#include "tooltips/KvToolTipWindow.h"
#include "tooltips/KvToolTips.h"

#include <cstdlib>

namespace {

constexpr std::uint32_t kTipYellow = 0xFFFECF; // the tip colour as the screen shows it

// The bounding box of the tip's colour on the screen (its client area), empty when none shows.
RECT TipOnScreen() {
    PixelSurface s = CaptureScreen();
    RECT r{s.Width(), s.Height(), 0, 0};
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (s.Pixel(x, y) == kTipYellow) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r.right == 0 ? RECT{} : r;
}

bool Showing() {
    return TipOnScreen().right != 0;
}

struct ToolTips : ChartFixture {
    void SetUp() override {
        ChartFixture::SetUp();
        Start();
    }
    void Start() {
        CreateChart();
        window = PlotviaGetControlWindow(unknown);
        PlotviaPtr<IKvPlotvia> plotvia = PlotviaPtr<IKvPlotvia>::Query(unknown);
        ASSERT_EQ(plotvia->get_ToolTips(tips.Out()), S_OK);
        chart->GetPlotArea()->GetClientRect(plot);
        // Host coordinates: x 0..100 across the plot, y 0..50 up it.
        tips->SetXScale(0, 100);
        tips->SetYScale(0, 50);
    }
    void Add(double x, double y, const char16_t* text) {
        BSTR b = SysAllocString(text);
        ASSERT_EQ(tips->Add(x, y, b), S_OK);
        SysFreeString(b);
    }
    // The control pixel of a host point.
    POINT At(double x, double y) const {
        return POINT{static_cast<LONG>(x / 100 * (plot.right - plot.left) + plot.left),
                     static_cast<LONG>(plot.bottom - y / 50 * (plot.bottom - plot.top))};
    }
    // Moves the mouse to a host point (plus a pixel offset) and dispatches the move.
    POINT MoveTo(double x, double y, int dx = 0, int dy = 0) {
        POINT p = At(x, y);
        input.MoveToClient(window, p.x + dx, p.y + dy);
        PlotviaPumpMessages();
        POINT screen{p.x + dx, p.y + dy};
        ::ClientToScreen(window, &screen);
        return screen;
    }
    KvToolTipWindow* Popup() const { return chart->GetToolTips()->GetPopup(); }

    InputDriver& input = InputDriver::Get();
    PlotviaPtr<IKvToolTips> tips;
    HWND window = nullptr;
    RECT plot{};
};

} // namespace

// An entry becomes a hot spot of HotSpotSize pixels centred on its point of the plot area; entries
// outside the ranges, or mapped through a range of no width, get none.
TEST_F(ToolTips, HotSpotsComeFromEntriesInRange) {
    struct Case {
        const char* name;
        double xLow, xHigh, yLow, yHigh;
        LONG size;
        std::vector<POINT> entries; // host points
        int expected;               // hot spots
    } cases[] = {
        {"the middle of the plot", 0, 100, 0, 50, 8, {{50, 25}}, 1},
        {"edges are in range", 0, 100, 0, 50, 8, {{0, 0}, {100, 50}, {101, 25}}, 2},
        {"lower bound first", 100, 0, 0, 50, 8, {{50, 25}}, 0},
        {"default ranges", 0, 0, 0, 0, 8, {{0, 0}, {1, 1}}, 0},
        {"a larger square", 0, 100, 0, 50, 12, {{50, 25}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tips->ClearData();
        tips->SetXScale(c.xLow, c.xHigh);
        tips->SetYScale(c.yLow, c.yHigh);
        tips->put_HotSpotSize(c.size);
        for (POINT e : c.entries)
            Add(e.x, e.y, u"entry");
        MoveTo(10, 10);
        ASSERT_NE(Popup(), nullptr);
        ASSERT_EQ(Popup()->GetHotSpotCount(), c.expected);
        if (c.expected == 0 || c.xHigh == 0)
            continue;
        // The first entry's square, in the control's client pixels.
        const double px =
            (c.entries[0].x - c.xLow) / (c.xHigh - c.xLow) * (plot.right - plot.left) + plot.left;
        const double py =
            plot.bottom - (c.entries[0].y - c.yLow) / (c.yHigh - c.yLow) * (plot.bottom - plot.top);
        const int h = c.size / 2;
        RECT spot = Popup()->GetHotSpotRect(0);
        EXPECT_EQ(spot.left, static_cast<LONG>(px - h));
        EXPECT_EQ(spot.top, static_cast<LONG>(py - h));
        EXPECT_EQ(spot.right, static_cast<LONG>(px + h));
        EXPECT_EQ(spot.bottom, static_cast<LONG>(py + h));
    }
    LONG size = 0;
    for (LONG ignored : {0, -3}) {
        tips->put_HotSpotSize(ignored);
        tips->get_HotSpotSize(&size);
        EXPECT_EQ(size, 12);
    }
}

// The hot spots are built on the first mouse move after a change: a new entry shows only after
// Reset, a new plot rectangle (the control resized) builds them again by itself.
TEST_F(ToolTips, HotSpotsAreRebuiltAfterResetAndAfterAResize) {
    Add(50, 25, u"first");
    MoveTo(10, 10);
    ASSERT_EQ(Popup()->GetHotSpotCount(), 1);
    Add(20, 20, u"second");
    MoveTo(11, 10);
    EXPECT_EQ(Popup()->GetHotSpotCount(), 1);
    tips->Reset();
    EXPECT_EQ(Popup(), nullptr);
    MoveTo(10, 10);
    EXPECT_EQ(Popup()->GetHotSpotCount(), 2);
    const RECT before = Popup()->GetHotSpotRect(0);

    ::MoveWindow(window, 0, 0, 500, 400, TRUE);
    PlotviaPumpMessages();
    chart->GetPlotArea()->GetClientRect(plot);
    MoveTo(10, 10);
    ASSERT_EQ(Popup()->GetHotSpotCount(), 2);
    EXPECT_NE(Popup()->GetHotSpotRect(0).left, before.left);
    POINT middle = At(50, 25);
    EXPECT_EQ(Popup()->GetHotSpotRect(0).left, middle.x - 4);
}

TEST_F(ToolTips, ATipShowsAfterTheMouseRests100Milliseconds) {
    Add(50, 25, u"Feed pump P-101");
    const POINT cursor = MoveTo(50, 25);
    AdvanceTime(99);
    EXPECT_FALSE(Showing());
    AdvanceTime(1);
    RECT tip = TipOnScreen();
    ASSERT_NE(tip.right, 0);
    // The window (its one-pixel frame around the yellow) opens 15 pixels right of and below the
    // cursor.
    EXPECT_EQ(tip.left - 1, cursor.x + 15);
    EXPECT_EQ(tip.top - 1, cursor.y + 15);
    EXPECT_EQ(tip.right - tip.left + 2, Popup()->GetTipSize().cx);
    EXPECT_EQ(tip.bottom - tip.top + 2, Popup()->GetTipSize().cy);
    EXPECT_EQ(::GetActiveWindow(), host) << "the tip never takes the activation";
}

TEST_F(ToolTips, AMouseThatKeepsMovingShowsNoTip) {
    Add(50, 25, u"Feed pump P-101");
    const POINT p = At(50, 25);
    for (int step = 0; step < 20; ++step) {
        input.MoveToClient(window, p.x - 3 + step % 6, p.y); // inside the hot spot all along
        input.Wait(60);
    }
    PlotviaPumpMessages();
    EXPECT_FALSE(Showing());
    EXPECT_FALSE(Popup()->IsTipShown());
    AdvanceTime(100); // now it rests
    EXPECT_TRUE(Showing());
}

// Leaving the hot spot hides the tip after one or two leave checks (1.1 to 2.2 s); resting on it
// hides it after 10 s, and it comes back only after the mouse moves and rests again.
TEST_F(ToolTips, ATipGoesAfterLeavingAndAfterTenSeconds) {
    Add(50, 25, u"Feed pump P-101");
    MoveTo(50, 25);
    AdvanceTime(100);
    ASSERT_TRUE(Showing());
    MoveTo(10, 40);
    AdvanceTime(1099);
    EXPECT_TRUE(Showing());
    AdvanceTime(1100 + 1);
    EXPECT_FALSE(Showing());

    MoveTo(50, 25);
    AdvanceTime(100);
    ASSERT_TRUE(Showing());
    AdvanceTime(9999); // ten seconds from the moment it showed
    EXPECT_TRUE(Showing());
    AdvanceTime(1);
    EXPECT_FALSE(Showing());
    AdvanceTime(2000); // the mouse still rests where it was: nothing comes back
    EXPECT_FALSE(Showing());
    MoveTo(50, 25, 1, 0);
    AdvanceTime(100);
    EXPECT_TRUE(Showing());
}

// Moving straight from one hot spot into another shows the second once the mouse rests there;
// resting again on the same one does not render it again.
TEST_F(ToolTips, TheTipFollowsTheHotSpotUnderTheMouse) {
    Add(30, 25, u"short");
    Add(32, 25, u"a rather longer tip text");
    MoveTo(30, 25);
    AdvanceTime(100);
    ASSERT_EQ(Popup()->GetCurrent(), 0);
    const int narrow = TipOnScreen().right - TipOnScreen().left;
    EXPECT_EQ(Popup()->GetRenderCount(), 1);
    MoveTo(30, 25, 1, 1);
    AdvanceTime(100);
    EXPECT_EQ(Popup()->GetRenderCount(), 1);

    MoveTo(32, 25, 2, 0); // outside the first square, inside the second
    AdvanceTime(99);
    EXPECT_EQ(Popup()->GetCurrent(), 0);
    AdvanceTime(1);
    EXPECT_EQ(Popup()->GetCurrent(), 1);
    EXPECT_EQ(Popup()->GetRenderCount(), 2);
    EXPECT_GT(TipOnScreen().right - TipOnScreen().left, narrow);
}

// A long text wraps at word breaks within 450 pixels; the tip is 9 pixels larger than the text
// and the text starts 7 pixels in and 3 down.
TEST_F(ToolTips, LongTextsWrapAt450Pixels) {
    Add(20, 25,
        u"Reactor R-2 outlet temperature after the second heat exchanger, measured by the "
        u"thermocouple on the north side of the vessel, averaged over one minute");
    MoveTo(20, 25);
    AdvanceTime(100);
    RECT tip = TipOnScreen();
    ASSERT_NE(tip.right, 0);
    const SIZE size = Popup()->GetTipSize();
    EXPECT_LE(size.cx, 450 + 9);
    EXPECT_GT(size.cx, 300);
    EXPECT_GE(size.cy, 3 * 16 + 9);
    // The ink of the text inside the tip's client area (the frame is one pixel).
    PixelSurface s = CaptureScreen();
    RECT ink{tip.right, tip.bottom, tip.left, tip.top};
    for (int y = tip.top; y < tip.bottom; ++y)
        for (int x = tip.left; x < tip.right; ++x)
            if ((s.Pixel(x, y) & 0xFF) < 0x60) {
                ink.left = std::min<LONG>(ink.left, x);
                ink.top = std::min<LONG>(ink.top, y);
                ink.right = std::max<LONG>(ink.right, x + 1);
            }
    EXPECT_GE(ink.left - tip.left, 7);
    EXPECT_LE(ink.left - tip.left, 9);
    EXPECT_GE(ink.top - tip.top, 3);
    EXPECT_LE(ink.right, tip.left + size.cx);
}

// Near the right and bottom edges of the screen the tip opens left of and above the cursor, and
// it never leaves the screen.
TEST_F(ToolTips, NearTheScreenEdgesTheTipOpensTheOtherWay) {
    const int screenW = ::GetSystemMetrics(SM_CXSCREEN), screenH = ::GetSystemMetrics(SM_CYSCREEN);
    RECT frame{};
    ::GetWindowRect(host, &frame);
    ::MoveWindow(host, screenW - (frame.right - frame.left) + 30,
                 screenH - (frame.bottom - frame.top) + 20, frame.right - frame.left,
                 frame.bottom - frame.top, TRUE);
    PlotviaPumpMessages();
    Add(97, 3, u"Outlet valve V-7 (fully open)");
    const POINT cursor = MoveTo(97, 3);
    ASSERT_LT(cursor.x, screenW);
    ASSERT_LT(cursor.y, screenH);
    AdvanceTime(100);
    RECT tip = TipOnScreen();
    ASSERT_NE(tip.right, 0);
    const SIZE size = Popup()->GetTipSize();
    EXPECT_EQ(tip.left - 1, std::max(0, std::min<int>(cursor.x - size.cx - 15, screenW - size.cx)));
    EXPECT_EQ(tip.top - 1, std::max(0, std::min<int>(cursor.y - size.cy - 15, screenH - size.cy)));
    EXPECT_LE(tip.right + 1, screenW);
    EXPECT_LE(tip.bottom + 1, screenH);
}

// The popup is a top-level window of its own, a tool window kept above the others.
TEST_F(ToolTips, ThePopupIsATopLevelToolWindow) {
    Add(50, 25, u"tip");
    MoveTo(50, 25);
    ASSERT_NE(Popup(), nullptr);
    HWND popup = Popup()->GetSafeHwnd();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(::GetParent(popup), nullptr);
    const LONG style = ::GetWindowLongW(popup, GWL_STYLE);
    const LONG exStyle = ::GetWindowLongW(popup, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
}

// A popup that cannot be made costs the tip, not the mouse move; the next move makes it.
TEST_F(ToolTips, AFailedPopupIsMadeOnTheNextMove) {
    Add(50, 25, u"tip");
    PlatformInjectFault(PlatformFault::CreateWindow, 1);
    MoveTo(50, 25);
    EXPECT_EQ(Popup(), nullptr);
    MoveTo(50, 25, 1, 0);
    ASSERT_NE(Popup(), nullptr);
    AdvanceTime(100);
    EXPECT_TRUE(Showing());
}

// A host may keep the tool tips after the chart has gone: the tip goes with the chart, and the
// object answers as one that belongs to no chart.
TEST_F(ToolTips, TheTipGoesWithItsChart) {
    Add(50, 25, u"tip");
    MoveTo(50, 25);
    AdvanceTime(100);
    ASSERT_TRUE(Showing());
    PlotviaReleaseControl(unknown);
    unknown = nullptr;
    chart = nullptr;
    EXPECT_FALSE(Showing());
    AdvanceTime(3000); // and its timers with it
    EXPECT_FALSE(Showing());
    PlotviaPtr<IKvPlotvia> none;
    EXPECT_EQ(tips->get_Chart(none.Out()), E_NOINTERFACE);
}

TEST_F(ToolTips, MembersWorkByNameAndKnowTheirChart) {
    DispatchDriver driver(reinterpret_cast<IDispatch*>(tips.Get()));
    BSTR text = SysAllocString(u"by name");
    ASSERT_EQ(driver.Call(u"SetXScale", {DispatchDriver::Number(0), DispatchDriver::Number(10)}),
              S_OK);
    ASSERT_EQ(driver.Call(u"Add", {DispatchDriver::Number(5), DispatchDriver::Number(25),
                                   DispatchDriver::Text(text)}),
              S_OK);
    SysFreeString(text);
    ASSERT_EQ(driver.Put(u"HotSpotSize", DispatchDriver::Integer(20)), S_OK);
    VARIANT size{};
    ASSERT_EQ(driver.Get(u"HotSpotSize", &size), S_OK);
    EXPECT_EQ(size.lVal, 20);
    IDispatch* owner = nullptr;
    ASSERT_EQ(driver.GetObject(u"Chart", &owner), S_OK);
    EXPECT_EQ(PlotviaPtr<IUnknown>::Query(owner).Get(), unknown);
    owner->Release();
    MoveTo(50, 25);
    ASSERT_EQ(Popup()->GetHotSpotCount(), 1);
    EXPECT_EQ(Popup()->GetHotSpotRect(0).right - Popup()->GetHotSpotRect(0).left, 20);

    // Made by its programmatic identifier, a tool tips object belongs to no chart.
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Norvane.ToolTips.1", &clsid), S_OK);
    PlotviaPtr<IKvToolTips> alone;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IKvToolTips,
                               reinterpret_cast<void**>(alone.Out())),
              S_OK);
    PlotviaPtr<IKvPlotvia> none;
    EXPECT_EQ(alone->get_Chart(none.Out()), E_NOINTERFACE);
}

// On X11 the popup is a real override-redirect window: the X server shows the tip.
TEST(ToolTipsOnX11, TheTipIsARealWindow) {
    if (!std::getenv("DISPLAY"))
        PLOTVIA_SKIP_WITHOUT("no display for the x11 backend");
    struct X11 : ToolTips {
        void SetUp() override {}
        void TestBody() override {}
    } f;
    RegistryStore::Instance().UseMemory();
    std::string error;
    ASSERT_TRUE(PlotviaStart("x11", &error)) << error;
    f.host = PlotviaCreateHostWindow(ChartFixture::W, ChartFixture::H);
    ASSERT_NE(f.host, nullptr);
    // Towards the screen's bottom right, so that the tip opens outside the top left where the
    // other programs that share the test display open their windows.
    const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SetWindowPos(f.host, nullptr, screen.cx - ChartFixture::W - 150,
                 screen.cy - ChartFixture::H - 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    f.Start();
    f.Add(50, 25, u"Feed pump P-101");
    // Real time: the show check runs after 100 ms, and the server then shows the popup; its
    // pixels are waited for (up to two seconds of a loaded machine). The window's frame opens
    // 15 pixels right of and below the cursor, its yellow inside. Other programs on the test
    // display may map windows over it for a while: then the mouse rests anew, three times.
    POINT cursor{};
    const auto shown = [&] {
        return GetScreenPixel(cursor.x + 16, cursor.y + 16) == kTipYellow &&
               GetScreenPixel(cursor.x + 15, cursor.y + 15) != kTipYellow &&
               GetScreenPixel(cursor.x + 16, cursor.y + 15) != kTipYellow &&
               GetScreenPixel(cursor.x + 15, cursor.y + 16) != kTipYellow;
    };
    for (int attempt = 0; attempt < 3 && (attempt == 0 || !shown()); ++attempt) {
        cursor = f.MoveTo(50, 25, attempt, 0);
        for (int waited = 0; waited < 2000 && !shown(); waited += 20)
            AdvanceTime(20);
    }
    EXPECT_TRUE(shown()) << "no tip at " << cursor.x + 15 << "," << cursor.y + 15;
    f.TearDown();
}
