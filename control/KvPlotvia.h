// The chart control: the object a host places in its window. It owns the chart's model objects,
// builds the fixed layout tree when its window is created (a margin collection whose centre is the
// plot area, with the value axis on the left, the time or x axis at the bottom and the nine
// annotation areas around), owns the margins and colours, and is what model objects call when
// something they show has changed.
//
// Model objects of later subsystems (trends, datasets, bars, grid settings, scooters, annotations,
// tool tips) join at the marked places in KvPlotvia.cpp: CreateModelObjects, AttachToTree,
// DetachModelObjects and ReleaseModelObjects.
#pragma once

#include "axes/KvMultiAxis.h"
#include "control/KvChartEnums.h"
#include "control/KvChartZoomInfo.h"
#include "control/KvExtCOleControl.h"
#include "kvtime/IKvTimeConverter.h"
#include "kvtime/IKvTimeSettings.h"
#include "layout/KvMarginCollection.h"
#include "layout/KvOverlayCollection.h"
#include "platform/ole/CInterfacePart.h"
#include "platform/ole/OleTypes.h"
#include "render/KvRectanglePrimitive.h"
#include "render/KvXORRectanglePrimitive.h"
#include "scales/IKvChartScaleEvents.h"

#include <string>
#include <vector>

class KvTimeScale;
class IKvChartTimeScale;
class KvTrends;
class KvTrendGrid;

// The host's theme message: lParam carries the new look.
constexpr UINT KVWM_THEMECHANGED = 0x8000 + 2008;

class KvPlotvia : public KvExtCOleControl {
public:
    // ---- construction -------------------------------------------------------------------
    KvPlotvia();
    ~KvPlotvia() override;

    // ---- slots for derived controls --------------------------------------------------------
    virtual KvOverlayCollection* GetPlotLayers();
    // Refreshes the scooters, then invalidates rect of the control (all of it when null).
    virtual void InvalidateChart(const RECT* rect = nullptr);
    // FindChartInterface first, then the control's own interfaces.
    virtual HRESULT QueryChartInterface(REFIID iid, void** ppv);
    virtual ULONG AddRefChart();
    virtual ULONG ReleaseChart();
    virtual void* FindChartInterface(REFIID iid);

    // ---- margins and colours ------------------------------------------------------------------
    // Stores each value that differs and passes it to the layout (which shows <= 0 as 1 pixel).
    void ApplyMargins(int left, int right, int top, int bottom);
    void GetMarginValues(int& left, int& right, int& top, int& bottom) const;
    // BackColor: the whole-control background (themed on screen) and the axes' back colour.
    void ApplyBackColor(OLE_COLOR color);
    OLE_COLOR GetBackColorProperty() const { return m_backColorProperty; }
    // The plot area's background, also the first fill of every paint.
    void SetPlotBackColor(COLORREF color);
    COLORREF GetPlotBackColor() const { return m_plotBackColor; }

    // ---- the layout tree ------------------------------------------------------------------------
    // 1 top-left, 2 top, 3 top-right, 4 left, 5 centre, 6 right, 7 bottom-left, 8 bottom,
    // 9 bottom-right; null for any other value.
    KvStdDrawObject* GetAreaObject(int area);
    // Removes and deletes every annotation primitive of the nine areas, then invalidates.
    void ClearAnnotations();
    KvMarginCollection& GetLayoutRoot() { return m_layoutRoot; }
    KvOverlayCollection* GetPlotArea() { return &m_plotArea; }
    KvMultiAxis& GetXAxis() { return m_xAxis; }
    KvMultiAxis& GetValueAxis() { return m_valueAxis; }
    KvStdDrawObject& GetScooterBand() { return m_scooterBand; }
    KvXORRectanglePrimitive& GetSelectionRect() { return m_selectionRect; }
    // Division counts on the axis that carries x / y in the current orientation.
    void SetXDivisions(int count);
    void SetYDivisions(int count);

