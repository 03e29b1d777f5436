// Registered messages, message boxes, metrics, backend choice and the rubber-band tracker.
#include "WinTestSupport.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/win/CPaintDC.h"
#include "platform/win/CRectTracker.h"

#include <cstdlib>

TEST_F(WinTest, RegisteredMessagesKeepTheirIdentityByName) {
    UINT a = RegisterWindowMessageW(u"KVWM_NEEDSCOOTERINFO");
    UINT b = RegisterWindowMessageW(u"KVWM_ALERTSCOOTERMOVED");
    // Win32 gives registered messages the numbers from 0xC000 up, clear of the fixed system and
    // WM_USER ranges.
    EXPECT_GE(a, 0xC000u);
    EXPECT_NE(a, b);
    // Names are compared without regard to case, so this spelling finds the number already given
    // out.
    EXPECT_EQ(RegisterWindowMessageW(u"kvwm_needscooterinfo"), a);
    EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
    // The number says which of the coming calls fails. With 1 it is the next one; the call after
    // that registers the same name normally.
    PlatformInjectFault(PlatformFault::RegisterWindowMessage, 1);
    EXPECT_EQ(RegisterWindowMessageW(u"KVWM_ALERTSCOOTERCONTEXT"), 0u);
    EXPECT_NE(RegisterWindowMessageW(u"KVWM_ALERTSCOOTERCONTEXT"), 0u);
}

TEST_F(WinTest, MessageBoxesGoThroughAReplaceableHandler) {
    // With no handler set by the test, a box is recorded and answered at once, so nothing waits
    // for a user. A null caption is accepted.
    EXPECT_EQ(MessageBoxW(nullptr, u"Can't zoom in.\nArea is too small.", nullptr, MB_OK), IDOK);
    ASSERT_EQ(GetRecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(GetRecordedMessageBoxes()[0].text, u"Can't zoom in.\nArea is too small.");
    std::u16string seen;
    // The handler holds a reference to a local variable, so the previous one must be put back
    // before this test returns.
    MessageBoxHandler previous = SetMessageBoxHandler([&](const MessageBoxRecord& box) {
        seen = box.caption;
        return IDCANCEL;
    });
    EXPECT_EQ(AfxMessageBox(u"text", MB_OKCANCEL), IDCANCEL);
    // AfxMessageBox takes no caption; the handler still gets one filled in.
    EXPECT_EQ(seen, u"Plotvia");
    SetMessageBoxHandler(previous);
    // Still the one box from the start: what a replacement handler answers isn't recorded.
    EXPECT_EQ(GetRecordedMessageBoxes().size(), 1u);
}

TEST_F(WinTest, MetricsFollowTheHeadlessScreen) {
    PlatformSetScreenSize(640, 480);
    // The fixture has already started this backend, so this is a second start, made after the size
    // was changed.
    ASSERT_TRUE(PlatformStart("headless"));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 4);
    // TearDown only stops the platform, so the screen size is set back here for the tests that
    // follow.
    PlatformSetScreenSize(1024, 768);
}

TEST_F(WinTest, AnUnknownBackendIsRefusedAndHeadlessKeepsRunning) {
    std::string error;
    EXPECT_FALSE(PlatformStart("wayland", &error));
    EXPECT_NE(error.find("wayland"), std::string::npos);
    // A refused start leaves the backend that was already running in place.
    EXPECT_EQ(PlatformBackendName(), "headless");
}

TEST_F(WinTest, X11WithoutADisplayFailsWithAReason) {
    const char* display = std::getenv("DISPLAY");
    // Copied because the pointer from getenv may no longer be valid once the variable is removed.
    // If it was unset to begin with, it stays unset at the end.
    std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    std::string error;
    EXPECT_FALSE(PlatformStart("x11", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(PlatformBackendName(), "headless");
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
}

namespace {
// A window with a pattern of colours, so that an inverted pixel anywhere is visible, which tracks
// a rubber band from every left press. A timer that runs while tracking takes a picture of the
// screen.
struct TrackerWnd : RecordingWnd {
    TrackerWnd() : RecordingWnd("w") {
        // The second drag of the Escape test, 9 pixels each way, stays just under this size.
        tracker.m_sizeMin = CSize(10, 10);
        // TrackRubberBand runs its own message loop inside this hook. Paint and timer messages
        // therefore re-enter the hook while the button-down branch is still waiting for its
        // result.
        hook = [this](UINT m, WPARAM, LPARAM l, LRESULT*) {
            if (m == WM_PAINT)
                PaintPattern();
            else if (m == WM_TIMER)
                during = CaptureScreen();
            else if (m == WM_LBUTTONDOWN)
                tracked = tracker.TrackRubberBand(this, CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l)));
            else
                return false;
            return true;
        };
    }
    bool Open() {
        if (!CreateTop(0, 0, 100, 100, WS_POPUP | WS_VISIBLE))
            return false;
        // The pattern has to be painted before the picture is taken, or the later comparisons
        // would start from an unpainted window.
        PumpMessages();
        before = CaptureScreen();
        return true;
    }
    void PaintPattern() {
        // Constructing the paint context validates the window; without it WM_PAINT would be asked
        // for again and again.
        CPaintDC dc(this);
        for (int y = 0; y < 100; y += 10)
            for (int x = 0; x < 100; x += 10)
                dc.FillSolidRect(x, y, 10, 10, RGB(x * 2, y * 2, 128));
    }
    CRectTracker tracker;
    // Neither TRUE nor FALSE, so a tracker that didn't run can't pass for one that answered.
    BOOL tracked = -1;
    PixelSurface before, during;
};

// Counts the changed pixels with x0 <= x < x1, and checks that each is the exact inverse of the
// old colour: the XOR flips all 24 colour bits.
int InvertedPixelsInRow(const PixelSurface& before, const PixelSurface& after, int y, int x0,
                        int x1) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
        if (after.Pixel(x, y) != before.Pixel(x, y)) {
            EXPECT_EQ(after.Pixel(x, y), before.Pixel(x, y) ^ 0xFFFFFF) << x << "," << y;
            ++n;
        }
    return n;
}
} // namespace

