// The chart's ordered collection of trends: creates them, gives each a handle, keeps their order
// (the order they are listed and drawn in), names one the master and attaches every trend to the
// chart. It holds one reference on each trend; a host may hold more.
#pragma once

#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CInterfacePart.h"
#include "plotvia/IKvTrends.h"

#include <vector>

class KvChartServices;
class KvTrend;
struct KvScooterInfo;

inline constexpr CLSID CLSID_KvTrends = {
    0xE2909D34, 0xB326, 0x4A53, {0xAD, 0xDF, 0x60, 0x11, 0xA5, 0x48, 0x7D, 0x31}};

class KvTrends : public CCmdTarget {
public:
    // ---- construction: one reference, the creator's (the chart) -------------------------------
    KvTrends();
    ~KvTrends() override; // releases every trend (RemoveAll)

    // The automation interface (also the object's IDispatch), without an added reference.
    IKvTrends* GetTrendsInterface() { return &m_xTrends; }

    // ---- operations for the chart ---------------------------------------------------------
    void SetChart(KvChartServices* chart);
    KvChartServices* GetChart() const { return m_chart; }
    void SetPlotBackColor(COLORREF color);
    void SetMaster(KvTrend* trend);
    KvTrend* GetMaster() const { return m_master; }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Every trend's RefreshView, in collection order.
    void RefreshViews(bool forPrint = false);
    // 0-based; null outside the collection.
    KvTrend* GetAt(int index) const;
    // The first trend with the handle, or null.
    KvTrend* FindByHandle(LONG handle, int* index = nullptr) const;
    // Creates, appends and attaches a trend; null when it could not be created.
    KvTrend* AddTrend(LONG handle);
    void RemoveTrendAt(int index);
    void RemoveAll();
    // The trends that show a value axis (visible, showing information, value scale visible), in
    // collection order. Kept as trends change, so that refreshing the value axis of a chart of
    // many trends looks at the few that show one, not at every trend each time.
    const std::vector<KvTrend*>& GetAxisTrends();
    // A trend tells that whether it shows a value axis may have changed.
    void AxisShownChanged(KvTrend* trend);

    // ---- scooter texts: one line per visible trend that shows information --------------------
    // Standard chart: the values at a time of the chart's time scale (each trend reads its own
    // time axis, shifted by the difference of the two starts).
    void GetScooterTexts(LONGLONG time, KvScooterInfo& info);
    // Histogram and XY charts: the texts at a logical x; "?" for a trend that has none.
    void GetScooterTextsAtPixel(int x, KvScooterInfo& info);

    // ---- automation members (IKvTrends forwards here) --------------------------------------
    HRESULT GetParent(IDispatch** chart);
    HRESULT GetMasterInterface(IKvTrend** trend);
    HRESULT PutMaster(IKvTrend* trend);
    HRESULT Item(LONG index, IKvTrend** trend);
    HRESULT ItemByHandle(LONG handle, IKvTrend** trend);
    HRESULT MoveByHandle(LONG handle, LONG position);
    HRESULT Add(LONG handle, IKvTrend** trend);
    HRESULT Remove(LONG index);
    HRESULT RemoveByHandle(LONG handle);

    class XTrends : public CInterfacePart<KvTrends, IKvTrends> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_Count(LONG* pVal) override;
        HRESULT get_Parent(IDispatch** pVal) override;
        HRESULT get_Master(IKvTrend** pVal) override;
        HRESULT put_Master(IKvTrend* newVal) override;
        HRESULT Item(LONG Index, IKvTrend** pVal) override;
        HRESULT ItemByHandle(LONG Handle, IKvTrend** pVal) override;
        HRESULT MoveByHandle(LONG Handle, LONG Position) override;
        HRESULT Add(LONG Handle, IKvTrend** pVal) override;
        HRESULT Remove(LONG Index) override;
        HRESULT RemoveByHandle(LONG Handle) override;
        HRESULT RemoveAll() override;
    };

private:
    void RefreshAxes();
    static LONG NewHandle();

    KvChartServices* m_chart = nullptr;
    KvTrend* m_master = nullptr;
    COLORREF m_plotBackColor = 0x02FFFFFF;
    std::vector<KvTrend*> m_items;
    std::vector<KvTrend*> m_axisTrends; // GetAxisTrends, valid while m_axisTrendsKnown
    bool m_axisTrendsKnown = true;

    XTrends m_xTrends{this};
};
