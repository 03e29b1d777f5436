// x11-demo: a window that paints with the drawing device and answers the mouse.
//
//   x11-demo [--backend x11|headless] [--screenshot FILE] [--screen FILE] [--script]
//
// Move the mouse to see its position, click to drop a marker, drag to draw a rubber band (Escape
// cancels it), double-click to clear the markers, M shows a message box, Q quits.
// --screenshot writes the window (its back buffer) and --screen the whole screen (on x11 what the
// display shows) as PNG, and the demo quits once the window has painted, after the scripted input
// when --script is given (it clicks and drags by itself).
#include "platform/gdi/CDC.h"
#include "platform/sys/WideText.h"
#include "platform/win/CPaintDC.h"
#include "platform/win/CRectTracker.h"
#include "platform/win/CWnd.h"
#include "platform/win/InputDriver.h"
#include "platform/win/Platform.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
// The handlers only change markers, band and mouse and mark the window invalid; OnPaint then
// rebuilds the whole picture from those three fields. A new thing to show needs a field here, a
// step in Draw and an Invalidate where it changes.
class DemoWnd : public CWnd {
public:
    std::vector<CPoint> markers;
    CRect band;
    CPoint mouse{-1, -1};

protected:
    // Everything is drawn into a bitmap as large as the client area and copied over in one BitBlt,
    // so half-drawn states never reach the screen.
    void OnPaint() override {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
        CBitmap* oldBitmap = mem.SelectObject(&bitmap);
        Draw(mem, client);
        dc.BitBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, SRCCOPY);
        // The bitmap must not be selected in mem when it is destroyed, and as the later local it
        // goes first.
        mem.SelectObject(oldBitmap);
    }
    // TRUE tells the caller that the background is done; Draw fills the whole client area itself.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnMouseMove(UINT, CPoint p) override {
        mouse = p;
        // A mouse move changes nothing but the status text, so only the top strip is marked
        // invalid.
        CRect status(0, 0, 400, 24);
        InvalidateRect(&status, FALSE);
    }
    void OnLButtonDown(UINT, CPoint p) override {
        CRectTracker tracker;
        tracker.m_sizeMin = CSize(6, 6);
        // A successful track replaces the band; otherwise the press counts as a click and leaves a
        // marker at its point.
        if (tracker.TrackRubberBand(this, p)) {
            band = tracker.m_rect;
            // A drag up or to the left can give left > right, which IsRectEmpty takes for empty,
            // and Draw would skip the band.
            band.NormalizeRect();
        } else {
            markers.push_back(p);
        }
        Invalidate(FALSE);
    }
    // The first press of the double-click has already gone through OnLButtonDown, so the marker it
    // left is cleared too.
    void OnLButtonDblClk(UINT, CPoint) override {
        markers.clear();
        band.SetRectEmpty();
        Invalidate(FALSE);
    }
    void OnKeyDown(UINT key, UINT, UINT) override {
        if (key == 'Q')
            PostQuitMessage(0);
        if (key == 'M')
            MessageBox(u"Can't zoom in.\nArea is too small.", u"Plotvia", MB_OKCANCEL);
    }
    void OnDestroy() override { PostQuitMessage(0); }

private:
    void Draw(CDC& dc, const CRect& client) {
        dc.FillSolidRect(&client, RGB(250, 250, 245));
        CPen grid(PS_SOLID, 1, RGB(220, 220, 230));
        CPen* oldPen = dc.SelectObject(&grid);
        for (int x = 0; x < client.right; x += 40) {
            dc.MoveTo(x, 24);
            dc.LineTo(x, client.bottom);
        }
        // The grid starts below the 24 pixel status bar; a client height of 100 gives lines at 24
        // and 64.
        for (int y = 24; y < client.bottom; y += 40) {
            dc.MoveTo(0, y);
            dc.LineTo(client.right, y);
        }
        CPen line(PS_SOLID, 3, RGB(30, 90, 200));
        dc.SelectObject(&line);
        CBrush fill(RGB(255, 200, 80));
        CBrush* oldBrush = dc.SelectObject(&fill);
        // Ellipse leaves out its right and bottom edges, so -8 and +9 give 17 pixels centred on
        // the marker.
        for (const CPoint& m : markers)
            dc.Ellipse(m.x - 8, m.y - 8, m.x + 9, m.y + 9);
        if (!band.IsRectEmpty()) {
            CBrush hatch(HS_DIAGCROSS, RGB(200, 60, 60));
            dc.SelectObject(&hatch);
            dc.Rectangle(&band);
        }
        dc.SelectObject(oldBrush);
        // oldPen comes from the first pen selection, so it is the device's own pen and not grid.
        dc.SelectObject(oldPen);
        // The bar is painted after the markers and the band, so it covers any that reach into the
        // top strip.
        dc.FillSolidRect(0, 0, client.right, 24, RGB(40, 40, 60));
        std::string text = "mouse " + std::to_string(mouse.x) + ", " + std::to_string(mouse.y) +
                           "   markers " + std::to_string(markers.size()) +
                           "   (drag: band, double-click: clear, M: box, Q: quit)";
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 255, 255));
        dc.TextOutW(6, 4, WideFromUtf8(text));
    }
};

