/*
 * Injects pointer, key and button input through the XTEST extension, over one lazily opened
 * connection that the functions share. RealInputAvailable must have returned true before the
 * others are called, because they use that connection unchecked. Without PLOTVIA_HAVE_XTEST, a
 * second set of functions reports unavailable and does nothing.
 */
#include "tests/tools/RealInput.h"

#include "platform/win/WinUser.h"

#ifdef PLOTVIA_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// A connection of its own, kept for the life of the test program.
Display* Connection() {
    static Display* dpy = XOpenDisplay(nullptr);
    return dpy;
}

} // namespace

bool RealInputAvailable() {
    int event = 0, error = 0, major = 0, minor = 0;
    return Connection() != nullptr &&
           XTestQueryExtension(Connection(), &event, &error, &major, &minor) != 0;
}

void RealPointerTo(int x, int y) {
    XTestFakeMotionEvent(Connection(), -1, x, y, 0);
    // Waits until the server has processed the motion, so the pointer has moved before the caller
    // goes on.
    XSync(Connection(), False);
}

void RealKey(UINT virtualKey) {
    // Letters become lowercase keysyms by offset: 'C' is 'A' + 2, which gives XK_a + 2, that is
    // XK_c.
    const KeySym sym = virtualKey == VK_ESCAPE ? XK_Escape : XK_a + (virtualKey - 'A');
    const KeyCode code = XKeysymToKeycode(Connection(), sym);
    XTestFakeKeyEvent(Connection(), code, True, 0);
    XTestFakeKeyEvent(Connection(), code, False, 0);
    XSync(Connection(), False);
}

void RealLeftButton(bool down) {
    XTestFakeButtonEvent(Connection(), 1, down ? True : False, 0);
    XSync(Connection(), False);
}

std::string RealFocusTitle() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(Connection(), &focus, &revert);
    char* name = nullptr;
    if (focus == None || focus == PointerRoot || !XFetchName(Connection(), focus, &name) ||
        name == nullptr)
        return {};
    std::string title = name;
    XFree(name);
    return title;
}

#else

bool RealInputAvailable() {
    return false;
}
void RealPointerTo(int, int) {}
void RealKey(UINT) {}
void RealLeftButton(bool) {}
std::string RealFocusTitle() {
    return {};
}

#endif
