// What the chart's model objects (trends, grid settings, scooters, statistics, bars, datasets,
// annotations, tool tips) may ask of the chart they are attached to. The chart control
// implements it; the model objects know only this, never the control's own class, so the
// floors stay one-way: the control knows them, they know the services.
//
// Model objects never draw: after a change they ask for an axis refresh or an invalidation.
#pragma once

#include "plotvia/OleTypes.h"

#include <memory>
#include <string>

class ImageHolder;
class IKvTimeConverter;
class KvOverlayCollection;
class KvStdDrawObject;
class KvTimeScale;

class KvChartServices {
public:
    // ---- the layout tree: where model objects put their draw objects --------------------------
    // The overlay the plot layers of trends, datasets and bars join.
    virtual KvOverlayCollection* GetPlotLayers() = 0;
    // The plot area (the grid's layer and the scooter manager live here).
    virtual KvOverlayCollection* GetPlotArea() = 0;
    // 1 top-left, 2 top, 3 top-right, 4 left, 5 centre, 6 right, 7 bottom-left, 8 bottom,
    // 9 bottom-right; null for any other value.
    virtual KvStdDrawObject* GetAreaObject(int area) = 0;
    // The chart's window, or null before it exists.
    virtual HWND GetChartWindow() const = 0;
    // Client coordinates of the chart's last context-menu message.
    virtual POINT GetContextMenuPoint() const = 0;

    // ---- repaint and axis refresh ---------------------------------------------------------------
    // Refreshes the scooters, then invalidates rect of the chart (all of it when null).
    virtual void InvalidateChart(const RECT* rect = nullptr) = 0;
    virtual void UpdateValueAxis() = 0;
    virtual void UpdateTimeAxis() = 0;
    virtual void RebuildXYPlots() = 0;
    virtual void SetXYRange(double minimum, double maximum) = 0;
    // Division counts on the axis that carries x / y in the current orientation.
    virtual void SetXDivisions(int count) = 0;
    virtual void SetYDivisions(int count) = 0;
    // A stored property of the chart changed: its container should save it.
    virtual void MarkChartModified() = 0;

    // ---- chart state -------------------------------------------------------------------------
    virtual LONG GetPlotType() const = 0;
    virtual LONG GetOrientation() const = 0;
    // The grid's division counts along x and y.
    virtual void GetGridDivisions(LONG& x, LONG& y) const = 0;
    virtual COLORREF GetPlotBackColor() const = 0;
    virtual void SetPlotBackColor(COLORREF color) = 0;
    // The chart's dispatch interface with one reference added.
    virtual IDispatch* GetChartDispatch() = 0;
    // What a model object's Chart or Parent member answers: the chart's dispatch interface with
    // a reference added, or no object and E_NOINTERFACE while it belongs to no chart.
    static HRESULT HandChart(KvChartServices* chart, IDispatch** out) {
        if (out == nullptr)
            return E_POINTER;
        *out = chart != nullptr ? chart->GetChartDispatch() : nullptr;
        return *out != nullptr ? S_OK : E_NOINTERFACE;
    }
    // The chart's own time scale (the range of the time axis and of the scooters).
    virtual KvTimeScale* GetChartTimeScale() = 0;

    // ---- live data ---------------------------------------------------------------------------
    // A trend took samples (loaded or added at the end of its source), the newest at newest (a
    // file time on the chart's time scale): a chart that follows its newest data moves on.
    virtual void NewSamples(LONGLONG newest) = 0;

    // ---- margins -----------------------------------------------------------------------------
    virtual void ApplyMargins(int left, int right, int top, int bottom) = 0;
    virtual void GetMarginValues(int& left, int& right, int& top, int& bottom) const = 0;
    // Set by the annotations; the next left-margin fit of a trend consumes it.
    virtual bool IsMarginFitPending() const = 0;
    virtual void SetMarginFitPending(bool pending) = 0;

    // ---- texts -------------------------------------------------------------------------------
    // A file time as the chart's time axis writes it.
    virtual void MakeTimeText(LONGLONG fileTime, std::u16string& text) = 0;
    // The chart's time converter (dates <-> file times), or null without the time service.
    virtual IKvTimeConverter* GetTimeConverter() = 0;

    // ---- values to plot positions -------------------------------------------------------------
    // A new array of 32-bit positions for a host array of numbers: the minimum at pixelAtMin, the
    // maximum at pixelAtMax; zeros for elements that are no numbers; null when the array cannot be
    // read. The caller destroys it.
    virtual SAFEARRAY* MapValuesToPixels(const VARIANT& values, const VARIANT& minimum,
                                         const VARIANT& maximum, int pixelAtMin,
                                         int pixelAtMax) = 0;
    // The plot's logical x of a time on the chart time scale (held to the plot's edges).
    virtual int DateToX(DATE date) = 0;

    // ---- annotations ---------------------------------------------------------------------------
    // Deletes every annotation of the nine areas and every cached image, then repaints.
    virtual void ClearAnnotations() = 0;
    // The cached picture under key, or null.
    virtual ImageHolder* FindImage(const std::u16string& key) = 0;
    // Keeps holder under key (the cache owns it) and answers it.
    virtual ImageHolder* KeepImage(const std::u16string& key,
                                   std::unique_ptr<ImageHolder> holder) = 0;

protected:
    ~KvChartServices() = default;
};
