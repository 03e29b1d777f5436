#include "control/KvExtCOleControl.h"
#include "platform/win/InputDriver.h"
#include "tests/control/ChartFixture.h"
#include "tests/layout/Probe.h"

namespace {
using Log = std::vector<std::string>;

// A bare tree-hosting control of 200 x 100 whose root is a probe on (10, 10)-(110, 60).
struct TreeControl : ChartFixture {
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
        control->ExternalRelease();
        delete root;
        ChartFixture::TearDown();
    }
    void ClickAt(int x, int y) {
        InputDriver::Get().MoveToClient(control->m_hWnd, x, y);
        InputDriver::Get().Click();
        PlotviaPumpMessages();
    }
    Log log;
    KvExtCOleControl* control = nullptr;
    Probe* root = nullptr;
};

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
    root->m_allowEnd = false;
    ClickAt(50, 30);
    control->SendMessage(WM_CHAR, 'x', 1);
    control->SetTimer(5, 10);
    AdvanceTime(15);
    control->KillTimer(5);
    control->MoveWindow(0, 0, 150, 80, TRUE);
    EXPECT_EQ(control->SendMessage(WM_QUERYENDSESSION), FALSE);
    control->SendMessage(WM_ENDSESSION, TRUE);
    bool timer = false, size = false, query = false, end = false, input = false;
    for (const std::string& e : log) {
        timer = timer || e == "root:timer";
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
