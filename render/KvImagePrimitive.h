// An image annotation: a holder's picture placed at an anchor (logical, or a fraction of the
// visible window) by the alignment bits the text primitive uses, at the picture's own size or at
// a size in pixels, and moved off a neighbouring scooter label like a boxed text.
#pragma once

#include "render/KvAnchorPlacement.h"
#include "render/KvDrawPrimitive.h"

class CWnd;
class ImageHolder;
class KvLabelNeighbours;

class KvImagePrimitive : public KvDrawPrimitive {
public:
    // ---- construction -------------------------------------------------------------------
    KvImagePrimitive();
    explicit KvImagePrimitive(INT_PTR tag);

    // ---- primitive slots ----------------------------------------------------------------
    // Natural size, anchor (0, 0) absolute, no holder, no placement; alignment and size stay.
    void Reset() override;
    // Nothing without a holder. Does not touch the undrawn flag.
    void Draw(CDC* pDC, const RECT& clip) override;

    // ---- settings -----------------------------------------------------------------------
    virtual DWORD GetAlignment() const;
    virtual void SetAlignment(DWORD alignment);
    virtual SIZE GetSize() const;
    // Pixels; (0, 0) returns to the picture's own size.
    virtual void SetSize(int cx, int cy);
    virtual void GetX(double& value, bool& relative) const;
    virtual void SetX(double value, bool relative);
    virtual void GetY(double& value, bool& relative) const;
    virtual void SetY(double value, bool relative);

    bool UsesNaturalSize() const { return m_useNaturalSize; }
    // The box the picture is placed in for the device's current mapping (logical, left < right
    // and top < bottom), before the one-unit margin Draw adds; empty without a holder. On a
    // printer the screen size is scaled by the printer's resolution over the screen's.
    RECT ComputeBox(CDC* pDC) const;

    // ---- links set by the creator, not owned ------------------------------------------------
    // The picture, owned by the chart's image cache.
    void SetHolder(const ImageHolder* holder) { m_holder = holder; }
    const ImageHolder* GetHolder() const { return m_holder; }
    void SetOwner(CWnd* owner) { m_owner = owner; }
    // The scooter manager to ask for neighbouring labels and the scooter this image belongs to.
    void SetPlacement(KvLabelNeighbours* manager, const KvDrawPrimitive* record) {
        m_placementManager = manager;
        m_placementRecord = record;
    }

private:
    SIZE LogicalSize(CDC* pDC) const;
    void AvoidNeighbours(RECT& box);

    BOOL m_useNaturalSize = TRUE;
    double m_x = 0;
    double m_y = 0;
    bool m_xRelative = false;
    bool m_yRelative = false;
    DWORD m_alignment = 0;
    SIZE m_size{0, 0};
    const ImageHolder* m_holder = nullptr;
    KvLabelNeighbours* m_placementManager = nullptr;
    const KvDrawPrimitive* m_placementRecord = nullptr;
    CWnd* m_owner = nullptr; // kept for the creator; the primitive does not read it
};
