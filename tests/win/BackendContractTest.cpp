// One input script, run on every backend that can start here: the same messages must come out.
#include "WinTestSupport.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/win/CPaintDC.h"
#include "tests/RequireAll.h"

#include <chrono>
#include <cstdlib>
#include <thread>

using Log = std::vector<std::string>;

namespace {
// One input case and the log it must leave. RunScript passes run the shared input driver and the
// handles of a fresh top window and its child, then the test compares the logged lines with
// expected. Each line names the window, the message and its values, so "child LDOWN 3,4 mk1" is a
// left press at client point 3,4 with MK_LBUTTON set.
struct Script {
    const char* name;
    std::function<void(InputDriver&, HWND top, HWND child)> run;
    Log expected; // the mouse and key messages, in order
};

// Capture is taken on the press and dropped on the release, which keeps a drag reporting to the
// child after the pointer leaves it. The hook returns false even for these two messages, since it
// only adds the capture and does not answer them.
void CaptureInChild(RecordingWnd& child) {
    child.hook = [&child](UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_LBUTTONDOWN)
            child.SetCapture();
        if (m == WM_LBUTTONUP)
            ReleaseCapture();
        return false;
    };
}

const std::vector<Script>& Scripts() {
    static const std::vector<Script> scripts = {
        {"move and click",
         [](InputDriver& in, HWND top, HWND) {
             in.MoveToClient(top, 5, 5);
             in.Click();
         },
         {"top MOVE_M 5,5 mk0", "top LDOWN 5,5 mk1", "top LUP 5,5 mk0"}},
        {"double click in the child",
         [](InputDriver& in, HWND, HWND child) {
             in.MoveToClient(child, 3, 4);
             in.DoubleClick();
         },
         {"child MOVE_M 3,4 mk0", "child LDOWN 3,4 mk1", "child LUP 3,4 mk0", "child LDBL 3,4 mk1",
          "child LUP 3,4 mk0"}},
        {"drag out of the child with capture",
         [](InputDriver& in, HWND, HWND child) {
             in.MoveToClient(child, 10, 10);
             in.ButtonDown();
             // The child is 60 by 40, so this point lies outside it. Only capture brings the move
             // and the release here, with a negative client x.
             in.MoveToClient(child, -30, 70);
             in.ButtonUp();
         },
         {"child MOVE_M 10,10 mk0", "child LDOWN 10,10 mk1", "child MOVE_M -30,70 mk1",
          "child LUP -30,70 mk0"}},
        {"right click and keys",
         [](InputDriver& in, HWND top, HWND) {
             in.MoveToClient(top, 150, 90);
             in.KeyDown(VK_CONTROL);
             // The button state is a sum: MK_CONTROL (8) plus MK_RBUTTON (2) gives mk10 on the
             // press, and mk8 remains on the release. The context message carries screen
             // coordinates, so 150,90 in a window at 100,80 becomes 250,170.
             in.Click(InputDriver::Right);
             in.KeyUp(VK_CONTROL);
             // Control is already up and Shift is not held, so the key 81 yields the character
             // 113, a lower-case q.
             in.Key('Q');
         },
         {"top MOVE_M 150,90 mk0", "top KEYDOWN 17", "top RDOWN 150,90 mk10", "top RUP 150,90 mk8",
          "top CONTEXT 250,170", "top KEYUP 17", "top KEYDOWN 81", "top CHAR 113", "top KEYUP 81"}},
        {"wheel over the child turns for the focus window",
         [](InputDriver& in, HWND, HWND child) {
             in.MoveToClient(child, 5, 6);
             in.Wheel(1);
             // Two notches arrive as two messages of -120, not one of -240. Their position is on
             // the screen: 100+20+5 and 80+20+6 give 125,106.
             in.Wheel(-2);
         },
         {"child MOVE_M 5,6 mk0", "top WHEEL 120 125,106 mk0", "top WHEEL -120 125,106 mk0",
          "top WHEEL -120 125,106 mk0"}},
    };
    return scripts;
}

Log RunScript(const Script& script) {
    MessageLog().clear();
    Log out;
    {
        RecordingWnd top("top"), child("child");
        EXPECT_TRUE(top.CreateTop(100, 80, 240, 160));
        EXPECT_TRUE(child.CreateChild(&top, 20, 20, 60, 40));
        CaptureInChild(child);
        top.SetFocus();
        PumpMessages();
        AdvanceTime(600); // far from any earlier click
        // Creating, showing and focusing the windows has logged messages too; dropping them here
        // leaves just what the script causes.
        MessageLog().clear();
        script.run(InputDriver::Get(), top.m_hWnd, child.m_hWnd);
        PumpMessages();
        if (!PlatformHasVirtualClock())
            AdvanceTime(200); // let the server's events arrive
        // The log is read while both windows still exist. Messages outside this list, such as
        // PAINT, are not compared.
        out = Only({"MOVE_M", "LDOWN", "LUP", "LDBL", "RDOWN", "RUP", "CONTEXT", "KEYDOWN", "KEYUP",
                    "CHAR", "WHEEL"});
    }
    return out;
}
} // namespace

