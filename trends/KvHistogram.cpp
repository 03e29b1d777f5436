/*
 * Holds the bin count, bar colours and counts-axis scale of a histogram and exposes them through
 * automation. Setters store into the outer object's fields, which the interface parts share. A new
 * bin count goes straight to the connected event sinks, while a change of the scale arrives
 * through a connection made in the constructor and is passed on as ScaleChanged. Colour changes
 * raise no event. The destructor has to undo that connection before it gives up the scale.
 */
#include "trends/KvHistogram.h"

#include "module/KvAutomationFactory.h"
#include "platform/ole/AfxOle.h"
#include "platform/ole/DispTable.h"
#include "platform/win/WinUser.h"
#include "render/KvDeviceHelpers.h"
#include "scales/KvScale.h"

#include <algorithm>
#include <exception>

namespace {

const CDispInterface kvHistogramTable(IID_IKvHistogram, u"IKvHistogram",
                                      {
                                          DispGet(1, u"NumBins", &IKvHistogram::get_NumBins),
                                          DispPut(1, u"NumBins", &IKvHistogram::put_NumBins),
                                          DispGet(2, u"Scale", &IKvHistogram::get_Scale),
                                      });

// The event interface is not a dispatch interface; its table describes it for the type library.
const CDispInterface
    kvHistogramEventsTable(IID_IKvHistogramEvents, u"IKvHistogramEvents",
                           {
                               DispDeclare(1, u"ScaleChanged", {}),
                               DispDeclare(2, u"BinCountChanged", {DispArg(u"Count").Type(VT_I4)}),
                           });

constexpr double kInitialStart = 0.0;
constexpr double kInitialStop = 100.0;

KvAutomationFactory kvHistogramFactory(CLSID_KvHistogram, u"Norvane.HistogramInfo.1",
                                       u"KvHistogram Object",
                                       [] { return static_cast<CCmdTarget*>(new KvHistogram); });

} // namespace

KvHistogram::KvHistogram() {
    AddInterface<IKvHistogram>(&m_xHistogram);
    AddInterface<IDispatch>(&m_xHistogram);
    AddInterface<IKvHistogramColors>(&m_xColors);
    AddInterface<IKvChartScaleEvents>(&m_xScaleEvents);
    EnableAutomation();
    EnableConnections();
    AddConnectionPoint(&m_xEventConnPt);
    m_scale = new KvScale;
    // The range is set before the sink is connected, so this first change does not come back as a
    // ScaleChanged.
    m_scale->SetRangeValues(kInitialStart, kInitialStop);
    try {
        // FALSE leaves the connection without a counted reference on this object; a counted one
        // would form a cycle, as this object holds the scale. The destructor must therefore
        // disconnect, with the same flag.
        AfxConnectionAdvise(m_scale->GetChartScale(), IID_IKvChartScaleEvents, &m_xScaleEvents,
                            FALSE, &m_scaleCookie);
    } catch (const std::exception&) {
        MessageBoxW(nullptr, u"Could not connect to scales", nullptr, MB_OK);
    }
}

KvHistogram::~KvHistogram() {
    m_xEventConnPt.UnadviseAll();
    // A cookie of 0 means no connection was made. The scale must still be alive here, so its
    // release comes last.
    if (m_scaleCookie != 0)
        AfxConnectionUnadvise(m_scale->GetChartScale(), IID_IKvChartScaleEvents, &m_xScaleEvents,
                              FALSE, m_scaleCookie);
    m_scale->ExternalRelease();
}

// The stored count stays as requested and is limited only on reading: 2 gives 4, 5000 gives 1000,
// and the initial 10 stays 10.
int KvHistogram::GetBinCount() const {
    return static_cast<int>(std::clamp<LONG>(m_numBins, kMinBins, kMaxBins));
}

HRESULT KvHistogram::FireScaleChanged() {
    m_xEventConnPt.Notify<IKvHistogramEvents>(
        [](IKvHistogramEvents* sink) { sink->ScaleChanged(); });
    return S_OK;
}

HRESULT KvHistogram::XHistogram::get_NumBins(LONG* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = Outer()->m_numBins;
    return S_OK;
}

// Fires every time, also for the count already set.
HRESULT KvHistogram::XHistogram::put_NumBins(LONG newVal) {
    Outer()->m_numBins = newVal;
    Outer()->m_xEventConnPt.Notify<IKvHistogramEvents>(
        [newVal](IKvHistogramEvents* sink) { sink->BinCountChanged(newVal); });
    return S_OK;
}

// The caller receives its own reference and must release it.
HRESULT KvHistogram::XHistogram::get_Scale(IKvChartScale** pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = Outer()->m_scale->GetChartScale();
    (*pVal)->AddRef();
    return S_OK;
}

HRESULT KvHistogram::XColors::get_FillColor(OLE_COLOR* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = Outer()->m_barFill;
    return S_OK;
}

HRESULT KvHistogram::XColors::put_FillColor(OLE_COLOR newVal) {
    // The converted colour is what is kept, so get_FillColor returns that and not necessarily the
    // value passed in.
    Outer()->m_barFill = PaletteDeviceColor(newVal);
    return S_OK;
}

HRESULT KvHistogram::XColors::get_LineColor(OLE_COLOR* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = Outer()->m_barLine;
    return S_OK;
}

HRESULT KvHistogram::XColors::put_LineColor(OLE_COLOR newVal) {
    Outer()->m_barLine = PaletteDeviceColor(newVal);
    return S_OK;
}
