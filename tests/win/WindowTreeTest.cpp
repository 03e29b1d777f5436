// Window lifecycle, the tree, rectangles and coordinate conversions.
#include "WinTestSupport.h"

using Log = std::vector<std::string>;

TEST_F(WinTest, CreateShowPaintDestroyComeInOrder) {
    {
        RecordingWnd top("top");
        ASSERT_TRUE(top.CreateTop(10, 20, 200, 100));
        RecordingWnd child("child");
        ASSERT_TRUE(child.CreateChild(&top, 5, 5, 50, 40));
        // Creation messages are sent at once, but paints wait for this call. That is why both
        // PAINT lines stand last, the parent's before the child's.
        PumpMessages();
        EXPECT_EQ(MessageLog(), (Log{"top CREATE", "top SIZE 200x100", "top SHOW", "top ACTIVATE",
                                     "top SETFOCUS", "child CREATE", "child SIZE 50x40",
                                     "child SHOW", "top PAINT", "child PAINT"}));
        MessageLog().clear();
        // A parent hears DESTROY before its children and NCDESTROY after them. Destroying the
        // parent also clears the child's handle, though the child wasn't destroyed by name.
        top.DestroyWindow();
        EXPECT_EQ(MessageLog(), (Log{"top KILLFOCUS", "top DESTROY", "child DESTROY",
                                     "child NCDESTROY", "top NCDESTROY"}));
        EXPECT_EQ(top.m_hWnd, nullptr);
        EXPECT_EQ(child.m_hWnd, nullptr);
    }
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(WinTest, CreateFailsCleanlyWhenCreateAnswersMinusOne) {
    RecordingWnd w("w");
    // Answering -1 to WM_CREATE refuses the window. It already has a handle by then, so it is
    // still taken down with DESTROY and NCDESTROY.
    w.hook = [](UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_CREATE)
            return false;
        *r = -1;
        return true;
    };
    EXPECT_FALSE(w.CreateTop(0, 0, 10, 10));
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_EQ(Only({"DESTROY", "NCDESTROY"}), (Log{"w DESTROY", "w NCDESTROY"}));
}

TEST_F(WinTest, RectanglesAndConversionsFollowParentsAndBorders) {
    RecordingWnd top("top");
    ASSERT_TRUE(top.CreateTop(100, 50, 300, 200, WS_POPUP | WS_BORDER | WS_VISIBLE));
    RecordingWnd child("child");
    ASSERT_TRUE(child.CreateChild(&top, 10, 20, 80, 60, WS_VISIBLE | WS_BORDER));

    CRect client;
    top.GetClientRect(&client);
    // The border takes one pixel on each side: 300 - 2 = 298 and 200 - 2 = 198.
    EXPECT_EQ(client, CRect(0, 0, 298, 198));
    CRect wr;
    child.GetWindowRect(&wr);
    // (101, 51) plus the child's position (10, 20) gives (111, 71), and its size of 80 by 60 gives
    // the other corner.
    EXPECT_EQ(wr, CRect(111, 71, 191, 131)); // top's client starts at (101, 51)
    CPoint p(0, 0);
    child.ClientToScreen(&p);
    // One pixel further in than the window rectangle, because the child has a border of its own.
    EXPECT_EQ(p, CPoint(112, 72));
    child.ScreenToClient(&p);
    EXPECT_EQ(p, CPoint(0, 0));
    // The deepest window at a point is found: (150, 100) lies in the child, (300, 200) in its
    // parent alone, and (5, 5) outside both.
    EXPECT_EQ(WindowFromPoint(POINT{150, 100}), child.m_hWnd);
    EXPECT_EQ(WindowFromPoint(POINT{300, 200}), top.m_hWnd);
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), GetDesktopWindow());

    top.MoveWindow(0, 0, 300, 200);
    child.GetWindowRect(&wr);
    // The child moves along with its parent: 0 + 1 for the border + 10 = 11, and 0 + 1 + 20 = 21.
    EXPECT_EQ(wr.TopLeft(), CPoint(11, 21));
}

