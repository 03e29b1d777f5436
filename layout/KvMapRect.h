// A scoped device mapping: sets a device's window and viewport so that a logical rectangle lands
// in a device rectangle, optionally clips to that rectangle, and puts everything back on Restore
// or destruction. Also offers the same mapping per axis as two value scales.
#pragma once

#include "layout/KvValueScale.h"

class CDC;

class KvMapRect {
public:
    // ---- construction -------------------------------------------------------------------
    // No device; nothing applied.
    KvMapRect();
    // Stores the values, builds the scales and applies the mapping to pDC at once.
    KvMapRect(CDC* pDC, const RECT& deviceRect, const RECT& logicalRect, bool clip = true,
              int mapMode = 8, DWORD origin = 0x11, bool setViewportOrigin = true);
    virtual ~KvMapRect(); // restores when still applied; deletes the saved clip region
    KvMapRect(const KvMapRect&) = delete;
    KvMapRect& operator=(const KvMapRect&) = delete;

    // ---- settings -----------------------------------------------------------------------
    virtual void SetClip(bool clip);
    virtual bool GetClip() const;
    virtual void SetDeviceRect(const RECT& rect);
    virtual void GetDeviceRect(RECT& rect) const;
    virtual void SetLogicalRect(const RECT& rect);
    virtual void GetLogicalRect(RECT& rect) const;
    virtual void SetMapMode(int mode);
    virtual int GetMapMode() const;
    virtual void SetOrigin(DWORD origin);
    virtual DWORD GetOrigin() const;

    // ---- mapping ------------------------------------------------------------------------------
    // No-op when applied already, without a device, or when either rectangle is empty.
    void Apply(CDC* pDC, bool setViewportOrigin);
    void Restore();
    void RebuildScales();
    bool IsApplied() const { return m_applied; }
    // Converts a clip rectangle given in device units of the mapped area to logical units;
    // false (unchanged) when it does not intersect the logical rectangle.
    bool ClipToLogical(RECT& rect);

    const KvValueScale<int, int>& XScale() const { return m_xScale; }
    const KvValueScale<int, int>& YScale() const { return m_yScale; }

private:
    bool m_hadClipRegion = false;
    HRGN m_savedClipRegion = nullptr;
    POINT m_savedViewportOrg{};
    SIZE m_savedViewportExt{};
    POINT m_savedWindowOrg{};
    SIZE m_savedWindowExt{};
    int m_savedMapMode = 0;
    bool m_clip = true;
    CDC* m_device = nullptr;
    RECT m_deviceRect{};
    RECT m_logicalRect{};
    int m_mapMode = 8;
    DWORD m_origin = 0x11;
    bool m_applied = false;
    KvValueScale<int, int> m_xScale;
    KvValueScale<int, int> m_yScale;
};
