/*
 * Records what test windows receive as text lines in one process-wide log, so tests can compare
 * message sequences as strings. The window procedure writes window name, message name and decoded
 * parameters before a hook or the default handling sees the message. The fixture empties the log
 * once the headless platform has started, and a filter picks lines back out by their message word.
 */
#include "WinTestSupport.h"

#include <map>

std::vector<std::string>& MessageLog() {
    static std::vector<std::string> log;
    return log;
}

std::string MessageName(UINT message) {
    static const std::map<UINT, std::string> names = {
        {WM_CREATE, "CREATE"},
        {WM_NCCREATE, "NCCREATE"},
        {WM_DESTROY, "DESTROY"},
        {WM_NCDESTROY, "NCDESTROY"},
        {WM_SIZE, "SIZE"},
        {WM_MOVE, "MOVE"},
        {WM_SHOWWINDOW, "SHOW"},
        {WM_ACTIVATE, "ACTIVATE"},
        {WM_SETFOCUS, "SETFOCUS"},
        {WM_KILLFOCUS, "KILLFOCUS"},
        {WM_PAINT, "PAINT"},
        {WM_ERASEBKGND, "ERASE"},
        {WM_TIMER, "TIMER"},
        {WM_SETCURSOR, "SETCURSOR"},
        {WM_MOUSEMOVE, "MOVE_M"},
        {WM_LBUTTONDOWN, "LDOWN"},
        {WM_LBUTTONUP, "LUP"},
        {WM_LBUTTONDBLCLK, "LDBL"},
        {WM_RBUTTONDOWN, "RDOWN"},
        {WM_RBUTTONUP, "RUP"},
        {WM_RBUTTONDBLCLK, "RDBL"},
        {WM_MBUTTONDOWN, "MDOWN"},
        {WM_MBUTTONUP, "MUP"},
        {WM_CONTEXTMENU, "CONTEXT"},
        {WM_KEYDOWN, "KEYDOWN"},
        {WM_KEYUP, "KEYUP"},
        {WM_CHAR, "CHAR"},
        {WM_MOUSEWHEEL, "WHEEL"},
        {WM_CAPTURECHANGED, "CAPTURECHANGED"},
        {WM_MOUSEACTIVATE, "MOUSEACTIVATE"},
        {WM_NCHITTEST, "NCHITTEST"},
    };
    auto it = names.find(message);
    return it == names.end() ? "0x" + std::to_string(message) : it->second;
}

namespace {
std::string Details(UINT message, WPARAM w, LPARAM l) {
    // Both coordinates are read as signed 16-bit values, so a point left of the origin logs as -5,
    // not 65531.
    auto x = std::to_string(GET_X_LPARAM(l));
    auto y = std::to_string(GET_Y_LPARAM(l));
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        return " " + x + "," + y + " mk" + std::to_string(w);
    case WM_CONTEXTMENU:
        return " " + x + "," + y;
    case WM_MOUSEWHEEL:
        // The wheel turn is a signed high word: without the cast 0xFF88 would log as 65416 instead
        // of -120.
        return " " + std::to_string(static_cast<SHORT>(HIWORD(w))) + " " + x + "," + y + " mk" +
               std::to_string(LOWORD(w));
    case WM_SETCURSOR:
        return " ht" + std::to_string(static_cast<SHORT>(LOWORD(l))) + " " + MessageName(HIWORD(l));
    case WM_TIMER:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        return " " + std::to_string(w);
    case WM_SIZE:
        return " " + std::to_string(LOWORD(l)) + "x" + std::to_string(HIWORD(l));
    default:
        return "";
    }
}

bool Interesting(UINT message) {
    return message != WM_NCHITTEST && message != WM_MOUSEACTIVATE && message != WM_NCCREATE &&
           message != WM_ERASEBKGND && message != WM_MOVE;
}
} // namespace

bool RecordingWnd::CreateTop(int x, int y, int cx, int cy, DWORD style, DWORD exStyle) {
    // Without CS_DBLCLKS the second press of a double click would arrive as a plain button-down
    // message.
    LPCWSTR cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW));
    return CreateEx(exStyle, cls, u"", style, x, y, cx, cy, nullptr, nullptr) != FALSE;
}

bool RecordingWnd::CreateChild(CWnd* parent, int x, int y, int cx, int cy, DWORD style) {
    LPCWSTR cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_CROSS));
    // The size becomes a far corner: 10,20 with size 30x40 gives the rectangle 10,20,40,60. Each
    // child gets the id 1, so siblings cannot be told apart by id.
    return CreateEx(0, cls, u"", style | WS_CHILD, CRect(x, y, x + cx, y + cy), parent, 1) != FALSE;
}

LRESULT RecordingWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Logged before the hook runs, so a message shows up even when the hook stops it.
    if (m_logAll || Interesting(message))
        MessageLog().push_back(m_name + " " + MessageName(message) +
                               Details(message, wParam, lParam));
    LRESULT result = 0;
    if (hook && hook(message, wParam, lParam, &result))
        return result;
    return CWnd::WindowProc(message, wParam, lParam);
}

void WinTest::SetUp() {
    ASSERT_TRUE(PlatformStart("headless"));
    MessageLog().clear();
}

void WinTest::TearDown() {
    PlatformStop();
}

namespace {
// Lines are "<window> <message> ..."; free-form lines match as a whole.
bool Mentions(const std::string& line, const std::string& name) {
    if (line == name)
        return true;
    size_t start = line.find(' ');
    if (start == std::string::npos)
        return false;
    // In "main LDOWN 5,6 mk1" start is 4 and end is 10, which leaves the 5 characters of LDOWN. A
    // window name with a space would shift the words and break the match.
    size_t end = line.find(' ', start + 1);
    return line.substr(start + 1, end == std::string::npos ? end : end - start - 1) == name;
}
} // namespace

std::vector<std::string> Only(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& line : MessageLog())
        for (const std::string& n : names)
            if (Mentions(line, n)) {
                out.push_back(line);
                // One match is enough, so a line that fits several names is still copied once.
                break;
            }
    return out;
}
