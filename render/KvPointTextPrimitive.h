// One line of text at an anchor point (logical, or a fraction of the visible window), aligned to
// it by alignment bits, horizontal or turned a quarter turn to read upward, optionally in a filled
// and framed box, optionally kept inside the window, and pushed sideways off a neighbouring
// scooter's label. The text "[III]" with a background equal to its colour draws a colour swatch.
#pragma once

#include "platform/gdi/GdiDefs.h"
#include "render/KvAnchorPlacement.h"
#include "render/KvDrawPrimitive.h"

#include <string>

class CFont;
class CWnd;
class KvLabelNeighbours;

class KvPointTextPrimitive : public KvDrawPrimitive {
public:
    // Alignment bits: which on-screen edge or centre of the text box lies on the anchor.
    using Align = KvAnchorPlacement::Align;
    // Gap kept between a label and the neighbour it was moved away from, in logical units.
    static constexpr int kNeighbourGap = 20;

    // Result of the layout: the box (logical, left < right and top < bottom) and the point the
    // text is drawn at with left/top alignment.
    struct Layout {
        RECT box{};
        POINT origin{};
    };

    using Mapping = KvAnchorPlacement::Mapping;

    // ---- construction -------------------------------------------------------------------
    KvPointTextPrimitive();
    explicit KvPointTextPrimitive(INT_PTR tag);

    // ---- primitive slots ----------------------------------------------------------------
    COLORREF GetColor() const override; // text colour
    void SetColor(COLORREF color) override;
    void Reset() override; // every default except the owner; empty text
    // Does not touch the undrawn flag.
    void Draw(CDC* pDC, const RECT& clip) override;

    // ---- settings -----------------------------------------------------------------------
    virtual LOGBRUSH GetBackBrush() const;
    virtual void SetBackBrush(const LOGBRUSH& brush);
    virtual DWORD GetAlignment() const;
    virtual void SetAlignment(DWORD alignment);
    virtual bool IsTransparent() const;
    virtual void SetTransparent(bool transparent);
    virtual bool IsHorizontal() const;
    virtual void SetHorizontal(bool horizontal);
    virtual bool IsKeptInside() const;
    virtual void SetKeepInside(bool keepInside);
    virtual bool IsBoxed() const;
    virtual void SetBoxed(bool boxed);
    virtual int GetWidthInChars() const;
    virtual void SetWidthInChars(int chars); // negative is stored as 0
    virtual void GetX(double& value, bool& relative) const;
    virtual void SetX(double value, bool relative);
    virtual void GetY(double& value, bool& relative) const;
    virtual void SetY(double value, bool relative);
    virtual std::u16string GetText() const;
    virtual void SetText(const std::u16string& text);

    // ---- layout (with the font selected) ----------------------------------------------------
    // Box and text origin for the device's current mapping, given the extent of "M".
    Layout ComputeLayout(CDC* pDC, SIZE letterM) const;

    // ---- links set by the creator, not owned ------------------------------------------------
    // The chart window whose width sizes the font when printing.
    void SetOwner(CWnd* owner) { m_owner = owner; }
    // Who keeps boxed labels apart (the scooter manager) and the item this label belongs to (its
    // scooter). Without both the box stays where the layout put it.
    void SetPlacement(KvLabelNeighbours* manager, const KvDrawPrimitive* record) {
        m_placementManager = manager;
        m_placementRecord = record;
    }

private:
    struct Sizes {
        int boxWidth, boxHeight;   // logical units along the screen's x and y
        int textWidth, textHeight; // what the text itself covers
    };
    Sizes MeasureSizes(CDC* pDC, SIZE letterM) const;
    POINT TextOrigin(const RECT& box, const Sizes& size, const Mapping& m) const;
    bool CreateFont(CDC* pDC, CFont& font) const;
    void DrawBox(CDC* pDC, Layout& layout);
    bool DrawSwatch(CDC* pDC, const Layout& layout, SIZE letterM);
    void DrawText(CDC* pDC, const Layout& layout);
    void AvoidNeighbours(Layout& layout);

    COLORREF m_textColor = 0;
    LOGBRUSH m_backBrush{BS_SOLID, 0xFFFFFF, HS_CROSS};
    double m_x = 0;
    bool m_xRelative = false;
    double m_y = 0;
    bool m_yRelative = false;
    std::u16string m_text;
    DWORD m_alignment = KvAnchorPlacement::kVCentre | KvAnchorPlacement::kHCentre;
    bool m_transparent = true;
    int m_horizontal = 1;
    bool m_boxed = false;
    int m_widthInChars = 0;
    bool m_keepInside = false;
    CWnd* m_owner = nullptr;
    KvLabelNeighbours* m_placementManager = nullptr;
    const KvDrawPrimitive* m_placementRecord = nullptr;
};
