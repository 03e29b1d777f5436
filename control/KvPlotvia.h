// The chart control: the object a host places in its window. It owns the chart's model objects,
// builds the fixed layout tree when its window is created (a margin collection whose centre is the
// plot area, with the value axis on the left, the time or x axis at the bottom and the nine
// annotation areas around), owns the margins and colours, and is what model objects call when
// something they show has changed.
//
// Model objects reach the chart through KvChartServices only. Those of later subsystems
// (datasets, bars, scooters, annotations, tool tips) join at the marked places in KvPlotvia.cpp:
// CreateModelObjects, AttachToTree, DetachModelObjects and ReleaseModelObjects. The automation
// surface (IKvPlotvia, its member table and events) is in KvPlotviaAutomation.cpp.
#pragma once

#include "axes/KvMultiAxis.h"
#include "control/KvChartZoomInfo.h"
#include "control/KvExtCOleControl.h"
#include "kvtime/IKvTimeConverter.h"
#include "kvtime/IKvTimeSettings.h"
#include "layout/KvChartServices.h"
#include "layout/KvMarginCollection.h"
#include "layout/KvOverlayCollection.h"
#include "platform/ole/CInterfacePart.h"
#include "platform/ole/CSupportErrorInfoPart.h"
#include "plotvia/IKvAxisTicks.h"
#include "plotvia/IKvChartFollow.h"
#include "plotvia/IKvChartScaleEvents.h"
#include "plotvia/IKvPlotvia.h"
#include "plotvia/KvChartEnums.h"
#include "plotvia/KvChartMessages.h"
#include "plotvia/OleTypes.h"
#include "render/ImageHolder.h"
#include "render/KvRectanglePrimitive.h"
#include "render/KvXORRectanglePrimitive.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class KvAnnotations;
class KvBars;
class KvChartFollow;
class KvDatasets;
class KvTimeScale;
class IKvChartTimeScale;
class KvToolTips;
class KvScooters;
class KvTrends;
class KvTrendGrid;
struct KvScooterInfo;

class KvPlotvia : public KvExtCOleControl, public KvChartServices {
public:
    // ---- construction -------------------------------------------------------------------
    KvPlotvia();
    ~KvPlotvia() override;

    // ---- slots for derived controls --------------------------------------------------------
    KvOverlayCollection* GetPlotLayers() override;
    // Refreshes the scooters, then invalidates rect of the control (all of it when null).
    void InvalidateChart(const RECT* rect = nullptr) override;
    // FindChartInterface first, then the control's own interfaces.
    virtual HRESULT QueryChartInterface(REFIID iid, void** ppv);
    virtual ULONG AddRefChart();
    virtual ULONG ReleaseChart();
    virtual void* FindChartInterface(REFIID iid);

    // ---- margins and colours ------------------------------------------------------------------
    // Stores each value that differs and passes it to the layout (which shows <= 0 as 1 pixel).
    void ApplyMargins(int left, int right, int top, int bottom) override;
    void GetMarginValues(int& left, int& right, int& top, int& bottom) const override;
    // BackColor: the whole-control background (themed on screen) and the axes' back colour.
    void ApplyBackColor(OLE_COLOR color);
    // KVWM_SHOWBACKCOLOR: a BackColor other than the defaults paints the background solid.
    void ShowBackColor(bool show);
    OLE_COLOR GetBackColorProperty() const { return m_backColorProperty; }
    // The plot area's background, also the first fill of every paint.
    void SetPlotBackColor(COLORREF color) override;
    COLORREF GetPlotBackColor() const override { return m_plotBackColor; }

