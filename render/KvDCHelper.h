// A stack helper that selects the shared standard palette (and, on request, the standard font)
// into a device, saves the clip region around the drawing of a child, and puts back everything it
// changed when it goes out of scope. Every select is idempotent; a restore without a select does
// nothing.
#pragma once

#include "plotvia/WinTypes.h"

class CDC;
class CFont;
class CPalette;

template <typename TFont, typename TPalette> class KvDCHelper {
public:
    explicit KvDCHelper(CDC* pDC);
    // Restores clip, font and palette (in this order); errors are swallowed.
    virtual ~KvDCHelper();
    KvDCHelper(const KvDCHelper&) = delete;
    KvDCHelper& operator=(const KvDCHelper&) = delete;

    virtual void SaveClip();
    // Selects the saved region back, or removes clipping when the device had none.
    virtual void RestoreClip();
    virtual bool IsClipSaved() const;
    virtual void SelectStdFont();
    virtual void RestoreFont();
    virtual bool IsFontSelected() const;
    virtual void SelectStdPalette();
    virtual void RestorePalette();
    virtual bool IsPaletteSelected() const;

protected:
    CDC* Device() const { return m_device; }

private:
    CDC* m_device;
    bool m_clipSaved = false;
    HRGN m_savedClipRegion = nullptr;
    bool m_hadClip = false;
    bool m_fontSelected = false;
    CFont* m_previousFont = nullptr;
    bool m_paletteSelected = false;
    CPalette* m_previousPalette = nullptr;
};

class KvStdFont;
class KvStdPalette;
extern template class KvDCHelper<KvStdFont, KvStdPalette>;
