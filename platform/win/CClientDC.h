// A device for a window's client area outside the paint cycle (GetDC on construction, ReleaseDC on
// destruction), for drawing at once, such as rubber bands and drag ghosts.
#pragma once

#include "platform/gdi/CDC.h"
#include "platform/win/WinUser.h"

class CWnd;

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;
    CClientDC(const CClientDC&) = delete;
    CClientDC& operator=(const CClientDC&) = delete;

protected:
    HWND m_hWnd = nullptr;
};
