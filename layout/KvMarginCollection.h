// The root of the chart's layout: a 3 x 3 grid of cells around a centre (the plot area). Cells:
// 0 top-left, 1 top, 2 top-right, 3 left, 4 centre, 5 right, 6 bottom-left, 7 bottom,
// 8 bottom-right. Margin bands have fixed pixel sizes; the centre takes the rest. Each cell owns a
// border primitive (tag = cell number) in the collection's graphic and an inset that keeps its
// child clear of visible borders. Cell numbers outside 0..8 throw std::invalid_argument.
#pragma once

#include "layout/KvStdDrawCollection.h"

#include <array>

class KvBorderPrimitive;

class KvMarginCollection : public KvStdDrawCollection {
public:
    // ---- construction -------------------------------------------------------------------
    KvMarginCollection();
    explicit KvMarginCollection(CWnd* window);

    // ---- cells ----------------------------------------------------------------------------
    // Shows the bands the cell touches, adopts the child, shows its border, lays out. False when
    // the cell is occupied.
    virtual bool AttachCell(KvStdDrawObject* child, int cell);
    // Empties the cell (the child is not deleted); the bands stay as they are.
    virtual bool DetachCell(int cell);
    virtual bool DetachChild(KvStdDrawObject* child);

    // ---- margins in pixels: values <= 0 are stored as 1; getters give 0 for hidden bands --------
    virtual void SetTopMargin(int pixels);
    virtual int GetTopMargin();
    virtual void SetBottomMargin(int pixels);
    virtual int GetBottomMargin();
    virtual void SetLeftMargin(int pixels);
    virtual int GetLeftMargin();
    virtual void SetRightMargin(int pixels);
    virtual int GetRightMargin();
    virtual void ShowTopMargin(bool show);
    virtual bool IsTopMarginShown();
    virtual void ShowBottomMargin(bool show);
    virtual bool IsBottomMarginShown();
    virtual void ShowLeftMargin(bool show);
    virtual bool IsLeftMarginShown();
    virtual void ShowRightMargin(bool show);
    virtual bool IsRightMarginShown();

    // ---- borders ------------------------------------------------------------------------------
    virtual void SetShadowColor(COLORREF color);
    virtual COLORREF GetShadowColor();
    virtual void SetHighlightColor(COLORREF color);
    virtual COLORREF GetHighlightColor();
    // Hundredths of an inch; negative values are ignored.
    virtual void SetBorderWidth(int width);
    virtual int GetBorderWidth();
    // Style 0 none, 1 ridge, 2 groove, 3 sunken, 4 raised, 5 flat; themed sets the border's
    // themed-colour flag (false leaves it as it was).
    virtual void SetCellBorderStyle(int cell, int style, bool themed);
    virtual int GetCellBorderStyle(int cell);
    virtual void SetCellBorderVisible(int cell, bool visible);
    virtual bool IsCellBorderVisible(int cell);

    // ---- overrides ----------------------------------------------------------------------
    void SetWindowRect(const RECT& rect) override;
    void SetLogicalRect(const RECT& rect) override;
    void SetColorScheme(int scheme, bool propagate) override;
    void SetForeColor(COLORREF color, bool propagate) override;
    void SetWindow(CWnd* window) override;
    void OnSize(UINT type, int cx, int cy) override;
    void UpdateSysColors() override;

    // Places every attached child in its cell (children with their own windows are moved).
    void Layout();
    // The pixel rectangle of a cell by the current extent and margins (before insets).
    RECT GetCellRect(int cell);
    SIZE GetInset(int cell);

private:
    static constexpr int kMaxMargin = 1 << 20; // pixels
    void Construct();
    void CheckCell(int cell);
    KvBorderPrimitive* Border(int cell);
    void ApplyMargin(int& field, int pixels);
    void RecomputeInsets();
    void ReadResolution(CWnd* window);
    void PlaceChild(KvStdDrawObject* child, const RECT& rect);

    int m_leftMargin = 60;
    int m_rightMargin = 60;
    int m_topMargin = 20;
    int m_bottomMargin = 20;
    bool m_leftShown = false;
    bool m_rightShown = false;
    bool m_topShown = false;
    bool m_bottomShown = false;
    int m_borderWidth = 0;
    std::array<SIZE, 9> m_insets{};
    COLORREF m_shadowColor = 0;
    COLORREF m_highlightColor = 0;
    int m_dpiX = 1;
    int m_dpiY = 1;
};
