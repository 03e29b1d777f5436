/*
 * Checks the base control apart from the chart: how it passes input, timers, size and session
 * messages to the root of its tree, and how it handles colours, events, border and repainting. The
 * root is a probe that writes what it receives into a shared log as text, such as
 * "root:down@10,10". A test acts on the control, then searches the log for the entries it expects
 * or must not find. The fixture owns both the control and the root.
 */
#include "control/KvExtCOleControl.h"
#include "platform/ole/CDispatchEventSink.h"
#include "platform/win/InputDriver.h"
#include "tests/control/ChartFixture.h"
#include "tests/layout/Probe.h"

namespace {
using Log = std::vector<std::string>;

// A bare tree-hosting control of 200 x 100 whose root is a probe on (10, 10)-(110, 60).
struct TreeControl : ChartFixture {
    // The root gets its rectangle and is handed over before the control window exists; it is told
    // its window only afterwards. The log is cleared last, so tests see only what they cause
    // themselves.
    void SetUp() override {
        ChartFixture::SetUp();
        control = new KvExtCOleControl;
        root = new Probe("root", &log, true);
        root->SetWindowless(true);
        root->SetWindowRect(RECT{10, 10, 110, 60});
        control->SetRoot(root);
        ASSERT_TRUE(control->CreateControlWindow(host, RECT{0, 0, 200, 100}));
        root->SetWindow(control);
        PlotviaPumpMessages();
        log.clear();
    }
    void TearDown() override {
        // The control goes first because it still points to the root. Deleting the root is left to
        // the fixture.
        control->ExternalRelease();
        delete root;
        ChartFixture::TearDown();
    }
    // Takes client coordinates of the control window and pumps, so the log is complete when it
    // returns.
    void ClickAt(int x, int y) {
        InputDriver::Get().MoveToClient(control->m_hWnd, x, y);
        InputDriver::Get().Click();
        PlotviaPumpMessages();
    }
    Log log;
    KvExtCOleControl* control = nullptr;
    Probe* root = nullptr;
};

// The left and top edges belong to the root, the right and bottom edges do not: 10 to 109 across
// and 10 to 59 down. The log shows control coordinates, so the root's own corner reads 10,10 and
// not 0,0.
TEST_F(TreeControl, MouseReachesTheRootOnlyInsideItsRectangle) {
    ClickAt(109, 59);
    ClickAt(110, 30); // right edge: outside
    ClickAt(30, 60);  // bottom edge: outside
    ClickAt(10, 10);
    Log downs;
    for (const std::string& e : log)
        if (e.find(":down") != std::string::npos)
            downs.push_back(e);
    EXPECT_EQ(downs, (Log{"root:down@109,59", "root:down@10,10"}));
}

TEST_F(TreeControl, HiddenRootStillGetsSizeTimerAndSessionHooks) {
    root->SetVisible(false);
    // Lets the root refuse the end of the session, so the FALSE expected below can be traced to
    // the hidden root's answer.
    root->m_allowEnd = false;
    ClickAt(50, 30);
    control->SendMessage(WM_CHAR, 'x', 1);
    control->SetTimer(5, 10);
    // Advancing the time by 15 passes the 10 ms interval without a real wait.
    AdvanceTime(15);
    control->KillTimer(5);
    control->MoveWindow(0, 0, 150, 80, TRUE);
    EXPECT_EQ(control->SendMessage(WM_QUERYENDSESSION), FALSE);
    control->SendMessage(WM_ENDSESSION, TRUE);
    bool timer = false, size = false, query = false, end = false, input = false;
    for (const std::string& e : log) {
        timer = timer || e == "root:timer";
        // Matches only the start of the entry, so the test does not depend on what follows it.
        size = size || e.rfind("root:size", 0) == 0;
        query = query || e == "root:query";
        end = end || e == "root:endsession";
        input = input || e.find(":down") != std::string::npos || e == "root:char" ||
                e.find(":move") != std::string::npos;
    }
    EXPECT_TRUE(timer);
    EXPECT_TRUE(size);
    EXPECT_TRUE(query);
    EXPECT_TRUE(end);
    EXPECT_FALSE(input);
}

// Setting a colour by hand puts the scheme at 0, the custom one. Choosing scheme 1 replaces both
// colours with the system's window colours, whatever was set before.
TEST_F(TreeControl, ColourSchemeFollowsTheCustomColours) {
    control->SetForeColor(0x010203, true);
    EXPECT_EQ(control->GetColorScheme(), 0);
    EXPECT_EQ(root->GetForeColor(), 0x010203u) << "propagated to the root";
    control->SetColorScheme(1, false);
    EXPECT_EQ(control->GetForeColor(), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(control->GetBackColor(), GetSysColor(COLOR_WINDOW));
}

TEST_F(ChartFixture, ControlWithoutRootPaintsItsBackColour) {
    auto* control = new KvExtCOleControl;
    // Pure green reads the same as a COLORREF and as 0x00RRGGBB. The two pixels checked below are
    // opposite corners of the 60 x 40 window, so the fill must reach both ends.
    control->SetBackColor(0x00FF00, false);
    ASSERT_TRUE(control->CreateControlWindow(host, RECT{0, 0, 60, 40}));
    PlotviaPumpMessages();
    InputDriver::Get().MoveToClient(control->m_hWnd, 5, 5);
    InputDriver::Get().Click(); // default handling, nothing to crash on
    PlotviaPumpMessages();
    PixelSurface s = Capture(control->m_hWnd);
    EXPECT_EQ(s.Pixel(0, 0), Rgb(0x00FF00));
    EXPECT_EQ(s.Pixel(59, 39), Rgb(0x00FF00));
    control->ExternalRelease();
}
} // namespace


namespace {
// Names the event interface. The control and the sink must both be given this same value to be
// connected.
constexpr IID kTestEvents = {0x1D2E3F40, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// The sink records the call through references to local variables, so it is disconnected before
// they go out of scope. No messages are pumped between firing and checking, which shows that the
// call is direct.
TEST_F(TreeControl, EventsReachConnectedSinksBeforeFireEventReturns) {
    control->InitializeIIDs(nullptr, &kTestEvents);
    std::vector<LONG> seen;
    DISPID fired = 0;
    auto* sink = new CDispatchEventSink(kTestEvents, [&](DISPID id, DISPPARAMS* p) {
        fired = id;
        for (UINT i = 0; i < p->cArgs; ++i)
            seen.push_back(p->rgvarg[i].lVal);
        return S_OK;
    });
    DWORD cookie = 0;
    ASSERT_EQ(control->GetEventConnectionPoint()->Advise(sink, &cookie), S_OK);
    VARIANT args[2];
    for (int i = 0; i < 2; ++i) {
        VariantInit(&args[i]);
        args[i].vt = VT_I4;
        args[i].lVal = 10 + i;
    }
    control->FireEvent(7, args, 2);
    EXPECT_EQ(fired, 7);
    // The arguments go in as 10, 11, and the sink reads rgvarg from index 0 as 11, 10, because
    // automation calls store their arguments last to first.
    EXPECT_EQ(seen, (std::vector<LONG>{11, 10})) << "declaration order reversed into the call";
    control->GetEventConnectionPoint()->Unadvise(cookie);
    sink->Release();
}

TEST_F(TreeControl, BorderStyleIsZeroOrOneAndMarksTheControlModified) {
    // Starts from a cleared flag, so that a refused value can be seen to leave it alone and an
    // accepted one to set it.
    control->SetModifiedFlag(FALSE);
    EXPECT_EQ(control->SetBorderStyle(2), E_INVALIDARG);
    EXPECT_FALSE(control->IsModified());
    EXPECT_EQ(control->SetBorderStyle(1), S_OK);
    EXPECT_TRUE(control->GetStyle() & WS_BORDER);
    EXPECT_TRUE(control->IsModified());
    EXPECT_EQ(control->SetBorderStyle(0), S_OK);
    EXPECT_FALSE(control->GetStyle() & WS_BORDER);
}

TEST_F(TreeControl, SkippedRepaintDrawsNothingOnce) {
    // Reports whether the root was drawn since the previous call. It empties the log each time, so
    // the second answer does not include the first repaint.
    auto drawn = [&] {
        bool any = false;
        for (const std::string& e : log)
            any = any || e == "root:draw";
        log.clear();
        return any;
    };
    // The request is used up by one repaint: the first invalidation draws nothing, the second
    // draws as usual.
    control->SkipNextRepaint();
    control->InvalidateControl();
    PlotviaPumpMessages();
    EXPECT_FALSE(drawn());
    control->InvalidateControl();
    PlotviaPumpMessages();
    EXPECT_TRUE(drawn());
}
} // namespace
