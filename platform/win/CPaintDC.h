// The paint device of one WM_PAINT: BeginPaint on construction, EndPaint on destruction. It draws
// into the window's part of its top-level back buffer, clipped to the update rectangle.
#pragma once

#include "platform/gdi/CDC.h"
#include "platform/win/WinUser.h"

class CWnd;

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    PAINTSTRUCT m_ps;

protected:
    HWND m_hWnd = nullptr;
};