TEST_F(WinTest, RubberBandTracksAndLeavesTheScreenAsItWas) {
    TrackerWnd w;
    ASSERT_TRUE(w.Open());
    w.SetTimer(1, 10);
    input.MoveTo(80, 70);
    input.ButtonDown();
    input.MoveTo(40, 40);
    // The 10 ms timer comes due during this wait, while the band reaches to (40, 40). That is the
    // band in the picture, not the final one to (20, 30).
    input.Wait(10);
    input.MoveTo(20, 30);
    input.ButtonUp();
    PumpMessages();
    EXPECT_EQ(w.tracked, TRUE);
    EXPECT_EQ(w.tracker.m_rect, CRect(80, 70, 20, 30)); // inverted: from the press to the release
    // The band (40, 40)-(80, 70) showed with the halftone pattern: every other pixel of an edge
    // inverted, nothing inside or outside it touched.
    EXPECT_EQ(InvertedPixelsInRow(w.before, w.during, 40, 0, 100), 20);
    // The top edge covers columns 40 to 79, 40 pixels, half of which make the 20 above. Row 55
    // runs through the middle, and columns 41 to 78 leave out the sides at 40 and 79.
    EXPECT_EQ(InvertedPixelsInRow(w.before, w.during, 55, 41, 79), 0);
    EXPECT_EQ(InvertedPixelsInRow(w.before, w.during, 20, 0, 100), 0);
    EXPECT_TRUE(CaptureScreen() == w.before);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WinTest, RubberBandEndsWithoutResultOnEscapeOrATinyDrag) {
    for (bool escape : {true, false}) {
        TrackerWnd w;
        ASSERT_TRUE(w.Open());
        input.MoveTo(10, 10);
        input.ButtonDown();
        // Escape has to cancel a drag of 50 pixels, which is large enough to count. The other pass
        // moves from 10 to 19, one pixel short of the minimum of 10.
        input.MoveTo(escape ? 60 : 19, escape ? 60 : 19);
        if (escape)
            input.Key(VK_ESCAPE);
        // Released in both passes, so the second doesn't begin with the button still down.
        input.ButtonUp();
        PumpMessages();
        EXPECT_EQ(w.tracked, FALSE) << escape;
        EXPECT_TRUE(CaptureScreen() == w.before) << escape;
    }
}

TEST_F(WinTest, AMessageBoxWindowAnswersFromItsOwnLoop) {
    struct Case {
        UINT type;
        UINT key; // 0: the script runs out
        int answer;
    };
    // Escape picks Cancel where there is such a button; MB_YESNO has none and answers IDYES. When
    // the input runs out, the answer is again IDCANCEL if the box offers it, otherwise IDOK for a
    // plain MB_OK.
    const Case cases[] = {
        {MB_OKCANCEL, VK_RETURN, IDOK},
        {MB_YESNOCANCEL, VK_ESCAPE, IDCANCEL},
        {MB_YESNO, VK_ESCAPE, IDYES},
        {MB_OKCANCEL, 0, IDCANCEL},
        {MB_OK, 0, IDOK},
    };
    RecordingWnd other("other");
    ASSERT_TRUE(other.CreateTop(0, 0, 100, 100));
    PumpMessages();
    SetMessageBoxHandler(ShowMessageBoxWindow);
    for (const Case& c : cases) {
        MessageLog().clear();
        // Due every 50 ms, it fires at 50 and 100 within the wait of 120, which gives the two
        // TIMER lines expected below.
        other.SetTimer(1, 50);
        input.MoveTo(10, 10);
        input.Click(); // meant for the other window: dropped while the box is up
        input.Wait(120);
        if (c.key)
            input.Key(c.key);
        EXPECT_EQ(
            MessageBoxW(other.m_hWnd, u"Can't zoom in.\nArea is too small.", u"Plotvia", c.type),
            c.answer)
            << c.type;
        // Stopped in each pass, so that the count of the next one starts from a fresh timer.
        other.KillTimer(1);
        EXPECT_EQ(Only({"TIMER"}).size(), 2u); // the other window's timers went on
        EXPECT_TRUE(Only({"LDOWN", "LUP"}).empty());
        EXPECT_EQ(GetFocus(), other.m_hWnd);
    }
    SetMessageBoxHandler(nullptr);
    // Nothing was recorded, because the boxes went to the window handler instead.
    EXPECT_TRUE(GetRecordedMessageBoxes().empty());
}