    // ---- axis refresh and chart value services (defined with the trend services) --------------
    void UpdateValueAxis();
    void UpdateTimeAxis();
    void RebuildXYPlots();
    void SetXYRange(double minimum, double maximum);
    void MakeTimeText(LONGLONG fileTime, std::u16string& text);
    SAFEARRAY* MapValuesToPixels(const VARIANT& values, const VARIANT& minimum,
                                 const VARIANT& maximum, int pixelAtMin, int pixelAtMax);

    // ---- state read by the model objects
    // ----------------------------------------------------------
    bool HasWindow() const { return m_hWnd != nullptr; }
    LONG GetPlotType() const { return m_plotType; }
    LONG GetOrientation() const { return m_orientation; }
    BOOL GetAllowScooters() const { return m_allowScooters; }
    void SetAllowScooters(BOOL allow) { m_allowScooters = allow; }
    KvTimeScale* GetTimeScale() { return m_timeScale; }
    KvTrends* GetTrends() { return m_trends; }
    KvTrendGrid* GetGrid() { return m_grid; }
    IKvTimeConverter* GetTimeConverter() { return m_timeConverter; }
    IKvTimeSettings* GetTimeSettings() { return m_timeSettings; }
    int GetZoomLevel() const { return m_zoomLevel; }
    bool IsMarginFitPending() const { return m_pendingMarginFit; }
    void SetMarginFitPending(bool pending) { m_pendingMarginFit = pending; }
    UINT GetNeedScooterInfoMessage() const { return m_msgNeedScooterInfo; }
    UINT GetAlertScooterMovedMessage() const { return m_msgAlertScooterMoved; }
    UINT GetAlertScooterContextMessage() const { return m_msgAlertScooterContext; }

    // ---- painting -------------------------------------------------------------------------------
    // A printed control wider than 1000 pixels gets 24 more pixels of right margin for the print.
    void OnDraw(CDC* pDC, const RECT& bounds, const RECT& invalid) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(LPCREATESTRUCTW cs) override;
    void OnDestroy() override;
    void OnFinalRelease() override;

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
    void OnThemeChanged(LPARAM look);
    // ---- destruction steps
    // ------------------------------------------------------------------------
    void DismantleTree();
    void DetachModelObjects();
    void ReleaseModelObjects();

    KvOverlayCollection m_plotArea;
    KvOverlayCollection m_plotLayers;
    KvMultiAxis m_xAxis;
    KvMultiAxis m_valueAxis;
    IKvTimeConverter* m_timeConverter = nullptr;
    IKvTimeSettings* m_timeSettings = nullptr;
    bool m_mouseDownCancelled = false;
    bool m_pendingMarginFit = false;
    KvMarginCollection m_layoutRoot;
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
    BOOL m_allowSelection = FALSE;
    BOOL m_allowScooters = TRUE;
    BOOL m_selectionSpansPlot = FALSE;
    BOOL m_showScales = TRUE;
    BOOL m_zoomModeArmed = FALSE;
    LONG m_plotType = kvcStandardChart;
    LONG m_orientation = kvcHorizontal;
    int m_marginLeft = -1;
    int m_marginRight = -1;
    int m_marginTop = -1;
    int m_marginBottom = -1;
    KvXORRectanglePrimitive m_selectionRect;
    COLORREF m_plotBackColor = 0x02FFFFFF;
    OLE_COLOR m_backColorProperty;
    int m_zoomLevel = 0;
    std::vector<tagKvChartZoomInfo> m_zoomStack;
    KvTrends* m_trends = nullptr;
    KvTimeScale* m_timeScale = nullptr;
    IKvChartTimeScale* m_timeScaleSource = nullptr;
    DWORD m_scaleEventsCookie = 0;
    bool m_finalReleaseDone = false;
    LONGLONG m_lastRtMouseTime = 0;
    double m_lastRtMouseRelativeX = 0;
    double m_lastRtMouseRelativeY = 0;
    UINT m_msgNeedScooterInfo = 0;
    UINT m_msgAlertScooterMoved = 0;
    UINT m_msgAlertScooterContext = 0;
    XScaleEvents m_xScaleEvents{this};
    bool m_treeAssembled = false;
};
