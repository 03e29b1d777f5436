// An ordered collection of bars with one value scale, drawn by its own bars plot. The chart owns
// one for the bars a host adds (its Bars property); every trend owns another for its histogram.
// Any change to a bar or to the collection redraws the bars at once, unless updating is off.
// The collection holds one reference on each bar; a host may hold more.
#pragma once

#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CInterfacePart.h"
#include "platform/ole/CSupportErrorInfoPart.h"
#include "plots/KvBarsDrawObj.h"
#include "plotvia/IKvChartBars.h"
#include "plotvia/IKvChartScaleEvents.h"
#include "plotvia/IKvPlotvia.h"

#include <string>
#include <vector>

class KvBar;
class KvChartServices;
class KvScale;

class KvBars : public CCmdTarget {
public:
    // ---- construction: one reference, the creator's ---------------------------------------
    // The value scale starts at 0 to 100, the range the plot starts with.
    KvBars();
    ~KvBars() override; // detaches, lets go of every bar and of the scale

    // The automation interface (also the object's IDispatch), without an added reference.
    IKvChartBars* GetBarsInterface() { return &m_xBars; }

    // ---- operations for the chart and the owning trend --------------------------------------
    // Moves the plot from the old chart's plot layers to the new chart's, whatever the chart
    // type.
    void SetChart(KvChartServices* chart);
    KvChartServices* GetChart() const { return m_chart; }
    // Appends a bar for a position of 0 or less (or beyond the end), else inserts it there;
    // redraws. The index used, or -1 when no bar could be made.
    int AddBar(int position);
    // Lets go of every bar, refreshes the chart's axes and redraws.
    void RemoveAllBars();
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // 0-based; null outside the collection.
    KvBar* GetAt(int index) const;
    void SetVisible(bool on);
    bool IsBarsVisible() const { return m_isVisible != FALSE; }
    // Off: changes are only stored. On: the bars are redrawn.
    void SetUpdating(bool on);
    void SetRangeValues(double start, double stop);
    void SetBaseValue(double base);
    // The round range for the values of the last redraw becomes the scale's range.
    void Autoscale();
    // True when the bars are visible, their scale is visible and there is at least one bar.
    bool ShowsValueAxis() const;
    // The value ("%g") and outline colour of the bar at logical x; empty text off the bars.
    void GetBarTextAtPixel(int x, std::u16string& text, COLORREF& color);
    // The label of the bar at logical x, or empty text.
    std::u16string GetBarLabelAtPixel(int x);
    // Redraws the plot from the bars, when updating.
    void Refresh();
    KvBarsDrawObj& GetPlot() { return m_plot; }
    KvScale* GetValueScale() const { return m_valueScale; }

    // ---- automation members (IKvChartBars forwards here) -------------------------------------
    HRESULT GetParent(IDispatch** chart);
    HRESULT Item(LONG index, IKvChartBar** bar);
    HRESULT Add(LONG index, IKvChartBar** bar);
    HRESULT Remove(LONG index);

    class XBars : public CInterfacePart<KvBars, IKvChartBars> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_Count(LONG* pVal) override;
        HRESULT get_Parent(IDispatch** pVal) override { return Outer()->GetParent(pVal); }
        HRESULT get_ValueScale(IKvChartScale** pVal) override;
        HRESULT get_IsVisible(VARIANT_BOOL* pVal) override;
        HRESULT put_IsVisible(VARIANT_BOOL newVal) override;
        HRESULT get_IsUpdating(VARIANT_BOOL* pVal) override;
        HRESULT put_IsUpdating(VARIANT_BOOL newVal) override;
        HRESULT Item(LONG Index, IKvChartBar** pVal) override { return Outer()->Item(Index, pVal); }
        HRESULT Add(LONG Index, IKvChartBar** pVal) override { return Outer()->Add(Index, pVal); }
        HRESULT Remove(LONG Index) override { return Outer()->Remove(Index); }
        HRESULT RemoveAll() override;
        HRESULT GetMin(double* pVal) override;
        HRESULT GetMax(double* pVal) override;
    };

    // Sink on the value scale: a new range re-maps the plot; a display change refreshes the
    // chart's value axis.
    class XChartScaleEvents : public CInterfacePart<KvBars, IKvChartScaleEvents> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT ValueChanged(IDispatch* Dispatch) override;
        HRESULT DisplayChanged(IDispatch* Dispatch) override;
    };

private:
    // The chart's axes, after the collection gained its first bar or lost its last.
    void RefreshAxes();

    KvChartServices* m_chart = nullptr;
    BOOL m_isVisible = TRUE;
    BOOL m_isUpdating = TRUE;
    KvScale* m_valueScale = nullptr;
    DWORD m_scaleCookie = 0;
    KvBarsDrawObj m_plot;
    std::vector<KvBar*> m_items;

    XBars m_xBars{this};
    XChartScaleEvents m_xScaleEvents{this};
    CSupportErrorInfoPart<KvBars> m_xErrorInfo{this, IID_IKvPlotvia};
};
