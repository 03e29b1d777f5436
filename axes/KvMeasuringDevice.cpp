/*
 * Borrows the desktop window's device context for as long as the object lives and measures texts
 * with it.
 */
#include "axes/KvMeasuringDevice.h"

#include "platform/gdi/CDC.h"
#include "platform/win/CWnd.h"
#include "render/KvStdDCHelper.h"

KvMeasuringDevice::KvMeasuringDevice()
    : m_window(CWnd::GetDesktopWindow()), m_dc(m_window ? m_window->GetDC() : nullptr) {
    if (m_dc) {
        m_helper = new KvStdDCHelper(m_dc);
        m_helper->SelectStdFont();
    }
}

KvMeasuringDevice::~KvMeasuringDevice() {
    // The helper was built on the device context, so it goes first.
    delete m_helper;
    if (m_dc)
        m_window->ReleaseDC(m_dc);
}

SIZE KvMeasuringDevice::Extent(const std::u16string& text) const {
    return m_dc ? m_dc->GetTextExtent(text) : SIZE{0, 0};
}
