// Routing of simulated input: capture, double clicks, cursors, context menus and keys.
#include "WinTestSupport.h"

using Log = std::vector<std::string>;

namespace {
// Checks which window simulated input reaches, in which coordinates, and in what order the
// messages come. A test typically creates RecordingWnd windows, pumps and clears the log, drives
// the fixture's input object, pumps again and compares the lines picked by Only. The clearing
// matters because setting up the windows can log lines as well. Hooks run while a message is being
// handled, and one that returns false leaves the message to the window.
bool CaptureOnPress(CWnd* w, UINT m) {
    if (m == WM_LBUTTONDOWN)
        w->SetCapture();
    if (m == WM_LBUTTONUP)
        ReleaseCapture();
    return false;
}
} // namespace

TEST_F(WinTest, CaptureRoutesADragOutsideTheWindowToTheCapturingWindow) {
    RecordingWnd a("a"), b("b");
    ASSERT_TRUE(a.CreateTop(0, 0, 100, 100));
    ASSERT_TRUE(b.CreateTop(200, 0, 100, 100));
    a.hook = [&a](UINT m, WPARAM, LPARAM, LRESULT*) { return CaptureOnPress(&a, m); };
    PumpMessages();
    MessageLog().clear();
    input.MoveTo(50, 50);
    input.ButtonDown();
    // The pointer is now over b, but a holds the capture and gets the move in its own coordinates.
    // Once the button is up the capture is gone, and the next move reaches b as 260 - 200 = 60.
    input.MoveTo(250, 60);
    input.ButtonUp();
    input.MoveTo(260, 60);
    PumpMessages();
    EXPECT_EQ(Only({"MOVE_M", "LDOWN", "LUP", "CAPTURECHANGED"}),
              (Log{"a MOVE_M 50,50 mk0", "a LDOWN 50,50 mk1", "a MOVE_M 250,60 mk1",
                   "a LUP 250,60 mk0", "a CAPTURECHANGED", "b MOVE_M 60,60 mk0"}));
}

TEST_F(WinTest, TakingTheCaptureNotifiesTheWindowThatLosesIt) {
    RecordingWnd a("a"), b("b");
    ASSERT_TRUE(a.CreateTop(0, 0, 100, 100));
    ASSERT_TRUE(b.CreateTop(200, 0, 100, 100));
    a.SetCapture();
    // SetCapture returns the window that held the capture before.
    EXPECT_EQ(::SetCapture(b.m_hWnd), a.m_hWnd);
    EXPECT_EQ(Only({"CAPTURECHANGED"}), (Log{"a CAPTURECHANGED"}));
    EXPECT_EQ(CWnd::GetCapture(), &b);
}

TEST_F(WinTest, DoubleClicksNeedTheClassTheTimeAndTheDistance) {
    struct Case {
        DWORD gapMs;
        int dx;
        UINT classStyle;
        const char* second;
        const char* third; // pressed again at once, at the second press's place
    };
    // 500 ms and 2 pixels still make a double click; 501 ms or 3 pixels do not. A press that
    // failed to pair starts a new pair, so the third press is then the double click. After a
    // completed pair the third press starts over as LDOWN.
    const Case cases[] = {
        {100, 0, CS_DBLCLKS, "LDBL", "LDOWN"}, {500, 2, CS_DBLCLKS, "LDBL", "LDOWN"},
        {501, 0, CS_DBLCLKS, "LDOWN", "LDBL"}, {100, 3, CS_DBLCLKS, "LDOWN", "LDBL"},
        {100, 0, 0, "LDOWN", "LDOWN"},
    };
    for (const Case& c : cases) {
        RecordingWnd w("w");
        ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(c.classStyle), u"", WS_POPUP | WS_VISIBLE, 0,
                               0, 100, 100, nullptr, nullptr));
        PumpMessages();
        MessageLog().clear();
        input.MoveTo(20, 20);
        input.Click();
        input.Wait(c.gapMs);
        input.MoveTo(20 + c.dx, 20);
        input.Click();
        input.Click();
        PumpMessages();
        Log presses;
        // Cuts the message name out of a line such as "w LDOWN 20,20 mk1": from index 2, behind
        // the window's name, up to the next space.
        for (const std::string& line : Only({"LDOWN", "LDBL"}))
            presses.push_back(line.substr(2, line.find(' ', 2) - 2));
        EXPECT_EQ(presses, (Log{"LDOWN", c.second, c.third})) << c.gapMs << " " << c.dx;
        w.DestroyWindow();
    }
}

