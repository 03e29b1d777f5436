// Simulated user input. Every call queues one step of an input script; the steps are taken when a
// message loop (PumpMessages, AdvanceTime, or a nested loop such as a rubber band) looks for input,
// so input meant for a nested loop can be queued before the action that starts the loop. The window
// system routes each step as it routes real input: hit testing, capture, WM_SETCURSOR, double
// clicks by time and distance, key state. On x11 the steps travel through the X server as
// synthetic events, so both backends see the same script.
#pragma once

#include "platform/win/WinUser.h"

class InputDriver {
public:
    enum Button { Left = 1, Right = 2, Middle = 4 };

    static InputDriver& Get();

    void MoveTo(int screenX, int screenY);
    void MoveToClient(HWND hwnd, int x, int y); // client coordinates of hwnd, converted now
    void ButtonDown(Button button = Left);
    void ButtonUp(Button button = Left);
    void Click(Button button = Left);       // down and up
    void DoubleClick(Button button = Left); // down, up, down, up with no time between
    void KeyDown(UINT virtualKey);
    void KeyUp(UINT virtualKey);
    void Key(UINT virtualKey); // down and up
    void Char(WCHAR ch);       // one WM_CHAR to the focus window, without key messages
    // Turns the wheel where the mouse is, one step per notch (positive: away from the user).
    void Wheel(int notches);
    // A pause in the script: the clock moves on by ms (timers fire) before the next step.
    void Wait(DWORD ms);
};
