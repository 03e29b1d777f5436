// Shared fixtures of the window-system tests: a window object that records the messages it gets,
// and a fixture that gives every test a fresh headless window system.
#pragma once

#include "platform/win/CWnd.h"
#include "platform/win/InputDriver.h"
#include "platform/win/Platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// One line per message: "<name> <message>", plus details for the messages tests look at.
std::vector<std::string>& MessageLog();
std::string MessageName(UINT message);

class RecordingWnd : public CWnd {
public:
    explicit RecordingWnd(std::string name, bool logAll = false)
        : m_name(std::move(name)), m_logAll(logAll) {}

    // Runs before the default handling of a message; answer true to stop there with `result`.
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT*)> hook;
    std::string m_name;

    // A top-level window of the double-click class at a screen rectangle.
    bool CreateTop(int x, int y, int cx, int cy, DWORD style = WS_OVERLAPPED | WS_VISIBLE,
                   DWORD exStyle = 0);
    bool CreateChild(CWnd* parent, int x, int y, int cx, int cy, DWORD style = WS_VISIBLE);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool m_logAll;
};

class WinTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    InputDriver& input = InputDriver::Get();
};

// The log entries that mention any of these messages, in order.
std::vector<std::string> Only(const std::vector<std::string>& names);
