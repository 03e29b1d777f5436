// The chart control as the host sees it: appearance, plot type, the model objects it owns
// (trends, grid, time scale, datasets, bars, annotations, scooters, tool tips), margins, zoom and
// the last right-click. Dual interface; members in their published order, DISPIDs beside them.
// Booleans are automation booleans (-1 true, 0 false; setters take any non-zero value as true).
//
// The control's events arrive on the outgoing dispatch interface IKvPlotviaEvents through its
// connection point (IConnectionPointContainer::FindConnectionPoint(IID_IKvPlotviaEvents)):
//   1 TrendSelected(LONG idx)
//   2 AreaSelectionChanged(VARIANT_BOOL selected, double Top, double Bottom, double Left,
//                          double Right)
//   3 ZoomChanged(LONG ZoomLevel)
//   4 ScooterMoved(LONG Handle, double xPosition)
//   5 ScooterContextMenu(LONG Handle, LONG xScreenPos, LONG yScreenPos)
//   6 MouseDown, 7 MouseUp, 8 DblClk (SHORT Button, LONG X, LONG Y)
//   9 KeyDown, 10 KeyUp (LONG Keycode)
#pragma once

#include "plotvia/IDispatch.h"
#include "plotvia/IKvChartBars.h"
#include "plotvia/IKvChartTimeScale.h"
#include "plotvia/IKvDatasets.h"
#include "plotvia/IKvScooters.h"
#include "plotvia/IKvToolTips.h"
#include "plotvia/IKvTrendAnnotations.h"
#include "plotvia/IKvTrendGrid.h"
#include "plotvia/IKvTrends.h"
#include "plotvia/KvChartEnums.h"

inline constexpr IID IID_IKvPlotvia = {
    0x1AA794F4, 0xC298, 0x498D, {0x99, 0x19, 0xFC, 0x98, 0x60, 0xD7, 0x53, 0x4F}};
inline constexpr IID IID_IKvPlotviaEvents = {
    0x36A6526E, 0x5DCC, 0x405B, {0xA6, 0xBF, 0x28, 0x2F, 0x9B, 0x75, 0x8E, 0x4F}};
// The control class, programmatic identifier "Norvane.Plotvia.1".
inline constexpr CLSID CLSID_KvPlotvia = {
    0xB098BA8A, 0x4CB3, 0x4533, {0x80, 0x22, 0xD5, 0x85, 0x4A, 0x8F, 0x84, 0xDC}};

// The DISPIDs of the events of IKvPlotviaEvents (above).
enum kvcPlotviaEventEnum : DISPID {
    kvcEventTrendSelected = 1,
    kvcEventAreaSelectionChanged = 2,
    kvcEventZoomChanged = 3,
    kvcEventScooterMoved = 4,
    kvcEventScooterContextMenu = 5,
    kvcEventMouseDown = 6,
    kvcEventMouseUp = 7,
    kvcEventDblClk = 8,
    kvcEventKeyDown = 9,
    kvcEventKeyUp = 10,
};

class IKvPlotvia : public IDispatch {
public:
    virtual HRESULT get_BackColor(OLE_COLOR* pVal) = 0;             // -501
    virtual HRESULT put_BackColor(OLE_COLOR newVal) = 0;            // -501
    virtual HRESULT get_BorderStyle(SHORT* pVal) = 0;               // -504
    virtual HRESULT put_BorderStyle(SHORT newVal) = 0;              // -504
    virtual HRESULT get_PlotType(kvcChartTypeEnum* pVal) = 0;       // 1
    virtual HRESULT put_PlotType(kvcChartTypeEnum newVal) = 0;      // 1
    virtual HRESULT get_Orientation(kvcOrientationEnum* pVal) = 0;  // 2
    virtual HRESULT put_Orientation(kvcOrientationEnum newVal) = 0; // 2
    virtual HRESULT get_AllowSelection(VARIANT_BOOL* pVal) = 0;     // 3
    virtual HRESULT put_AllowSelection(VARIANT_BOOL newVal) = 0;    // 3
    virtual HRESULT get_AllowScooters(VARIANT_BOOL* pVal) = 0;      // 4
    virtual HRESULT put_AllowScooters(VARIANT_BOOL newVal) = 0;     // 4
    virtual HRESULT get_ShowScales(VARIANT_BOOL* pVal) = 0;         // 5
    virtual HRESULT put_ShowScales(VARIANT_BOOL newVal) = 0;        // 5
    // With -9999 in *pVal on entry: 1 when Ctrl was down as the last rubber band started, else 0.
    virtual HRESULT get_ZoomLevel(LONG* pVal) = 0;                   // 6
    virtual HRESULT get_Grid(IKvTrendGrid** pVal) = 0;               // 10
    virtual HRESULT get_Trends(IKvTrends** pVal) = 0;                // 11
    virtual HRESULT get_Datasets(IKvDatasets** pVal) = 0;            // 12
    virtual HRESULT get_Bars(IKvChartBars** pVal) = 0;               // 13
    virtual HRESULT get_Annotations(IKvTrendAnnotations** pVal) = 0; // 14
    // E_FAIL while scooters are not allowed.
    virtual HRESULT get_Scooters(IKvScooters** pVal) = 0;        // 15
    virtual HRESULT get_TimeScale(IKvChartTimeScale** pVal) = 0; // 16
    // Pixels; -1 for a margin not chosen yet (before the window exists).
    virtual HRESULT GetMargins(LONG* Left, LONG* Right, LONG* Top, LONG* Bottom) = 0; // 20
    virtual HRESULT SetMargins(LONG Left, LONG Right, LONG Top, LONG Bottom) = 0;     // 21
    virtual HRESULT StartZoomMode() = 0;                                              // 22
    // Percent of the plot area: x from the left (0) to the right (100), y from the bottom (0)
    // to the top (100).
    virtual HRESULT Zoom(double Top, double Bottom, double Left, double Right) = 0; // 23
    // NumLevels <= 0 (the default): every level.
    virtual HRESULT UnZoom(LONG NumLevels) = 0;                 // 24
    virtual HRESULT GetZoomAllowed(VARIANT_BOOL* pAllowed) = 0; // 25
    // The time of the last right click, as a file-time record (hidden).
    virtual HRESULT GetLastRtMouseTime(FILETIME* pTime) = 0; // 26
    virtual HRESULT GetLastRtMouseRelativeX(double* pX) = 0; // 27
    virtual HRESULT GetLastRtMouseRelativeY(double* pY) = 0; // 28
    virtual HRESULT AboutBox() = 0;                          // -552, E_NOTIMPL
    // E_UNEXPECTED without a tool tips object.
    virtual HRESULT get_ToolTips(IKvToolTips** pVal) = 0; // 29
};
PLV_DECLARE_IID(IKvPlotvia, IID_IKvPlotvia);
