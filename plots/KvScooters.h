// The scooter collection: the host's handle on the scooters of one chart (IKvScooters). It embeds
// the scooter manager and converts between times, percentages of the plot width, window x and
// the manager's logical x, through the chart's time scale and, for automation dates, the chart's
// time converter. The chart attaches it while scooters are allowed; most members fail with E_FAIL
// while it is detached. Created and kept by the chart control (not creatable on its own).
#pragma once

#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CInterfacePart.h"
#include "platform/ole/CSupportErrorInfoPart.h"
#include "plots/KvVertScooterMgrObject.h"
#include "plotvia/IKvScooters.h"

class KvChartServices;
class KvTimeScale;

class KvScooters : public CCmdTarget {
public:
    // ---- construction: one reference, the creator's ------------------------------------------
    // Keeps a reference on the chart's time scale, whose range the conversions use.
    explicit KvScooters(KvTimeScale* chartTimeScale);
    ~KvScooters() override;

    // The automation interface (also the object's IDispatch), without an added reference.
    IKvScooters* GetScootersInterface() { return &m_xScooters; }

    // ---- operations for the chart -------------------------------------------------------------
    // Removes every scooter and moves the manager from the old chart's plot area to the new
    // one's, with the labels in labelBand. The same chart again changes nothing.
    void SetChart(KvChartServices* chart, KvStdDrawObject* labelBand);
    KvChartServices* GetChart() const { return m_chart; }
    // The plot background changed: bubbles and label boxes follow (nothing is redrawn here).
    void SetBubbleColor(COLORREF color);
    // New texts for every scooter, when attached.
    void RefreshAll();
    bool IsSnapToData() const { return m_snapToData; }
    KvVertScooterMgrObject& GetManager() { return m_manager; }

    // ---- conversions (logical x of the manager; file times of the chart's time scale) ---------
    int TimeToX(LONGLONG time);
    LONGLONG XToTime(int x);
    int DateToX(DATE date);
    int PercentToX(double percent);
    double XToPercent(int x);

    // ---- automation members (IKvScooters forwards here) -------------------------------------
    HRESULT Add(DATE time, LONG* handle);
    HRESULT SetColors(OLE_COLOR color, OLE_COLOR bubble, OLE_COLOR shadow, OLE_COLOR highlight);
    HRESULT GetHandle(LONG index, LONG* handle);
    HRESULT GetLocation(LONG handle, double* location);
    HRESULT SetLocation(LONG handle, double position);
    HRESULT GetFileTime(LONG handle, FILETIME* time);
    HRESULT SetFileTime(LONG handle, FILETIME time);
    HRESULT GetTime(LONG handle, DATE* time);
    HRESULT SetTime(LONG handle, DATE time);
    HRESULT SetScooterLabel(LONG handle, BSTR label);
    HRESULT AddAtLocation(double position, LONG* handle);
    HRESULT AddAtWindowLocation(LONG windowX, LONG* handle);

    class XScooters : public CInterfacePart<KvScooters, IKvScooters> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_Count(LONG* pVal) override;
        HRESULT get_SnapToData(VARIANT_BOOL* pVal) override;
        HRESULT put_SnapToData(VARIANT_BOOL newVal) override;
        HRESULT Add(DATE Time, LONG* pHandle) override;
        HRESULT ClearAll() override;
        HRESULT SetColors(OLE_COLOR Color, OLE_COLOR BubbleColor, OLE_COLOR ShadowColor,
                          OLE_COLOR HiLightColor) override;
        HRESULT GetHandle(LONG Index, LONG* pHandle) override;
        HRESULT GetLocation(LONG Handle, double* pLocation) override;
        HRESULT SetLocation(LONG Handle, double Position) override;
        HRESULT GetFileTime(LONG Handle, FILETIME* pTime) override;
        HRESULT SetFileTime(LONG Handle, FILETIME Time) override;
        HRESULT GetTime(LONG Handle, DATE* pTime) override;
        HRESULT SetTime(LONG Handle, DATE Time) override;
        HRESULT SetScooterLabel(LONG Handle, BSTR Label) override;
        HRESULT AddAtLocation(double Position, LONG* pHandle) override;
        HRESULT AddAtWindowLocation(LONG WndCoord, LONG* pHandle) override;
        HRESULT AddAtFileTime(FILETIME Time, LONG* pHandle) override;
        HRESULT RemoveByHandle(LONG Handle) override;
        HRESULT RemoveAll() override;
    };

private:
    RECT Logical();
    // The scooter with the handle, or the status that says why not.
    HRESULT Find(LONG handle, KvScooterPrimitive*& scooter);
    // Puts a scooter at x (texts emptied), asks for its texts and repaints.
    void Place(KvScooterPrimitive* scooter, int x);
    HRESULT AddAt(int x, LONG* handle);

    KvChartServices* m_chart = nullptr;
    KvTimeScale* m_timeScale;
    KvVertScooterMgrObject m_manager;
    bool m_snapToData = false;
    COLORREF m_lineColor = 0x0000FFFF;
    COLORREF m_highlightColor;
    COLORREF m_shadowColor;
    COLORREF m_bubbleColor = 0xFFFFFF;

    XScooters m_xScooters{this};
    CSupportErrorInfoPart<KvScooters> m_xErrorInfo{this, IID_IKvScooters};
};