    // ---- the layout tree ------------------------------------------------------------------------
    // 1 top-left, 2 top, 3 top-right, 4 left, 5 centre, 6 right, 7 bottom-left, 8 bottom,
    // 9 bottom-right; null for any other value.
    KvStdDrawObject* GetAreaObject(int area) override;
    // Removes and deletes every annotation primitive of the nine areas (top-left to bottom-right)
    // and every cached image, then invalidates.
    void ClearAnnotations() override;
    ImageHolder* FindImage(const std::u16string& key) override;
    ImageHolder* KeepImage(const std::u16string& key, std::unique_ptr<ImageHolder> holder) override;
    KvMarginCollection& GetLayoutRoot() { return m_layoutRoot; }
    KvOverlayCollection* GetPlotArea() override { return &m_plotArea; }
    KvMultiAxis& GetXAxis() { return m_xAxis; }
    KvMultiAxis& GetValueAxis() { return m_valueAxis; }
    KvStdDrawObject& GetScooterBand() { return m_scooterBand; }
    KvXORRectanglePrimitive& GetSelectionRect() { return m_selectionRect; }
    // Division counts on the axis that carries x / y in the current orientation.
    void SetXDivisions(int count) override;
    void SetYDivisions(int count) override;

    // ---- axis refresh and chart value services (defined with the trend services) --------------
    void UpdateValueAxis() override;
    void UpdateTimeAxis() override;
    void RebuildXYPlots() override;
    void SetXYRange(double minimum, double maximum) override;
    void MakeTimeText(LONGLONG fileTime, std::u16string& text) override;
    SAFEARRAY* MapValuesToPixels(const VARIANT& values, const VARIANT& minimum,
                                 const VARIANT& maximum, int pixelAtMin, int pixelAtMax) override;
    int DateToX(DATE date) override;
    // A following chart moves its time range on to newest (KvChartFollow).
    void NewSamples(LONGLONG newest) override;
    KvChartFollow& GetFollow() { return *m_follow; }

    // ---- state read by the model objects
    // ----------------------------------------------------------
    bool HasWindow() const { return m_hWnd != nullptr; }
    HWND GetChartWindow() const override { return m_hWnd; }
    POINT GetContextMenuPoint() const override { return KvExtCOleControl::GetContextMenuPoint(); }
    LONG GetPlotType() const override { return m_plotType; }
    LONG GetOrientation() const override { return m_orientation; }
    void GetGridDivisions(LONG& x, LONG& y) const override;
    IDispatch* GetChartDispatch() override { return GetIDispatch(TRUE); }
    void MarkChartModified() override { SetModifiedFlag(TRUE); }
    BOOL GetAllowScooters() const { return m_allowScooters; }
    void SetAllowScooters(BOOL allow) { m_allowScooters = allow; }
    // The automation interface (also the object's IDispatch and identity), no reference added.
    IKvPlotvia* GetPlotviaInterface() { return &m_xPlotvia; }
    KvTimeScale* GetTimeScale() { return m_timeScale; }
    KvTimeScale* GetChartTimeScale() override { return m_timeScale; }
    KvTrends* GetTrends() { return m_trends; }
    KvBars* GetBars() { return m_bars; }
    KvDatasets* GetDatasets() { return m_datasets; }
    KvTrendGrid* GetGrid() { return m_grid; }
    KvAnnotations* GetAnnotations() { return m_annotations; }
    KvToolTips* GetToolTips() { return m_toolTips; }
    KvScooters* GetScooters() { return m_scooters; }
    IKvTimeConverter* GetTimeConverter() override { return m_timeConverter; }
    IKvTimeSettings* GetTimeSettings() { return m_timeSettings; }
    int GetZoomLevel() const { return m_zoomLevel; }
    bool IsMarginFitPending() const override { return m_pendingMarginFit; }
    void SetMarginFitPending(bool pending) override { m_pendingMarginFit = pending; }
    UINT GetNeedScooterInfoMessage() const { return m_msgNeedScooterInfo; }
    UINT GetAlertScooterMovedMessage() const { return m_msgAlertScooterMoved; }
    UINT GetAlertScooterContextMessage() const { return m_msgAlertScooterContext; }

    // ---- painting -------------------------------------------------------------------------------
    // A printed control wider than 1000 pixels gets 24 more pixels of right margin for the print.
    void OnDraw(CDC* pDC, const RECT& bounds, const RECT& invalid) override;
    // Trends whose sources reduce their samples to the picture read them again for the view
    // they show now (a zoom or a new plot size since the last paint).
    void BeforePaint() override;
    // Drawn into another device (a print, a document, an image at another resolution), those
    // trends read every logical column's samples first, which any device's columns lie within;
    // the next paint of the window asks for its own view again.
    void OnPrintClient(CDC* pDC, UINT flags) override;

