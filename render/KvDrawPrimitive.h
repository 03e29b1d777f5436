// The abstract base of every retained drawing element. A draw object builds primitives in its
// logical coordinates when its model or layout changes; painting only replays them.
//
// Drawing contract for every override of Draw:
//  1. return at once when !IsVisible();
//  2. create the pens, brushes and fonts needed and select them, keeping what was selected;
//  3. if IsUndrawn() && IsCoveredBy(clip): SetUndrawn(false);
//  4. draw in the device's current logical coordinates;
//  5. select back what was replaced, restore every attribute changed, delete what was created.
#pragma once

#include "plotvia/WinTypes.h"

class CDC;

class KvDrawPrimitive {
public:
    // ---- construction: without a tag the primitive's own address is its tag ----------------
    KvDrawPrimitive();
    explicit KvDrawPrimitive(INT_PTR tag);
    virtual ~KvDrawPrimitive();
    KvDrawPrimitive(const KvDrawPrimitive&) = delete;
    KvDrawPrimitive& operator=(const KvDrawPrimitive&) = delete;

    // ---- identity and state -------------------------------------------------------------
    virtual INT_PTR GetTag() const;
    virtual void SetTag(INT_PTR tag);
    // Main colour: 0x02000000 (palette-relative black) in the base; primitives with a colour
    // return it. SetColor does nothing in the base; filled primitives set pen and brush colour.
    virtual COLORREF GetColor() const;
    virtual void SetColor(COLORREF color);
    virtual bool IsUndrawn() const;
    virtual void SetUndrawn(bool undrawn);
    // Back to defaults or empty points; nothing in the base.
    virtual void Reset();
    // Whether the clip rectangle covers the primitive; true in the base.
    virtual bool IsCoveredBy(const RECT& clip) const;
    virtual void SetVisible(bool visible);
    virtual bool IsVisible() const;

    // ---- drawing ----------------------------------------------------------------------------
    // Base: clears the undrawn flag when the clip covers the primitive; draws nothing.
    virtual void Draw(CDC* pDC, const RECT& clip);
    // Always false; kept for derived primitives' slot layout.
    virtual bool HitTest(int x, int y, int tolerance);

    // Number of primitives alive in the process (leak checks in tests).
    static long GetLiveCount();

private:
    INT_PTR m_tag;
    bool m_undrawn = true;
    bool m_visible = true;
    static long s_liveCount;
};
