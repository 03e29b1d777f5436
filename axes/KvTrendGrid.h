// The automation object behind the chart's Grid property. It embeds the grid draw object,
// turns divisions, sub-divisions, styles, widths, colours and visibility into grid settings, and
// keeps the label counts of the chart's two axes in step with the divisions (one label at every
// grid line and at both edges).
#pragma once

#include <optional>

#include "axes/KvGridObject.h"
#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CInterfacePart.h"
#include "plotvia/IKvTrendGrid.h"

class KvChartServices;

inline constexpr CLSID CLSID_KvTrendGrid = {
    0xCC3AA2AF, 0x7099, 0x4727, {0xA1, 0x5D, 0xB8, 0x29, 0x04, 0x2B, 0x5E, 0x59}};

class KvTrendGrid : public CCmdTarget {
public:
    // Palette-relative grey, mapped through the look, until a colour is set.
    static constexpr COLORREF kDefaultGridColor = 0x027F7F7F;

    // ---- construction: 8 x 10 divisions with 4 and 5 sub-divisions; locks the module ---------
    KvTrendGrid();
    ~KvTrendGrid() override;

    // ---- for the chart --------------------------------------------------------------------
    // Moves the grid object from the previous chart's plot area to this one's (none: detach).
    void AttachToControl(KvChartServices* control);
    KvChartServices* GetControl() const { return m_control; }
    // Stores all four numbers and applies lines, ticks and (when attached) label counts.
    // E_INVALIDARG, nothing stored, for fewer than one division or more than 5000 lines or
    // ticks along an axis.
    HRESULT SetAllDivisions(LONG x, LONG y, LONG subX, LONG subY);
    // The divisions of the two axes exchanged (the plot orientation changed).
    void SwapAxes();
    // The vertical lines and the x ticks at these logical x (the time axis's own ticks), or back
    // on the x divisions when null.
    void PlaceXLines(const KvGridObject::Positions* positions);
    // Re-applies a grid colour through the look (the look changed).
    HRESULT SetGridColor(OLE_COLOR color);
    KvGridObject& GetGridObject() { return m_grid; }
    IKvTrendGrid* GetTrendGrid() { return &m_xTrendGrid; }

    // ---- automation members (IKvTrendGrid forwards here) ------------------------------------
    HRESULT GetGridColor(OLE_COLOR* value);
    HRESULT GetBackColor(OLE_COLOR* value);
    HRESULT PutBackColor(OLE_COLOR value);
    // alongX: the divisions across the x axis (vertical lines, x ticks); else along y.
    HRESULT GetDivisions(bool alongX, LONG* value);
    HRESULT GetDivisionsX(LONG* value) { return GetDivisions(true, value); }
    HRESULT GetDivisionsY(LONG* value) { return GetDivisions(false, value); }
    HRESULT PutDivisions(bool alongX, LONG value);
    HRESULT GetSubDivisions(bool alongX, LONG* value);
    HRESULT PutSubDivisions(bool alongX, LONG value);
    HRESULT GetLinesVisible(bool vertical, VARIANT_BOOL* value);
    HRESULT PutLinesVisible(bool vertical, VARIANT_BOOL value);
    HRESULT GetTicksVisible(bool alongX, VARIANT_BOOL* value);
    HRESULT PutTicksVisible(bool alongX, VARIANT_BOOL value);
    HRESULT GetLineStyle(bool vertical, kvLineStyleEnum* value);
    HRESULT PutLineStyle(bool vertical, kvLineStyleEnum value);
    HRESULT GetLineWidth(bool vertical, LONG* value);
    HRESULT PutLineWidth(bool vertical, LONG value);
    HRESULT SetAllStyles(kvLineStyleEnum xStyle, LONG xWidth, VARIANT_BOOL xLines,
                         VARIANT_BOOL xTicks, kvLineStyleEnum yStyle, LONG yWidth,
                         VARIANT_BOOL yLines, VARIANT_BOOL yTicks);
    HRESULT Show(VARIANT_BOOL visible);

