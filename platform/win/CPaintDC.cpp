/*
 * Pairs BeginPaint with EndPaint, keeping m_ps from one to the other.
 */
#include "platform/win/CPaintDC.h"

#include "platform/win/CWnd.h"

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->GetSafeHwnd() : nullptr) {
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}
