// One step of user input before the window system has routed it: what the input driver queues and
// what a backend's native events become. Routing (target window, capture, double clicks) happens
// when a message loop takes the step.
#pragma once

#include "plotvia/WinTypes.h"

struct RawInput {
    enum Kind { MouseMove, ButtonDown, ButtonUp, KeyDown, KeyUp, Char, Wait };
    Kind kind = MouseMove;
    POINT screen;    // MouseMove: where the mouse goes (screen coordinates)
    UINT button = 0; // ButtonDown / ButtonUp: 1 left, 2 right, 4 middle
    UINT key = 0;    // KeyDown / KeyUp: virtual key
    WCHAR ch = 0;    // Char
    DWORD ms = 0;    // Wait: milliseconds of the pause
    bool hasTime = false;
    DWORD time = 0; // when the backend knows the event's own time (x11); else the clock at routing
};