class BackendContract : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string error;
        if (!PlatformStart(GetParam(), &error)) {
            // CI has every backend; elsewhere a missing display only narrows the run.
            PLOTVIA_SKIP_WITHOUT(GetParam() << " backend unavailable: " << error);
        }
        MessageLog().clear();
    }
    // GoogleTest calls this even when SetUp skipped, so PlatformStop also follows a failed
    // PlatformStart.
    void TearDown() override { PlatformStop(); }
};

TEST_P(BackendContract, TheSameScriptGivesTheSameMessages) {
    for (const Script& script : Scripts())
        EXPECT_EQ(RunScript(script), script.expected) << script.name;
}

// The qt backend's run (tests/qt) names its own backends.
#ifndef PLOTVIA_CONTRACT_BACKENDS
#define PLOTVIA_CONTRACT_BACKENDS "headless", "x11"
#endif
INSTANTIATE_TEST_SUITE_P(Backends, BackendContract, ::testing::Values(PLOTVIA_CONTRACT_BACKENDS),
                         [](const auto& info) { return info.param; });

// The screen's pixel once it shows `expected`: a real display maps windows and answers their
// exposure in its own time (longer on a busy machine), so it is given up to two seconds.
DWORD ScreenPixelOnceShown(int x, int y, DWORD expected) {
    DWORD pixel = GetScreenPixel(x, y);
    for (int waited = 0; pixel != expected && !PlatformHasVirtualClock() && waited < 2000;
         waited += 20) {
        AdvanceTime(20);
        pixel = GetScreenPixel(x, y);
    }
    // On a timeout this is the last pixel read, so the failed comparison shows what was really on
    // the screen.
    return pixel;
}

TEST_P(BackendContract, PaintedPixelsReachTheScreen) {
    RecordingWnd w("w");
    w.hook = [&w](UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m != WM_PAINT)
            return false;
        CPaintDC dc(&w);
        dc.FillSolidRect(0, 0, 40, 30, RGB(200, 30, 10));
        dc.FillSolidRect(40, 0, 40, 30, RGB(10, 30, 200));
        return true;
    };
    ASSERT_TRUE(w.CreateTop(300, 200, 80, 30, WS_POPUP | WS_VISIBLE));
    PumpMessages();
    // A COLORREF keeps red in its low byte, while a screen pixel has it in the high one: RGB(200,
    // 30, 10) reads back as 0xC81E0A. The two fills mirror each other, so swapped channels would
    // fail both checks.
    EXPECT_EQ(ScreenPixelOnceShown(310, 210, 0xC81E0Au), 0xC81E0Au);
    // Client point 79,29, the last pixel of the 80 by 30 window.
    EXPECT_EQ(ScreenPixelOnceShown(379, 229, 0x0A1EC8u), 0x0A1EC8u);
}

// Whether the backend keeps a window's pixels or the window paints again, the screen shows what a
// window painted once the window above it is gone.
TEST_P(BackendContract, AnUncoveredWindowShowsItsPixelsAgain) {
    if (PlatformHasVirtualClock())
        GTEST_SKIP() << "headless windows are never covered";
    auto paintIn = [](RecordingWnd& w, COLORREF color) {
        // The colour is captured by value because the hook outlives this call; the window is
        // captured by reference and owns the hook.
        w.hook = [&w, color](UINT m, WPARAM, LPARAM, LRESULT*) {
            if (m != WM_PAINT)
                return false;
            CPaintDC dc(&w);
            dc.FillSolidRect(0, 0, 100, 100, color);
            return true;
        };
    };
    RecordingWnd below("below"), above("above");
    paintIn(below, RGB(200, 30, 10));
    paintIn(above, RGB(10, 30, 200));
    ASSERT_TRUE(below.CreateTop(200, 200, 100, 100, WS_POPUP | WS_VISIBLE));
    ASSERT_TRUE(above.CreateTop(220, 220, 40, 40, WS_POPUP | WS_VISIBLE));
    // The point 240,240 lies in both windows. Seeing the upper colour first proves that the lower
    // window was covered before the upper one goes.
    EXPECT_EQ(ScreenPixelOnceShown(240, 240, 0x0A1EC8u), 0x0A1EC8u);
    above.DestroyWindow();
    EXPECT_EQ(ScreenPixelOnceShown(240, 240, 0xC81E0Au), 0xC81E0Au);
}

TEST_P(BackendContract, AdvanceTimeReturnsWhenATimerHandlerOverrunsTheWait) {
    RecordingWnd w("w");
    int ticks = 0;
    w.hook = [&ticks](UINT m, WPARAM, LPARAM, LRESULT*) {
        // The first tick sleeps 60 ms, twice the 30 ms wait below, so the deadline has already
        // passed when the handler returns.
        if (m == WM_TIMER && ++ticks == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return false;
    };
    ASSERT_TRUE(w.CreateTop(0, 0, 20, 20));
    AdvanceTime(100); // nothing more comes from the server after this
    w.SetTimer(1, 10);
    auto start = std::chrono::steady_clock::now();
    AdvanceTime(30);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_GE(ticks, 1);
}