TEST_F(WinTest, SetParentMovesAWindowBetweenParents) {
    RecordingWnd a("a"), b("b"), c("c");
    ASSERT_TRUE(a.CreateTop(0, 0, 100, 100));
    ASSERT_TRUE(b.CreateTop(200, 0, 100, 100));
    ASSERT_TRUE(c.CreateChild(&a, 10, 10, 20, 20));
    // The answer is the previous parent, not the new one.
    EXPECT_EQ(::SetParent(c.m_hWnd, b.m_hWnd), a.m_hWnd);
    EXPECT_EQ(::GetParent(c.m_hWnd), b.m_hWnd);
    EXPECT_TRUE(IsChild(b.m_hWnd, c.m_hWnd));
    EXPECT_FALSE(IsChild(a.m_hWnd, c.m_hWnd));
    // The child keeps its position (10, 10) relative to the parent. In b, which starts at (200,
    // 0), it covers (210, 10) to (230, 30).
    EXPECT_EQ(WindowFromPoint(POINT{215, 15}), c.m_hWnd);
    EXPECT_EQ(::SetParent(b.m_hWnd, c.m_hWnd), nullptr); // no cycles
}

TEST_F(WinTest, WindowsWithoutObjectsUseTheirClassProcedure) {
    // Static because a lambda used as a window procedure can't capture anything. It outlives the
    // test, so it is emptied first.
    static std::vector<UINT> seen;
    seen.clear();
    WNDCLASSW wc;
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        seen.push_back(m);
        return m == WM_USER ? 42 : DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = u"PlainClass";
    ASSERT_NE(RegisterClassW(&wc), 0);
    EXPECT_EQ(RegisterClassW(&wc), 0); // a second registration of the name fails
    // The class is found although its name is written in lower case.
    HWND h = CreateWindowExW(0, u"plainclass", u"title", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 42);
    WCHAR text[16];
    EXPECT_EQ(GetWindowTextW(h, text, 16), 5);
    EXPECT_EQ(std::u16string(text), u"title");
    // A handle without an object of its own gets a temporary one, and asking again gives the same
    // pointer. FromHandlePermanent doesn't count it and answers null.
    CWnd* temporary = CWnd::FromHandle(h);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary, CWnd::FromHandle(h));
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    EXPECT_TRUE(DestroyWindow(h));
    EXPECT_FALSE(IsWindow(h));
    // These two enclose a window's life: its procedure sees nothing before WM_NCCREATE or after
    // WM_NCDESTROY.
    EXPECT_EQ(seen.front(), WM_NCCREATE);
    EXPECT_EQ(seen.back(), WM_NCDESTROY);
}

TEST_F(WinTest, FocusMovesWithKillAndSetFocus) {
    RecordingWnd top("top"), a("a"), b("b");
    ASSERT_TRUE(top.CreateTop(0, 0, 100, 100));
    ASSERT_TRUE(a.CreateChild(&top, 0, 0, 10, 10));
    ASSERT_TRUE(b.CreateChild(&top, 20, 0, 10, 10));
    a.SetFocus();
    // Drops the messages of creation and of the first focus change, so that the log holds just the
    // move from a to b.
    MessageLog().clear();
    b.SetFocus();
    EXPECT_EQ(MessageLog(), (Log{"a KILLFOCUS", "b SETFOCUS"}));
    EXPECT_EQ(GetFocus(), b.m_hWnd);
    // Hiding the focused child leaves no window with the focus; it isn't passed on to the parent.
    b.ShowWindow(SW_HIDE);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WinTest, TopmostWindowsStayAboveAndPopupsCanShowWithoutActivation) {
    RecordingWnd tip("tip"), host("host"), other("other");
    // Created without WS_VISIBLE, so it isn't shown or activated yet, and host becomes the active
    // window.
    ASSERT_TRUE(
        tip.CreateTop(0, 0, 50, 50, WS_POPUP | WS_BORDER, WS_EX_TOPMOST | WS_EX_TOOLWINDOW));
    ASSERT_TRUE(host.CreateTop(0, 0, 100, 100));
    EXPECT_EQ(GetActiveWindow(), host.m_hWnd);
    // SWP_NOZORDER makes the null first argument meaningless, and SWP_NOACTIVATE lets the window
    // appear while host stays active.
    tip.SetWindowPos(nullptr, 10, 10, 30, 20, SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
    EXPECT_EQ(GetActiveWindow(), host.m_hWnd);
    EXPECT_EQ(WindowFromPoint(POINT{15, 15}), tip.m_hWnd);
    ASSERT_TRUE(other.CreateTop(0, 0, 100, 100)); // activated, but below the topmost tip
    EXPECT_EQ(WindowFromPoint(POINT{15, 15}), tip.m_hWnd);
    // Position and size are ignored because of the flags; only the order changes. Joining the
    // topmost windows puts other in front of those already there.
    other.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(WindowFromPoint(POINT{15, 15}), other.m_hWnd);
}
