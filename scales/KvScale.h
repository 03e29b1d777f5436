// The value scale of one plotted quantity: the range a numeric axis spans, a base for relative
// display and two display switches. The scale draws nothing and knows nothing of its owner; it
// tells every connected IKvChartScaleEvents sink about each change, synchronously.
//
// Owning a scale (trend, dataset, bars, histogram):
//
//     m_scale = new KvScale;                       // the owner's reference
//     m_scaleDispatch = m_scale->GetChartScale(); // no reference added; also the event argument
//     AfxConnectionAdvise(m_scaleDispatch, IID_IKvChartScaleEvents, &m_xScaleEvents, FALSE,
//                         &m_scaleCookie);         // m_xScaleEvents: a nested IKvChartScaleEvents
//                                                  // part registered with AddInterface
//     ...
//     AfxConnectionUnadvise(m_scaleDispatch, IID_IKvChartScaleEvents, &m_xScaleEvents, FALSE,
//                           m_scaleCookie);
//     m_scale->ExternalRelease();
//
// Start, stop and base are kept as the variants they were passed as (a by-reference argument is
// stored as the value it refers to, an object as its value property; arrays and objects without
// a value are refused); only the numeric readers convert them.
#pragma once

#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CConnectionPoint.h"
#include "platform/ole/CInterfacePart.h"
#include "platform/ole/DispTable.h"
#include "plotvia/IKvChartScale.h"
#include "plotvia/IKvChartScaleEvents.h"

inline constexpr CLSID CLSID_KvScale = {
    0x56C8C89D, 0x91A0, 0x4C23, {0x94, 0xD6, 0x38, 0x68, 0xE1, 0x59, 0x4F, 0xE4}};

class KvScale : public CCmdTarget {
public:
    // ---- construction: empty range and base, visible, not relative; locks the module --------
    KvScale();
    ~KvScale() override;

    // ---- member tables of IKvChartScale and IKvChartScaleEvents, for the type library -------
    static const CDispInterface* MemberTable();
    static const CDispInterface* EventsTable();

    // ---- for owners ---------------------------------------------------------------------------
    // The scale's automation interface, which is also its IDispatch and the argument of its
    // events. No reference is added.
    IKvChartScale* GetChartScale() { return &m_xChartScale; }
    // Start and stop as numbers: 0.0 when empty or not convertible.
    double GetStartValue() const;
    double GetStopValue() const;
    // The stored base as a number; the start's number when no base is stored (whether or not
    // the base is currently used).
    double GetBaseValue() const;
    // Start and stop become doubles; fires ValueChanged.
    void SetRangeValues(double start, double stop);
    // The base becomes a double (whether it is used does not change); fires DisplayChanged.
    void SetBaseValue(double base);
    bool IsVisible() const { return m_isVisible != VARIANT_FALSE; }
    bool ShowsRelative() const { return m_showRelative != VARIANT_FALSE; }

    // ---- automation members (IKvChartScale forwards here) --------------------------------------
    HRESULT GetStart(VARIANT* value) const;
    HRESULT GetStop(VARIANT* value) const;
    HRESULT GetBase(VARIANT* value) const;
    HRESULT PutBase(const VARIANT& value);
    HRESULT GetIsVisible(VARIANT_BOOL* value) const;
    HRESULT PutIsVisible(VARIANT_BOOL value);
    HRESULT GetShowRelative(VARIANT_BOOL* value) const;
    HRESULT PutShowRelative(VARIANT_BOOL value);
    HRESULT GetUseStartAsBase(VARIANT_BOOL* value) const;
    HRESULT PutUseStartAsBase(VARIANT_BOOL value);
    HRESULT SetRange(const VARIANT& start, const VARIANT& stop);

    class XChartScale : public CInterfacePart<KvScale, IKvChartScale> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_Start(VARIANT* pVal) override { return Outer()->GetStart(pVal); }
        HRESULT get_Stop(VARIANT* pVal) override { return Outer()->GetStop(pVal); }
        HRESULT get_Base(VARIANT* pVal) override { return Outer()->GetBase(pVal); }
        HRESULT put_Base(VARIANT newVal) override { return Outer()->PutBase(newVal); }
        HRESULT get_IsVisible(VARIANT_BOOL* pVal) override { return Outer()->GetIsVisible(pVal); }
        HRESULT put_IsVisible(VARIANT_BOOL newVal) override {
            return Outer()->PutIsVisible(newVal);
        }
        HRESULT get_ShowRelative(VARIANT_BOOL* pVal) override {
            return Outer()->GetShowRelative(pVal);
        }
        HRESULT put_ShowRelative(VARIANT_BOOL newVal) override {
            return Outer()->PutShowRelative(newVal);
        }
        HRESULT get_UseStartAsBase(VARIANT_BOOL* pVal) override {
            return Outer()->GetUseStartAsBase(pVal);
        }
        HRESULT put_UseStartAsBase(VARIANT_BOOL newVal) override {
            return Outer()->PutUseStartAsBase(newVal);
        }
        HRESULT SetRange(VARIANT StartVal, VARIANT StopVal) override {
            return Outer()->SetRange(StartVal, StopVal);
        }
    };

private:
    void FireValueChanged();
    void FireDisplayChanged();

    VARIANT m_start{};
    VARIANT m_stop{};
    VARIANT m_base{};
    VARIANT_BOOL m_isVisible = VARIANT_TRUE;
    VARIANT_BOOL m_showRelative = VARIANT_FALSE;
    bool m_baseExplicit = false;

    XChartScale m_xChartScale{this};
    CConnectionPoint m_xEventConnPt{this, IID_IKvChartScaleEvents};
};
