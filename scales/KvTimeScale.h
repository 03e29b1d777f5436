// The time range of a time axis: start, stop and base times, each held at once as a file time
// (100-ns ticks since 1601) and as an automation date, converted by the module's shared time
// converter, plus the same display switches as the value scale. Changes are announced through
// IKvChartScaleEvents exactly as KvScale does; owners connect the same way (see KvScale.h),
// reaching the connection point through GetChartTimeScale().
//
// Every setter converts first and stores only when the conversion succeeded: a date outside
// the file-time range (not finite, before 1601) or a file time beyond the last 64-bit signed
// tick is refused with E_INVALIDARG, so the two forms of a time never disagree.
#pragma once

#include "kvsamples/KvSampleTypes.h"
#include "kvtime/IKvTimeConverter.h"
#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CConnectionPoint.h"
#include "platform/ole/CInterfacePart.h"
#include "platform/ole/DispTable.h"
#include "plotvia/IKvChartScaleEvents.h"
#include "plotvia/IKvChartTimeScale.h"

inline constexpr CLSID CLSID_KvTimeScale = {
    0x66926C83, 0xD1B8, 0x4256, {0xA8, 0xCC, 0x96, 0x5E, 0x75, 0x48, 0x53, 0xC5}};

class KvTimeScale : public CCmdTarget {
public:
    // ---- construction ---------------------------------------------------------------------------
    // Takes the shared converter and sets start, stop and base to the current time (CoFileTimeNow).
    // Without a converter the scale converts with the same arithmetic itself. Locks the module.
    KvTimeScale();
    ~KvTimeScale() override;

    // ---- the member table of IKvChartTimeScale, for the type library ------------------------
    static const CDispInterface* MemberTable();

    // ---- for owners ---------------------------------------------------------------------------
    // The automation interface, also the IDispatch and the event argument; no reference added.
    IKvChartTimeScale* GetChartTimeScale() { return &m_xChartTimeScale; }
    LONGLONG GetStartFileTime() const { return m_startFileTime; }
    LONGLONG GetStopFileTime() const { return m_stopFileTime; }
    DATE GetStartDate() const { return m_startDate; }
    DATE GetStopDate() const { return m_stopDate; }
    // The explicit base when one was set or fixed, else the start.
    LONGLONG GetEffectiveBaseFileTime() const;
    DATE GetEffectiveBaseDate() const;
    bool IsVisible() const { return m_isVisible != VARIANT_FALSE; }
    bool ShowsRelative() const { return m_showRelative != VARIANT_FALSE; }
    // As the automation method; used by zoom and unzoom. Fires ValueChanged on success.
    HRESULT SetFileTimeRange(LONGLONG start, LONGLONG stop);

    // ---- automation members (IKvChartTimeScale forwards here) ---------------------------------
    HRESULT GetStartTime(DATE* value) const;
    HRESULT GetStartFileTime(FILETIME* value) const;
    HRESULT GetStopTime(DATE* value) const;
    HRESULT GetStopFileTime(FILETIME* value) const;
    HRESULT GetBaseTime(DATE* value) const;
    HRESULT PutBaseTime(DATE value);
    HRESULT GetBaseFileTime(FILETIME* value) const;
    HRESULT PutBaseFileTime(LONGLONG value);
    HRESULT GetIsVisible(VARIANT_BOOL* value) const;
    HRESULT PutIsVisible(VARIANT_BOOL value);
    HRESULT GetShowRelative(VARIANT_BOOL* value) const;
    HRESULT PutShowRelative(VARIANT_BOOL value);
    HRESULT GetUseStartAsBase(VARIANT_BOOL* value) const;
    HRESULT PutUseStartAsBase(VARIANT_BOOL value);
    HRESULT SetTimeRange(DATE start, DATE stop);

    class XChartTimeScale : public CInterfacePart<KvTimeScale, IKvChartTimeScale> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_StartTime(DATE* pVal) override { return Outer()->GetStartTime(pVal); }
        HRESULT get_StartFileTime(FILETIME* pVal) override {
            return Outer()->GetStartFileTime(pVal);
        }
        HRESULT get_StopTime(DATE* pVal) override { return Outer()->GetStopTime(pVal); }
        HRESULT get_StopFileTime(FILETIME* pVal) override { return Outer()->GetStopFileTime(pVal); }
        HRESULT get_BaseTime(DATE* pVal) override { return Outer()->GetBaseTime(pVal); }
        HRESULT put_BaseTime(DATE newVal) override { return Outer()->PutBaseTime(newVal); }
        HRESULT get_BaseFileTime(FILETIME* pVal) override { return Outer()->GetBaseFileTime(pVal); }
        HRESULT put_BaseFileTime(FILETIME newVal) override {
            return Outer()->PutBaseFileTime(FileTimeToTicks(newVal));
        }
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
        HRESULT SetTimeRange(DATE StartVal, DATE StopVal) override {
            return Outer()->SetTimeRange(StartVal, StopVal);
        }
        HRESULT SetFileTimeRange(FILETIME StartVal, FILETIME StopVal) override {
            return Outer()->SetFileTimeRange(FileTimeToTicks(StartVal), FileTimeToTicks(StopVal));
        }
    };

private:
    // Both forms of the range (fires ValueChanged) or of an explicit base (fires DisplayChanged).
    void StoreRange(LONGLONG startFileTime, DATE startDate, LONGLONG stopFileTime, DATE stopDate);
    void StoreBase(LONGLONG fileTime, DATE date);
    bool ToFileTime(DATE date, LONGLONG& fileTime) const;
    bool ToDate(LONGLONG fileTime, DATE& date) const;
    static HRESULT DateOut(DATE* out, DATE value);
    static HRESULT RecordOut(FILETIME* out, LONGLONG value);
    void FireValueChanged();
    void FireDisplayChanged();

    LONGLONG m_startFileTime = 0;
    LONGLONG m_stopFileTime = 0;
    LONGLONG m_baseFileTime = 0;
    DATE m_startDate = 0.0;
    DATE m_stopDate = 0.0;
    DATE m_baseDate = 0.0;
    VARIANT_BOOL m_isVisible = VARIANT_TRUE;
    VARIANT_BOOL m_showRelative = VARIANT_FALSE;
    bool m_baseExplicit = false;
    IKvTimeConverter* m_converter = nullptr;

    XChartTimeScale m_xChartTimeScale{this};
    CConnectionPoint m_xEventConnPt{this, IID_IKvChartScaleEvents};
};