    class XTrendGrid : public CInterfacePart<KvTrendGrid, IKvTrendGrid> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_GridColor(OLE_COLOR* p) override { return Outer()->GetGridColor(p); }
        HRESULT put_GridColor(OLE_COLOR v) override { return Outer()->SetGridColor(v); }
        HRESULT get_BackColor(OLE_COLOR* p) override { return Outer()->GetBackColor(p); }
        HRESULT put_BackColor(OLE_COLOR v) override { return Outer()->PutBackColor(v); }
        HRESULT get_DivisionsX(LONG* p) override { return Outer()->GetDivisions(true, p); }
        HRESULT put_DivisionsX(LONG v) override { return Outer()->PutDivisions(true, v); }
        HRESULT get_LinesXVisible(VARIANT_BOOL* p) override {
            return Outer()->GetLinesVisible(true, p);
        }
        HRESULT put_LinesXVisible(VARIANT_BOOL v) override {
            return Outer()->PutLinesVisible(true, v);
        }
        HRESULT get_LineStyleX(kvLineStyleEnum* p) override {
            return Outer()->GetLineStyle(true, p);
        }
        HRESULT put_LineStyleX(kvLineStyleEnum v) override {
            return Outer()->PutLineStyle(true, v);
        }
        HRESULT get_LineWidthX(LONG* p) override { return Outer()->GetLineWidth(true, p); }
        HRESULT put_LineWidthX(LONG v) override { return Outer()->PutLineWidth(true, v); }
        HRESULT get_SubDivisionsX(LONG* p) override { return Outer()->GetSubDivisions(true, p); }
        HRESULT put_SubDivisionsX(LONG v) override { return Outer()->PutSubDivisions(true, v); }
        HRESULT get_SubDivsXVisible(VARIANT_BOOL* p) override {
            return Outer()->GetTicksVisible(true, p);
        }
        HRESULT put_SubDivsXVisible(VARIANT_BOOL v) override {
            return Outer()->PutTicksVisible(true, v);
        }
        HRESULT get_DivisionsY(LONG* p) override { return Outer()->GetDivisions(false, p); }
        HRESULT put_DivisionsY(LONG v) override { return Outer()->PutDivisions(false, v); }
        HRESULT get_LinesYVisible(VARIANT_BOOL* p) override {
            return Outer()->GetLinesVisible(false, p);
        }
        HRESULT put_LinesYVisible(VARIANT_BOOL v) override {
            return Outer()->PutLinesVisible(false, v);
        }
        HRESULT get_LineStyleY(kvLineStyleEnum* p) override {
            return Outer()->GetLineStyle(false, p);
        }
        HRESULT put_LineStyleY(kvLineStyleEnum v) override {
            return Outer()->PutLineStyle(false, v);
        }
        HRESULT get_LineWidthY(LONG* p) override { return Outer()->GetLineWidth(false, p); }
        HRESULT put_LineWidthY(LONG v) override { return Outer()->PutLineWidth(false, v); }
        HRESULT get_SubDivisionsY(LONG* p) override { return Outer()->GetSubDivisions(false, p); }
        HRESULT put_SubDivisionsY(LONG v) override { return Outer()->PutSubDivisions(false, v); }
        HRESULT get_SubDivsYVisible(VARIANT_BOOL* p) override {
            return Outer()->GetTicksVisible(false, p);
        }
        HRESULT put_SubDivsYVisible(VARIANT_BOOL v) override {
            return Outer()->PutTicksVisible(false, v);
        }
        HRESULT SetAllDivisions(LONG x, LONG y, LONG subX, LONG subY) override {
            return Outer()->SetAllDivisions(x, y, subX, subY);
        }
        HRESULT SetAllStyles(kvLineStyleEnum xs, LONG xw, VARIANT_BOOL xl, VARIANT_BOOL xt,
                             kvLineStyleEnum ys, LONG yw, VARIANT_BOOL yl,
                             VARIANT_BOOL yt) override {
            return Outer()->SetAllStyles(xs, xw, xl, xt, ys, yw, yl, yt);
        }
        HRESULT Show(VARIANT_BOOL v) override { return Outer()->Show(v); }
    };

private:
    LOGPEN LinePen(bool vertical);
    // A new style and width for the vertical or horizontal lines; width y and colour are kept.
    void SetLinePen(bool vertical, UINT style, LONG width);
    void ApplyGridColor(COLORREF color);
    void ApplyXLines();
    void ApplyXTicks();
    void ApplyYTicks();
    void SetXLabels();
    void SetYLabels();

    KvChartServices* m_control = nullptr;
    KvGridObject m_grid;
    COLORREF m_gridColor = 0;
    LONG m_divisionsX = 8;
    LONG m_divisionsY = 10;
    LONG m_subDivisionsX = 4;
    LONG m_subDivisionsY = 5;
    std::optional<KvGridObject::Positions> m_xLinesAt; // lines placed by the chart, not divided

    XTrendGrid m_xTrendGrid{this};
};
