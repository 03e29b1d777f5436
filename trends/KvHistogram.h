// A trend's histogram settings: the requested number of bins and the scale of the counts axis.
// It tells its trend (through IKvHistogramEvents) when NumBins is set and when its scale changes;
// the trend does the binning into its histogram bars. Its scale starts at 0 to 100, the range
// the bars start with, so axis and bars agree before anything is set.
#pragma once

#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CConnectionPoint.h"
#include "platform/ole/CInterfacePart.h"
#include "plotvia/IKvChartScaleEvents.h"
#include "plotvia/IKvHistogram.h"
#include "plotvia/IKvHistogramColors.h"
#include "plotvia/IKvHistogramEvents.h"

class KvScale;

class KvHistogram : public CCmdTarget {
public:
    static constexpr int kMinBins = 4;
    static constexpr int kMaxBins = 1000;

    // ---- construction: one reference, the trend's ------------------------------------------
    KvHistogram();
    ~KvHistogram() override;

    // The automation interface (also the object's IDispatch), without an added reference.
    IKvHistogram* GetHistogramInterface() { return &m_xHistogram; }
    // The requested count as stored (unchecked).
    LONG GetNumBins() const { return m_numBins; }
    // The count the binning uses: NumBins held to 4..1000.
    int GetBinCount() const;
    KvScale* GetScale() const { return m_scale; }
    // The device colours the trend fills and outlines its histogram bars in.
    COLORREF GetBarFillColor() const { return m_barFill; }
    COLORREF GetBarLineColor() const { return m_barLine; }

    class XHistogram : public CInterfacePart<KvHistogram, IKvHistogram> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_NumBins(LONG* pVal) override;
        HRESULT put_NumBins(LONG newVal) override;
        HRESULT get_Scale(IKvChartScale** pVal) override;
    };

    class XColors : public CInterfacePart<KvHistogram, IKvHistogramColors> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_FillColor(OLE_COLOR* pVal) override;
        HRESULT put_FillColor(OLE_COLOR newVal) override;
        HRESULT get_LineColor(OLE_COLOR* pVal) override;
        HRESULT put_LineColor(OLE_COLOR newVal) override;
    };

    // Sink on the histogram's own scale: either change becomes ScaleChanged.
    class XChartScaleEvents : public CInterfacePart<KvHistogram, IKvChartScaleEvents> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT ValueChanged(IDispatch*) override { return Outer()->FireScaleChanged(); }
        HRESULT DisplayChanged(IDispatch*) override { return Outer()->FireScaleChanged(); }
    };

private:
    HRESULT FireScaleChanged();

    LONG m_numBins = 10;
    KvScale* m_scale = nullptr;
    DWORD m_scaleCookie = 0;
    COLORREF m_barFill = 0x2808080; // as a new bar's
    COLORREF m_barLine = 0x2000000;

    XHistogram m_xHistogram{this};
    XColors m_xColors{this};
    XChartScaleEvents m_xScaleEvents{this};
    CConnectionPoint m_xEventConnPt{this, IID_IKvHistogramEvents};
};