    // ---- stored properties (KvPlotviaAutomation.cpp) -------------------------------------------
    // "BackColor", "BorderStyle", "PlotType", "PlotOrientation", "AllowSelection",
    // "AllowScooters" and "ShowScales", after the version 1.0.
    void DoPropExchange(CPropExchange* pPX) override;

    // ---- selection and zoom (KvPlotviaInput.cpp); rectangles in the plot area's logical units --
    // Selection allowed, below level 10, on a standard or XY chart.
    bool CanSelect() const;
    // Hides a shown selection and tells the host (nothing when there is none).
    void ClearSelection();
    // Shows rect as the selection (hidden when empty) and tells the host in percent.
    void SelectArea(const RECT& rect);
    // After a rubber band drawn with Ctrl: rect spans the plot across the value axis.
    void SpanSelection(const RECT& plot, RECT& rect) const;
    // One level in: the chart's time range and every trend's ranges from rect.
    void ZoomToRect(const RECT& rect);
    // n levels out (all when n exceeds the level); the host hears the new level in any case.
    void UnZoomLevels(int n);
    // The next rubber band zooms instead of selecting.
    void StartZoomMode();
    // Percent of the plot: x from the left (0) to the right (100), y from the bottom (0) up.
    void ZoomPercent(double top, double bottom, double left, double right);
    // The texts and colours of a scooter at record.x: from the trends on standard and histogram
    // charts, from the datasets or bars on XY and custom charts.
    void FillScooterInfo(LONG handle, KvScooterInfo& record);
    void FillScooterInfoAtX(KvScooterInfo& record);
    BOOL IsZoomModeArmed() const { return m_zoomModeArmed; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // ---- input (KvPlotviaInput.cpp): each fires its event first, then the base handling;
    // mouse moves feed the tool tips (KvPlotvia.cpp) ----------
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnMButtonDown(UINT flags, CPoint point) override;
    void OnMButtonUp(UINT flags, CPoint point) override;
    void OnMButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnRButtonDblClk(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT key, UINT repeat, UINT flags) override;
    int OnCreate(LPCREATESTRUCTW cs) override;
    void OnDestroy() override;
    void OnFinalRelease() override;

    // ---- property setters of the automation surface (KvPlotviaAutomation.cpp) ------------------
    // Each stores a value that differs, applies it as the member describes and marks the control
    // modified.
    void SetPlotType(LONG type);
    void SetOrientation(LONG orientation);
    void SetAllowSelection(BOOL allow);
    void ChangeAllowScooters(BOOL allow);
    void SetShowScales(BOOL show);
    BOOL GetShowScales() const { return m_showScales; }
    void OnPropertiesLoaded() override;
    BOOL GetAllowSelection() const { return m_allowSelection; }

    class XPlotvia : public CInterfacePart<KvPlotvia, IKvPlotvia> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_BackColor(OLE_COLOR* pVal) override;
        HRESULT put_BackColor(OLE_COLOR newVal) override;
        HRESULT get_BorderStyle(SHORT* pVal) override;
        HRESULT put_BorderStyle(SHORT newVal) override;
        HRESULT get_PlotType(kvcChartTypeEnum* pVal) override;
        HRESULT put_PlotType(kvcChartTypeEnum newVal) override;
        HRESULT get_Orientation(kvcOrientationEnum* pVal) override;
        HRESULT put_Orientation(kvcOrientationEnum newVal) override;
        HRESULT get_AllowSelection(VARIANT_BOOL* pVal) override;
        HRESULT put_AllowSelection(VARIANT_BOOL newVal) override;
        HRESULT get_AllowScooters(VARIANT_BOOL* pVal) override;
        HRESULT put_AllowScooters(VARIANT_BOOL newVal) override;
        HRESULT get_ShowScales(VARIANT_BOOL* pVal) override;
        HRESULT put_ShowScales(VARIANT_BOOL newVal) override;
        HRESULT get_ZoomLevel(LONG* pVal) override;
        HRESULT get_Grid(IKvTrendGrid** pVal) override;
        HRESULT get_Trends(IKvTrends** pVal) override;
        HRESULT get_Datasets(IKvDatasets** pVal) override;
        HRESULT get_Bars(IKvChartBars** pVal) override;
        HRESULT get_Annotations(IKvTrendAnnotations** pVal) override;
        HRESULT get_Scooters(IKvScooters** pVal) override;
        HRESULT get_TimeScale(IKvChartTimeScale** pVal) override;
        HRESULT GetMargins(LONG* Left, LONG* Right, LONG* Top, LONG* Bottom) override;
        HRESULT SetMargins(LONG Left, LONG Right, LONG Top, LONG Bottom) override;
        HRESULT StartZoomMode() override;
        HRESULT Zoom(double Top, double Bottom, double Left, double Right) override;
        HRESULT UnZoom(LONG NumLevels) override;
        HRESULT GetZoomAllowed(VARIANT_BOOL* pAllowed) override;
        HRESULT GetLastRtMouseTime(FILETIME* pTime) override;
        HRESULT GetLastRtMouseRelativeX(double* pX) override;
        HRESULT GetLastRtMouseRelativeY(double* pY) override;
        HRESULT AboutBox() override;
        HRESULT get_ToolTips(IKvToolTips** pVal) override;
    };

