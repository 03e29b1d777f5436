// Timers on the virtual clock and nested message loops inside handlers.
#include "WinTestSupport.h"

#include "platform/win/CPaintDC.h"

using Log = std::vector<std::string>;

TEST_F(WinTest, TimersFireInOrderOfTheirDueTime) {
    RecordingWnd w("w");
    ASSERT_TRUE(w.CreateTop(0, 0, 50, 50));
    PumpMessages();
    std::vector<std::pair<UINT_PTR, DWORD>> fired;
    DWORD start = GetTickCount();
    // Answers false, so the message is noted and still gets its default handling. Times are kept
    // relative to the start, as the clock needn't begin at 0.
    w.hook = [&](UINT m, WPARAM id, LPARAM, LRESULT*) {
        if (m == WM_TIMER)
            fired.emplace_back(id, GetTickCount() - start);
        return false;
    };
    EXPECT_EQ(w.SetTimer(1, 300), 1u);
    EXPECT_EQ(w.SetTimer(2, 100), 2u);
    EXPECT_EQ(w.SetTimer(3, 250), 3u);
    AdvanceTime(600);
    using Fired = std::vector<std::pair<UINT_PTR, DWORD>>;
    // Timers due at the same moment fire in the order 1, 2, 3: at 300 timer 1 comes before 2, and
    // at 500 timer 2 comes before 3.
    EXPECT_EQ(fired, (Fired{{2, 100},
                            {2, 200},
                            {3, 250},
                            {1, 300},
                            {2, 300},
                            {2, 400},
                            {2, 500},
                            {3, 500},
                            {1, 600},
                            {2, 600}}));
    fired.clear();
    EXPECT_TRUE(w.KillTimer(2));
    EXPECT_FALSE(w.KillTimer(2));
    w.SetTimer(1, 50); // setting it again restarts it
    // The clock goes from 600 to 700. Timer 3 is still set, but it is next due at 750, so only
    // timer 1 shows up.
    AdvanceTime(100);
    EXPECT_EQ(fired, (Fired{{1, 650}, {1, 700}}));
    w.DestroyWindow();
    AdvanceTime(1000); // the window's timers died with it
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(WinTest, ANestedLoopInAHandlerKeepsDispatchingTimersAndPaints) {
    RecordingWnd w("w");
    ASSERT_TRUE(w.CreateTop(0, 0, 50, 50));
    PumpMessages();
    w.hook = [&w](UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_TIMER)
            w.Invalidate(FALSE);
        if (m != WM_LBUTTONDOWN)
            return false;
        w.SetCapture();
        w.SetTimer(7, 100);
        MSG msg;
        // The null window takes messages for all windows of the thread. The button release ends
        // the loop without being dispatched.
        while (GetMessageW(&msg, nullptr, 0, 0) && msg.message != WM_LBUTTONUP)
            DispatchMessageW(&msg);
        w.KillTimer(7);
        // CAPTURECHANGED is sent from within this call, so it is logged before the line about the
        // end of the loop.
        ReleaseCapture();
        MessageLog().push_back("loop ended at " + std::to_string(GetTickCount()));
        return true;
    };
    MessageLog().clear();
    DWORD start = GetTickCount();
    // All of it is queued before the press that starts the loop.
    input.MoveTo(10, 10);
    input.ButtonDown();
    // The 100 ms timer fires at 100 and 200; 300 lies beyond the release at 250. Each firing
    // invalidates the window, which brings one paint.
    input.Wait(250);
    input.ButtonUp();
    PumpMessages();
    std::string ended = "loop ended at " + std::to_string(start + 250);
    EXPECT_EQ(Only({"LDOWN", "TIMER", "PAINT", ended, "CAPTURECHANGED"}),
              (Log{"w LDOWN 10,10 mk1", "w TIMER 7", "w PAINT", "w TIMER 7", "w PAINT",
                   "w CAPTURECHANGED", ended}));
}

TEST_F(WinTest, ANestedLoopWhoseInputRanOutEndsAndLosesTheCapture) {
    RecordingWnd w("w");
    ASSERT_TRUE(w.CreateTop(0, 0, 50, 50));
    int loops = 0;
    w.hook = [&](UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m != WM_LBUTTONDOWN)
            return false;
        w.SetCapture();
        MSG msg;
        // No release is queued, so the loop can end only when the capture is lost or GetMessageW
        // answers 0. The hook doesn't give up the capture itself; the platform has to take it
        // away.
        while (GetMessageW(&msg, nullptr, 0, 0) && GetCapture() == w.m_hWnd)
            DispatchMessageW(&msg);
        ++loops;
        return true;
    };
    input.MoveTo(10, 10);
    input.ButtonDown();
    PumpMessages();
    EXPECT_EQ(loops, 1);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WinTest, AnInjectedTimerFailureAnswersZero) {
    RecordingWnd w("w");
    ASSERT_TRUE(w.CreateTop(0, 0, 50, 50));
    // With 2 the first call still works, the second fails, and the third works again.
    PlatformInjectFault(PlatformFault::SetTimer, 2);
    EXPECT_EQ(w.SetTimer(1, 100), 1u);
    EXPECT_EQ(w.SetTimer(2, 100), 0u);
    EXPECT_EQ(w.SetTimer(3, 100), 3u);
    // A timer without a window gets an identifier chosen by the system, so only "not zero" can be
    // expected.
    EXPECT_EQ(::SetTimer(nullptr, 0, 100, nullptr) != 0, true);
}
