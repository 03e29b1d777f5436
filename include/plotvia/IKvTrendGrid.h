// The grid settings of a chart as the host sees them: divisions and sub-divisions along both
// axes, line styles, widths and visibility, the grid colour and the plot background. Dual
// interface; the DISPIDs are given beside each member.
#pragma once

#include "plotvia/IDispatch.h"
#include "plotvia/KvLineStyleEnum.h"

// Declares how a host reads and changes a chart's grid, one setting at a time or in bulk. The X
// and Y members mirror each other, with each Y DISPID ten above its X counterpart: DivisionsX is 1
// and DivisionsY is 11. SetAllDivisions and SetAllStyles cover the same per-axis settings in one
// call each, while the two colours have only their own properties.
inline constexpr IID IID_IKvTrendGrid = {
    0x16F68D67, 0x322F, 0x4AF3, {0x91, 0xBA, 0xF3, 0x84, 0x81, 0xC8, 0x88, 0xB1}};

class IKvTrendGrid : public IDispatch {
public:
    virtual HRESULT get_GridColor(OLE_COLOR* pVal) = 0;           // DISPID -513
    virtual HRESULT put_GridColor(OLE_COLOR newVal) = 0;          // -513
    virtual HRESULT get_BackColor(OLE_COLOR* pVal) = 0;           // -501
    virtual HRESULT put_BackColor(OLE_COLOR newVal) = 0;          // -501
    virtual HRESULT get_DivisionsX(LONG* pVal) = 0;               // 1
    virtual HRESULT put_DivisionsX(LONG newVal) = 0;              // 1
    virtual HRESULT get_LinesXVisible(VARIANT_BOOL* pVal) = 0;    // 2
    virtual HRESULT put_LinesXVisible(VARIANT_BOOL newVal) = 0;   // 2
    virtual HRESULT get_LineStyleX(kvLineStyleEnum* pVal) = 0;    // 3
    virtual HRESULT put_LineStyleX(kvLineStyleEnum newVal) = 0;   // 3
    virtual HRESULT get_LineWidthX(LONG* pVal) = 0;               // 4
    virtual HRESULT put_LineWidthX(LONG newVal) = 0;              // 4
    virtual HRESULT get_SubDivisionsX(LONG* pVal) = 0;            // 5
    virtual HRESULT put_SubDivisionsX(LONG newVal) = 0;           // 5
    // Sub-divisions have their own visibility switch but no style or width member of their own.
    virtual HRESULT get_SubDivsXVisible(VARIANT_BOOL* pVal) = 0;  // 6
    virtual HRESULT put_SubDivsXVisible(VARIANT_BOOL newVal) = 0; // 6
    virtual HRESULT get_DivisionsY(LONG* pVal) = 0;               // 11
    virtual HRESULT put_DivisionsY(LONG newVal) = 0;              // 11
    virtual HRESULT get_LinesYVisible(VARIANT_BOOL* pVal) = 0;    // 12
    virtual HRESULT put_LinesYVisible(VARIANT_BOOL newVal) = 0;   // 12
    virtual HRESULT get_LineStyleY(kvLineStyleEnum* pVal) = 0;    // 13
    virtual HRESULT put_LineStyleY(kvLineStyleEnum newVal) = 0;   // 13
    virtual HRESULT get_LineWidthY(LONG* pVal) = 0;               // 14
    virtual HRESULT put_LineWidthY(LONG newVal) = 0;              // 14
    virtual HRESULT get_SubDivisionsY(LONG* pVal) = 0;            // 15
    virtual HRESULT put_SubDivisionsY(LONG newVal) = 0;           // 15
    virtual HRESULT get_SubDivsYVisible(VARIANT_BOOL* pVal) = 0;  // 16
    virtual HRESULT put_SubDivsYVisible(VARIANT_BOOL newVal) = 0; // 16
    // Arguments alternate between the axes and all are LONG, so a swapped pair still compiles:
    // SetAllDivisions(10, 5, 2, 4) means 10 and 5 divisions, then 2 and 4 sub-divisions, for X and
    // Y.
    virtual HRESULT SetAllDivisions(LONG NumX, LONG NumY, LONG NumSubX,
                                    LONG NumSubY) = 0; // 20
    // Unlike SetAllDivisions, this takes all the X settings first and then all the Y settings.
    virtual HRESULT SetAllStyles(kvLineStyleEnum XStyle, LONG XWidth, VARIANT_BOOL XLinesVisible,
                                 VARIANT_BOOL XSubDivsVisible, kvLineStyleEnum YStyle, LONG YWidth,
                                 VARIANT_BOOL YLinesVisible,
                                 VARIANT_BOOL YSubDivsVisible) = 0; // 21
    // The declaration has no C++ default argument, so a C++ caller must pass Visible even though
    // automation callers may omit it.
    virtual HRESULT Show(VARIANT_BOOL Visible) = 0;                 // 22 (optional, true)
};
PLV_DECLARE_IID(IKvTrendGrid, IID_IKvTrendGrid);
