// Timers per window and identifier, and the pauses of the input script that move the headless
// clock: a pause steps the clock from one due timer to the next, so timers fire in order of their
// due time and everything they cause is dispatched before the next one.
#include "platform/win/WindowSystem.h"

#include <algorithm>

namespace {
constexpr UINT kMinimumElapse = 10;
constexpr UINT_PTR kFirstThreadTimer = 0x7F00;

// Due time as a distance from now, so the comparison survives the clock wrapping.
bool IsDue(DWORD due, DWORD now) {
    return static_cast<std::int32_t>(due - now) <= 0;
}
} // namespace

const TimerRecord* WindowSystem::DueTimer(HWND filter) {
    DWORD now = Now();
    const TimerRecord* best = nullptr;
    for (const TimerRecord& t : timers) {
        if (!IsDue(t.due, now) || (filter && t.hwnd != filter && !IsChild(filter, t.hwnd)))
            continue;
        if (!best || static_cast<std::int32_t>(t.due - best->due) < 0 ||
            (t.due == best->due && t.seq < best->seq))
            best = &t;
    }
    return best;
}

std::optional<DWORD> WindowSystem::NextTimerDue() {
    std::optional<DWORD> next;
    DWORD now = Now();
    for (const TimerRecord& t : timers)
        if (!next || static_cast<std::int32_t>((t.due - now) - (*next - now)) < 0)
            next = t.due;
    return next;
}

void WindowSystem::KillTimersOf(HWND hwnd) {
    std::erase_if(timers, [hwnd](const TimerRecord& t) { return t.hwnd == hwnd; });
}

bool WindowSystem::StepWait() {
    if (!backend->HasVirtualClock() || input.empty() || input.front().kind != RawInput::Wait)
        return false;
    if (!waitActive) {
        waitActive = true;
        waitUntil = virtualNow + input.front().ms;
    }
    std::optional<DWORD> due = NextTimerDue();
    if (due && static_cast<std::int32_t>(*due - waitUntil) <= 0 &&
        static_cast<std::int32_t>(*due - virtualNow) > 0) {
        virtualNow = *due;
        return true;
    }
    virtualNow = waitUntil;
    waitActive = false;
    input.pop_front();
    return true;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    WindowSystem& ws = WindowSystem::Get();
    if ((hwnd && !ws.Find(hwnd)) || ws.Fail(PlatformFault::SetTimer))
        return 0;
    if (!hwnd) {
        id = kFirstThreadTimer;
        while (std::any_of(ws.timers.begin(), ws.timers.end(),
                           [id](const TimerRecord& t) { return !t.hwnd && t.id == id; }))
            ++id;
    }
    KillTimer(hwnd, id);
    TimerRecord t;
    t.hwnd = hwnd;
    t.id = id;
    t.elapse = std::max(elapseMs, kMinimumElapse);
    t.proc = proc;
    t.due = ws.Now() + t.elapse;
    t.seq = ws.timerSeq++;
    ws.timers.push_back(t);
    ws.backend->Wake();
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    WindowSystem& ws = WindowSystem::Get();
    auto n = std::erase_if(ws.timers,
                           [&](const TimerRecord& t) { return t.hwnd == hwnd && t.id == id; });
    return n ? TRUE : FALSE;
}
