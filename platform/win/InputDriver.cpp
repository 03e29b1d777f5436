#include "platform/win/InputDriver.h"

#include "platform/win/WindowSystem.h"

namespace {
void Queue(RawInput in) {
    WindowSystem::Get().backend->Inject(in);
}

RawInput Step(RawInput::Kind kind) {
    RawInput in;
    in.kind = kind;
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
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    MoveTo(p.x, p.y);
}

void InputDriver::ButtonDown(Button button) {
    RawInput in = Step(RawInput::ButtonDown);
    in.button = button;
    WindowSystem& ws = WindowSystem::Get();
    ws.SetKey(button == Right    ? VK_RBUTTON
              : button == Middle ? VK_MBUTTON
                                 : VK_LBUTTON,
              true, ws.asyncKeys);
    Queue(in);
}

void InputDriver::ButtonUp(Button button) {
    RawInput in = Step(RawInput::ButtonUp);
    in.button = button;
    WindowSystem& ws = WindowSystem::Get();
    ws.SetKey(button == Right    ? VK_RBUTTON
              : button == Middle ? VK_MBUTTON
                                 : VK_LBUTTON,
              false, ws.asyncKeys);
    Queue(in);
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
    RawInput in = Step(RawInput::KeyDown);
    in.key = virtualKey;
    WindowSystem& ws = WindowSystem::Get();
    ws.SetKey(virtualKey, true, ws.asyncKeys);
    Queue(in);
}

void InputDriver::KeyUp(UINT virtualKey) {
    RawInput in = Step(RawInput::KeyUp);
    in.key = virtualKey;
    WindowSystem& ws = WindowSystem::Get();
    ws.SetKey(virtualKey, false, ws.asyncKeys);
    Queue(in);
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

void InputDriver::Wait(DWORD ms) {
    RawInput in = Step(RawInput::Wait);
    in.ms = ms;
    Queue(in);
}
