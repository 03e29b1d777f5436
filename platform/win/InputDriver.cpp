/*
 * Turns the calls of an input script into RawInput steps and hands them to the running backend's
 * Inject, in the order of the calls. Click, DoubleClick and Key are made of the single down and up
 * calls, so they follow the same path. The driver object holds no state; the held keys and buttons
 * are in the window system's asyncKeys.
 */
#include "platform/win/InputDriver.h"

#include "platform/win/WindowSystem.h"

#include <cstdlib>

namespace {
constexpr int kWheelNotch = 120;

void Queue(RawInput in) {
    WindowSystem::Get().backend->Inject(in);
}

RawInput Step(RawInput::Kind kind) {
    RawInput in;
    in.kind = kind;
    return in;
}

// Buttons and keys change the state "now" at once: GetAsyncKeyState reports what the script's
// hands hold, GetKeyState waits for the step to be taken.
RawInput KeyStep(UINT virtualKey, bool down) {
    RawInput in = Step(down ? RawInput::KeyDown : RawInput::KeyUp);
    in.key = virtualKey;
    WindowSystem& ws = WindowSystem::Get();
    ws.SetKey(virtualKey, down, ws.asyncKeys);
    return in;
}

RawInput ButtonStep(InputDriver::Button button, bool down) {
    RawInput in = Step(down ? RawInput::ButtonDown : RawInput::ButtonUp);
    in.button = button;
    // Mouse buttons share the key table with the keyboard, under their virtual key codes. Whatever
    // is neither Right nor Middle counts as the left button.
    UINT vk = button == InputDriver::Right    ? VK_RBUTTON
              : button == InputDriver::Middle ? VK_MBUTTON
                                              : VK_LBUTTON;
    WindowSystem& ws = WindowSystem::Get();
    ws.SetKey(vk, down, ws.asyncKeys);
    return in;
}
} // namespace

InputDriver& InputDriver::Get() {
    static InputDriver driver;
    return driver;
}

void InputDriver::MoveTo(int screenX, int screenY) {
    RawInput in = Step(RawInput::MouseMove);
    in.screen = POINT{screenX, screenY};
    Queue(in);
}

void InputDriver::MoveToClient(HWND hwnd, int x, int y) {
    // A step stores screen coordinates, so a window that moves before the step is taken does not
    // carry the target point along.
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    MoveTo(p.x, p.y);
}

void InputDriver::ButtonDown(Button button) {
    Queue(ButtonStep(button, true));
}
void InputDriver::ButtonUp(Button button) {
    Queue(ButtonStep(button, false));
}

void InputDriver::Click(Button button) {
    ButtonDown(button);
    ButtonUp(button);
}

void InputDriver::DoubleClick(Button button) {
    Click(button);
    Click(button);
}

void InputDriver::KeyDown(UINT virtualKey) {
    Queue(KeyStep(virtualKey, true));
}
void InputDriver::KeyUp(UINT virtualKey) {
    Queue(KeyStep(virtualKey, false));
}

void InputDriver::Key(UINT virtualKey) {
    KeyDown(virtualKey);
    KeyUp(virtualKey);
}

void InputDriver::Char(WCHAR ch) {
    RawInput in = Step(RawInput::Char);
    in.ch = ch;
    Queue(in);
}

void InputDriver::Wheel(int notches) {
    // Wheel(-3) queues three steps of -120 each, and Wheel(0) queues none.
    for (int n = 0; n < std::abs(notches); ++n) {
        RawInput in = Step(RawInput::Wheel);
        in.wheel = notches > 0 ? kWheelNotch : -kWheelNotch;
        Queue(in);
    }
}

void InputDriver::Wait(DWORD ms) {
    // The pause is a step like the others: this call returns at once without waiting.
    RawInput in = Step(RawInput::Wait);
    in.ms = ms;
    Queue(in);
}
