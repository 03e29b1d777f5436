// The automation object behind the chart's ToolTips property: host entries (a point in the host's
// own coordinates and a text), the ranges that map them onto the plot area, and the popup that
// shows the text of the entry under a resting mouse. The hot spots are built from the entries on
// the first mouse move after a change of the entries, the ranges or the plot area.
#pragma once

#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CInterfacePart.h"
#include "plotvia/IKvToolTips.h"

#include <memory>
#include <string>
#include <vector>

class KvChartServices;
class KvToolTipWindow;

class KvToolTips : public CCmdTarget {
public:
    static constexpr LONG kDefaultHotSpotSize = 8;

    // ---- construction: locks the module ---------------------------------------------------
    KvToolTips();
    ~KvToolTips() override;

    // ---- slots for derived tool tips (the same pattern as the chart's) ----------------------
    virtual void GetClassId(CLSID* clsid) const;
    // FindObjectInterface first, then the object's own interfaces.
    virtual HRESULT QueryObjectInterface(REFIID iid, void** ppv);
    virtual ULONG AddRefObject();
    virtual ULONG ReleaseObject();
    virtual void* FindObjectInterface(REFIID iid); // none

    // ---- for the chart --------------------------------------------------------------------
    // The chart or none; leaving a chart ends the popup, whose owner window goes with it.
    void SetChart(KvChartServices* chart);
    void SetOwnerWindow(HWND window) { m_ownerWindow = window; }
    // The plot area's client rectangle in the chart window; a new one drops the hot spots.
    void SetPlotRect(const RECT& rect);
    // The mouse moved over the chart's window: hot spots are built when there are none, then the
    // popup hears of the move. Failures cost the tip, never the move.
    void TrackMouse(HWND window);
    IKvToolTips* GetToolTipsInterface() { return &m_xToolTips; }
    // The popup while it exists (tests).
    KvToolTipWindow* GetPopup() const { return m_popup.get(); }

    // ---- automation members (IKvToolTips forwards here) ---------------------------------------
    HRESULT GetChart(IKvPlotvia** chart);
    HRESULT ClearData();
    HRESULT SetXScale(double low, double high);
    HRESULT SetYScale(double low, double high);
    HRESULT Add(double x, double y, const std::u16string& text);
    HRESULT Reset();
    HRESULT GetHotSpotSize(LONG* size) const;
    HRESULT PutHotSpotSize(LONG size);

    class XToolTips : public CInterfacePart<KvToolTips, IKvToolTips> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_Chart(IKvPlotvia** pVal) override { return Outer()->GetChart(pVal); }
        HRESULT ClearData() override { return Outer()->ClearData(); }
        HRESULT SetXScale(double XMax, double XMin) override {
            return Outer()->SetXScale(XMax, XMin);
        }
        HRESULT SetYScale(double YMax, double YMin) override {
            return Outer()->SetYScale(YMax, YMin);
        }
        HRESULT Add(double XValue, double YValue, BSTR ToolTip) override;
        HRESULT Reset() override { return Outer()->Reset(); }
        HRESULT get_HotSpotSize(LONG* pVal) override { return Outer()->GetHotSpotSize(pVal); }
        HRESULT put_HotSpotSize(LONG newVal) override { return Outer()->PutHotSpotSize(newVal); }
    };

private:
    // A popup with a live window for `window`, with the hot spots of the entries in range.
    bool MakePopup(HWND window);
    void AddHotSpots();

    double m_xLow = 0;
    double m_xHigh = 0;
    double m_yLow = 0;
    double m_yHigh = 0;
    LONG m_hotSpotSize = kDefaultHotSpotSize;
    KvChartServices* m_chart = nullptr;
    RECT m_plotRect{};
    std::vector<double> m_xValues;
    std::vector<double> m_yValues;
    std::vector<std::u16string> m_texts;
    HWND m_ownerWindow = nullptr;
    std::unique_ptr<KvToolTipWindow> m_popup;

    XToolTips m_xToolTips{this};
};
