/*
 * Changes a device's clip region, font and palette for a while and puts the earlier ones back.
 * Each of the three has its own flag: a second save or select does nothing, so the first state
 * remembered survives, and a restore without one does nothing either. The destructor restores what
 * is still pending, so the device must outlive the helper.
 */
#include "render/KvDCHelper.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiApi.h"
#include "render/KvStdFont.h"
#include "render/KvStdPalette.h"

template <typename F, typename P> KvDCHelper<F, P>::KvDCHelper(CDC* pDC) : m_device(pDC) {}

template <typename F, typename P> KvDCHelper<F, P>::~KvDCHelper() {
    // An exception leaving a destructor would end the program, so it stops here.
    try {
        if (m_clipSaved)
            RestoreClip();
        if (m_fontSelected)
            RestoreFont();
        if (m_paletteSelected)
            RestorePalette();
    } catch (...) {
    }
}

template <typename F, typename P> void KvDCHelper<F, P>::SaveClip() {
    if (m_clipSaved)
        return;
    // GetClipRgn fills an existing region, so one is created first; its size does not matter. A
    // result of 0 means no clip was set, and restoring then selects null to remove clipping.
    m_savedClipRegion = ::CreateRectRgn(0, 0, 1, 1);
    m_hadClip = ::GetClipRgn(m_device->GetSafeHdc(), m_savedClipRegion) > 0;
    m_clipSaved = true;
}

template <typename F, typename P> void KvDCHelper<F, P>::RestoreClip() {
    if (!m_clipSaved)
        return;
    ::SelectClipRgn(m_device->GetSafeHdc(), m_hadClip ? m_savedClipRegion : nullptr);
    ::DeleteObject(m_savedClipRegion);
    m_savedClipRegion = nullptr;
    m_clipSaved = false;
}

template <typename F, typename P> bool KvDCHelper<F, P>::IsClipSaved() const {
    return m_clipSaved;
}

template <typename F, typename P> void KvDCHelper<F, P>::SelectStdFont() {
    if (m_fontSelected)
        return;
    m_previousFont = m_device->SelectObject(static_cast<CFont*>(GetStdFont()));
    m_fontSelected = true;
}

template <typename F, typename P> void KvDCHelper<F, P>::RestoreFont() {
    if (!m_fontSelected)
        return;
    m_device->SelectObject(m_previousFont);
    m_fontSelected = false;
}

template <typename F, typename P> bool KvDCHelper<F, P>::IsFontSelected() const {
    return m_fontSelected;
}

template <typename F, typename P> void KvDCHelper<F, P>::SelectStdPalette() {
    if (m_paletteSelected)
        return;
    m_previousPalette = m_device->SelectPalette(GetStdPalette(), FALSE);
    // Selecting a palette does not map its colours to the device; realizing it does, here and
    // again on restoring.
    m_device->RealizePalette();
    m_paletteSelected = true;
}

template <typename F, typename P> void KvDCHelper<F, P>::RestorePalette() {
    if (!m_paletteSelected)
        return;
    m_device->SelectPalette(m_previousPalette, FALSE);
    m_device->RealizePalette();
    m_paletteSelected = false;
}

template <typename F, typename P> bool KvDCHelper<F, P>::IsPaletteSelected() const {
    return m_paletteSelected;
}

// The member bodies live in this source file, so this instantiation is what lets other files link
// against the helper.
template class KvDCHelper<KvStdFont, KvStdPalette>;