TEST_F(WinTest, SetCursorCarriesTheHitTestAndTheClassCursorApplies) {
    RecordingWnd top("top"), child("child");
    // The border leaves a strip outside the client area, so that 0,50 hits the border (ht18) and
    // no client move is logged there.
    ASSERT_TRUE(top.CreateTop(0, 0, 100, 100, WS_POPUP | WS_BORDER | WS_VISIBLE));
    ASSERT_TRUE(child.CreateChild(&top, 10, 10, 30, 30));
    PumpMessages();
    MessageLog().clear();
    input.MoveTo(20, 20);
    PumpMessages();
    // The child passes the message on to its parent before the class cursor is applied, which is
    // why both windows log it.
    EXPECT_EQ(Only({"SETCURSOR"}), (Log{"child SETCURSOR ht1 MOVE_M", "top SETCURSOR ht1 MOVE_M"}));
    EXPECT_EQ(GetCursorId(GetCursor()), 32515); // the child's class cursor: the cross
    MessageLog().clear();
    input.MoveTo(0, 50); // the border
    PumpMessages();
    EXPECT_EQ(Only({"SETCURSOR", "MOVE_M"}), (Log{"top SETCURSOR ht18 MOVE_M"}));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));

    child.hook = [](UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_SETCURSOR)
            return false;
        SetCursor(AfxLoadCursor(AFX_IDC_MAGNIFY));
        *r = TRUE;
        return true;
    };
    input.MoveTo(20, 20);
    PumpMessages();
    EXPECT_EQ(GetCursorId(GetCursor()), AFX_IDC_MAGNIFY);
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
}

TEST_F(WinTest, ContextMenuComesFromTheRightButtonAndTheKeyboard) {
    RecordingWnd top("top"), child("child");
    ASSERT_TRUE(top.CreateTop(100, 100, 100, 100));
    ASSERT_TRUE(child.CreateChild(&top, 10, 10, 30, 30));
    child.SetFocus();
    PumpMessages();
    MessageLog().clear();
    // 125,130 less the top window's 100,100 and the child's 10,10 is 15,20 in the child. The
    // context menu keeps screen coordinates, and the keyboard sends -1,-1 because it has no
    // position.
    input.MoveTo(125, 130);
    input.Click(InputDriver::Right);
    input.Key(VK_APPS);
    PumpMessages();
    EXPECT_EQ(Only({"RUP", "CONTEXT"}),
              (Log{"child RUP 15,20 mk0", "child CONTEXT 125,130", "top CONTEXT 125,130",
                   "child CONTEXT -1,-1", "top CONTEXT -1,-1"}));
}

TEST_F(WinTest, KeysBecomeKeyMessagesCharactersAndKeyState) {
    RecordingWnd w("w");
    ASSERT_TRUE(w.CreateTop(0, 0, 100, 100));
    bool ctrlAtPress = false;
    w.hook = [&](UINT m, WPARAM, LPARAM l, LRESULT*) {
        // The key state is read while the press is being handled, when Control must already count
        // as down; a negative value means down.
        if (m == WM_LBUTTONDOWN)
            ctrlAtPress = GetKeyState(VK_CONTROL) < 0;
        if (m == WM_KEYDOWN)
            MessageLog().push_back(((l >> 30) & 1) ? "repeat" : "first");
        return false;
    };
    PumpMessages();
    MessageLog().clear();
    input.Key('A');
    // Shift logs a "first" of its own and turns B into 66, while A and C without it give the small
    // letters 97 and 99.
    input.KeyDown(VK_SHIFT);
    input.Key('B');
    input.KeyUp(VK_SHIFT);
    input.KeyDown('C');
    input.KeyDown('C');
    input.KeyUp('C');
    // Char sends a character without a key press, so 37 has no "first" in front of it.
    input.Char(u'%');
    input.KeyDown(VK_CONTROL);
    input.MoveTo(10, 10);
    input.Click();
    input.KeyUp(VK_CONTROL);
    PumpMessages();
    EXPECT_EQ(Only({"CHAR", "first", "repeat"}),
              (Log{"first", "w CHAR 97", "first", "first", "w CHAR 66", "first", "w CHAR 99",
                   "repeat", "w CHAR 99", "w CHAR 37", "first"}));
    EXPECT_TRUE(ctrlAtPress);
    // mk9 is MK_CONTROL 8 plus MK_LBUTTON 1.
    EXPECT_EQ(Only({"LDOWN"}), (Log{"w LDOWN 10,10 mk9"}));
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
}