    // The chart's explicit time ticks (KvPlotviaTicks.cpp).
    class XAxisTicks : public CInterfacePart<KvPlotvia, IKvAxisTicks> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT SetTimeTicks(VARIANT Times, VARIANT Labels) override;
        HRESULT ClearTimeTicks() override;
        HRESULT get_TimeTickCount(LONG* pCount) override;
        HRESULT GetDrawnLabels(LONG Axis, VARIANT* Texts, VARIANT* Positions,
                               VARIANT* Values) override;
        HRESULT GetPlotRect(LONG* Left, LONG* Top, LONG* Right, LONG* Bottom) override;
        HRESULT GetTextWidth(BSTR Text, LONG* pWidth) override;
    };

    class XChartFollow : public CInterfacePart<KvPlotvia, IKvChartFollow> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT Follow(double Window, VARIANT_BOOL WithClock) override;
        HRESULT StopFollowing() override;
        HRESULT Resume() override;
        HRESULT get_IsFollowing(VARIANT_BOOL* pFollowing) override;
        HRESULT get_IsPaused(VARIANT_BOOL* pPaused) override;
        HRESULT get_Window(double* pSeconds) override;
        HRESULT get_WithClock(VARIANT_BOOL* pWithClock) override;
    };

private:
    // The sink of the chart time scale's change events.
    class XScaleEvents : public CInterfacePart<KvPlotvia, IKvChartScaleEvents> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT ValueChanged(IDispatch* scale) override;
        HRESULT DisplayChanged(IDispatch* scale) override;
    };

    // ---- construction and window creation steps ------------------------------------------------
    void CreateModelObjects();
    void ConnectToTimeScale();
    void AttachToTree();
    void ApplyDefaultMargins();
    void ApplyOrientation();
    void AttachScootersAsAllowed();
    void OnThemeChanged(LPARAM look);
    // The background's fill: the theme's gradient, or BackColor where it is shown.
    void UpdateBackgroundFill();
    void AddBarsAxis();
    void UpdateTrendValueAxes();
    void AddDatasetAxes(KvMultiAxis& axis, bool xAxis);
    // ---- explicit time ticks (KvPlotviaTicks.cpp)
    HRESULT SetTimeTicks(const VARIANT& times, const VARIANT& labels);
    void PlaceTimeGridLines();
    HRESULT GetDrawnLabels(LONG axis, VARIANT* texts, VARIANT* positions, VARIANT* values);
    // ---- destruction steps
    // ------------------------------------------------------------------------
    void DismantleTree();
    void DetachModelObjects();
    void ReleaseModelObjects();
    // ---- input steps (KvPlotviaInput.cpp)
    // ----------------------------------------------------------
    void FireMouse(DISPID event, SHORT button, CPoint point);
    RECT PlotClientRect();
    // The rubber band from point, clipped to the plot; empty for a click (10 x 10 pixels at most).
    RECT TrackSelection(CPoint point);
    void StoreRightClick(CPoint point);
    // Answers the host's WM_USER + 15 and the scooter manager's registered messages; false for
    // any other message.
    bool OnChartMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    KvOverlayCollection m_plotArea;
    KvOverlayCollection m_plotLayers;
    KvMultiAxis m_xAxis;
    KvMultiAxis m_valueAxis;
    IKvTimeConverter* m_timeConverter = nullptr;
    IKvTimeSettings* m_timeSettings = nullptr;
    bool m_mouseDownCancelled = false;
    // The pictures of the image annotations by key; the holders are owned here.
    std::unordered_map<std::u16string, std::unique_ptr<ImageHolder>> m_imageCache;
    bool m_pendingMarginFit = false;
    KvMarginCollection m_layoutRoot;
    KvAnnotations* m_annotations = nullptr;
    KvTrendGrid* m_grid = nullptr;
    KvOverlayCollection m_leftBand;
    KvOverlayCollection m_bottomBand;
    KvOverlayCollection m_topBand;
    KvStdDrawObject m_centreArea;
    KvStdDrawObject m_topArea;
    KvStdDrawObject m_bottomArea;
    KvStdDrawObject m_leftArea;
    KvStdDrawObject m_rightArea;
    KvStdDrawObject m_topLeftArea;
    KvStdDrawObject m_topRightArea;
    KvStdDrawObject m_bottomLeftArea;
    KvStdDrawObject m_bottomRightArea;
    KvStdDrawObject m_scooterBand;
    KvRectanglePrimitive m_backgroundRect;
    KvRectanglePrimitive m_plotBackgroundRect;
    KvToolTips* m_toolTips = nullptr;
    BOOL m_allowSelection = FALSE;
    BOOL m_allowScooters = TRUE;
    BOOL m_selectionSpansPlot = FALSE;
    BOOL m_showScales = TRUE;
    BOOL m_zoomModeArmed = FALSE;
    LONG m_plotType = kvcStandardChart;
    LONG m_orientation = kvcHorizontal;
    LONG m_axesOrientation = kvcHorizontal; // the orientation the axes and grid were last given
    int m_marginLeft = -1;
    int m_marginRight = -1;
    int m_marginTop = -1;
    int m_marginBottom = -1;
    KvXORRectanglePrimitive m_selectionRect;
    COLORREF m_plotBackColor = 0x02FFFFFF;
    OLE_COLOR m_backColorProperty;
    bool m_showBackColor = false;
    int m_zoomLevel = 0;
    std::vector<tagKvChartZoomInfo> m_zoomStack;
    KvTrends* m_trends = nullptr;
    KvBars* m_bars = nullptr;
    KvDatasets* m_datasets = nullptr;
    KvTimeScale* m_timeScale = nullptr;
    KvScooters* m_scooters = nullptr;
    IKvChartTimeScale* m_timeScaleSource = nullptr;
    DWORD m_scaleEventsCookie = 0;
    bool m_finalReleaseDone = false;
    LONGLONG m_lastRtMouseTime = 0;
    double m_lastRtMouseRelativeX = 0;
    double m_lastRtMouseRelativeY = 0;
    UINT m_msgNeedScooterInfo = 0;
    UINT m_msgAlertScooterMoved = 0;
    UINT m_msgAlertScooterContext = 0;
    XPlotvia m_xPlotvia{this};
    CSupportErrorInfoPart<KvPlotvia> m_xErrorInfo{this, IID_IKvPlotvia};
    XScaleEvents m_xScaleEvents{this};
    XAxisTicks m_xAxisTicks{this};
    XChartFollow m_xChartFollow{this};
    std::unique_ptr<KvChartFollow> m_follow;
    bool m_treeAssembled = false;
};