// Hands the result back unchanged, so that the caller can fold it into the exit code.
bool Report(bool written, const std::string& path) {
    std::fprintf(stderr, written ? "x11-demo: wrote %s\n" : "x11-demo: cannot write %s\n",
                 path.c_str());
    return written;
}

void Script(HWND hwnd) {
    InputDriver& in = InputDriver::Get();
    in.MoveToClient(hwnd, 100, 120);
    in.Click();
    // The pause keeps the two clicks apart in time, so that they count as single clicks.
    in.Wait(600);
    in.MoveToClient(hwnd, 180, 200);
    in.Click();
    in.Wait(600);
    in.MoveToClient(hwnd, 260, 90);
    in.ButtonDown();
    // The moves must come while the button is down: they turn the press into a drag from (260, 90)
    // to (420, 230).
    in.MoveToClient(hwnd, 330, 150);
    in.MoveToClient(hwnd, 420, 230);
    in.ButtonUp();
    in.MoveToClient(hwnd, 300, 260);
}
} // namespace

int main(int argc, char** argv) {
    std::string backend = "x11", screenshot, screen;
    bool script = false;
    for (int i = 1; i < argc; ++i) {
        // An option that lacks its value fails the i + 1 test and ends in the usage message with
        // exit code 2.
        if (!std::strcmp(argv[i], "--backend") && i + 1 < argc)
            backend = argv[++i];
        else if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc)
            screenshot = argv[++i];
        else if (!std::strcmp(argv[i], "--screen") && i + 1 < argc)
            screen = argv[++i];
        else if (!std::strcmp(argv[i], "--script"))
            script = true;
        else {
            std::fprintf(stderr, "usage: x11-demo [--backend x11|headless] [--screenshot FILE] "
                                 "[--screen FILE] [--script]\n");
            return 2;
        }
    }
    std::string error;
    if (!PlatformStart(backend, &error)) {
        std::fprintf(stderr, "x11-demo: %s\n", error.c_str());
        return 1;
    }
    SetMessageBoxHandler(ShowMessageBoxWindow);
    DemoWnd wnd;
    // Without CS_DBLCLKS the second press would arrive as another OnLButtonDown, and the markers
    // could not be cleared.
    LPCWSTR cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_CROSS));
    if (!wnd.CreateEx(0, cls, u"Plotvia x11 demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 640,
                      400, nullptr, nullptr)) {
        std::fprintf(stderr, "x11-demo: cannot create the window\n");
        return 1;
    }
    // Only this branch runs the script; --script without an output file just opens the window.
    if (!screenshot.empty() || !screen.empty()) {
        if (script)
            Script(wnd.m_hWnd);
        // The input only invalidates the window, so its messages have to be handled before the
        // picture is saved.
        PumpMessages();
        AdvanceTime(300);
        bool ok = true;
        if (!screenshot.empty())
            ok = Report(SaveWindowPng(wnd.m_hWnd, screenshot), screenshot) && ok;
        // Report stands before "&& ok", so this file is still written when the first one failed.
        if (!screen.empty())
            ok = Report(SaveScreenPng(screen), screen) && ok;
        return ok ? 0 : 1;
    }
    MSG msg;
    // Q and the window's destruction post WM_QUIT, for which GetMessageW returns 0.
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
