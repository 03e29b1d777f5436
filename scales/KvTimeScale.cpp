/*
 * Keeps the start, stop and base of a time axis and serves them to automation clients. A time
 * setter converts its argument with ToFileTime or ToDate and hands both forms to StoreRange or
 * StoreBase, which write the fields and then fire the event. Getters go through DateOut, RecordOut
 * or BoolOut, which refuse a null pointer. The base is either an explicit one or, while
 * m_baseExplicit is false, whatever the start is at that moment; the two GetEffectiveBase methods
 * make that choice.
 */
#include "scales/KvTimeScale.h"

#include "kvtime/KvTimeCalc.h"
#include "kvtime/KvTimeShared.h"
#include "module/KvAutomationFactory.h"
#include "platform/ole/AfxOle.h"
#include "platform/ole/DispTable.h"
#include "plotvia/ComApi.h"
#include "scales/KvScaleSupport.h"

namespace {

// A property that can be read and written has a get and a put entry under one dispatch id, as
// BaseTime has 5 twice. Clients may have bound to these numbers, so a new member needs a fresh id.
const CDispInterface kvChartTimeScaleTable(
    IID_IKvChartTimeScale, u"IKvChartTimeScale",
    {
        DispGet(1, u"StartTime", &IKvChartTimeScale::get_StartTime).Type(VT_DATE),
        DispGet(2, u"StartFileTime", &IKvChartTimeScale::get_StartFileTime).Hidden(),
        DispGet(3, u"StopTime", &IKvChartTimeScale::get_StopTime).Type(VT_DATE),
        DispGet(4, u"StopFileTime", &IKvChartTimeScale::get_StopFileTime).Hidden(),
        DispGet(5, u"BaseTime", &IKvChartTimeScale::get_BaseTime).Type(VT_DATE),
        DispPut(5, u"BaseTime", &IKvChartTimeScale::put_BaseTime).Type(VT_DATE),
        DispGet(6, u"BaseFileTime", &IKvChartTimeScale::get_BaseFileTime).Hidden(),
        DispPut(6, u"BaseFileTime", &IKvChartTimeScale::put_BaseFileTime).Hidden(),
        DispGet(7, u"IsVisible", &IKvChartTimeScale::get_IsVisible).Type(VT_BOOL),
        DispPut(7, u"IsVisible", &IKvChartTimeScale::put_IsVisible).Type(VT_BOOL),
        DispGet(8, u"ShowRelative", &IKvChartTimeScale::get_ShowRelative).Type(VT_BOOL),
        DispPut(8, u"ShowRelative", &IKvChartTimeScale::put_ShowRelative).Type(VT_BOOL),
        DispGet(9, u"UseStartAsBase", &IKvChartTimeScale::get_UseStartAsBase).Type(VT_BOOL),
        DispPut(9, u"UseStartAsBase", &IKvChartTimeScale::put_UseStartAsBase).Type(VT_BOOL),
        DispMethod(10, u"SetTimeRange", &IKvChartTimeScale::SetTimeRange,
                   {DispArg(u"StartVal").Type(VT_DATE), DispArg(u"StopVal").Type(VT_DATE)}),
        DispMethod(11, u"SetFileTimeRange", &IKvChartTimeScale::SetFileTimeRange,
                   {u"StartVal", u"StopVal"})
            .Hidden(),
    });

// Hosts create time scales by programmatic identifier.
KvAutomationFactory kvTimeScaleFactory(CLSID_KvTimeScale, u"Norvane.ChartTimeScale.1",
                                       u"KvTimeScale Object",
                                       [] { return static_cast<CCmdTarget*>(new KvTimeScale); });

} // namespace

KvTimeScale::KvTimeScale() {
    EnableAutomation();
    AddInterface<IKvChartTimeScale>(&m_xChartTimeScale);
    AddInterface<IDispatch>(&m_xChartTimeScale);
    EnableConnections();
    AddConnectionPoint(&m_xEventConnPt);
    // Balanced by AfxOleUnlockApp in the destructor, so the module stays loaded as long as a time
    // scale exists.
    AfxOleLockApp();

    // Has to come before the ToDate call below, which goes through m_converter when there is one.
    m_converter = KvTimeShared::AcquireConverter();
    FILETIME now{};
    CoFileTimeNow(&now);
    const LONGLONG ticks = FileTimeToTicks(now);
    DATE date = 0.0;
    ToDate(ticks, date);
    // Start, stop and base take the same instant, so a new scale spans no time. The fields are
    // written directly, since no sink can be connected yet and there is nobody to notify.
    m_startFileTime = m_stopFileTime = m_baseFileTime = ticks;
    m_startDate = m_stopDate = m_baseDate = date;
}

KvTimeScale::~KvTimeScale() {
    m_xEventConnPt.UnadviseAll();
    KvTimeShared::ReleaseConverter(m_converter);
    AfxOleUnlockApp();
}

const CDispInterface* KvTimeScale::MemberTable() {
    return &kvChartTimeScaleTable;
}

// ---- for owners -----------------------------------------------------------------------------

LONGLONG KvTimeScale::GetEffectiveBaseFileTime() const {
    // With start 100 and stored base 40 this gives 100 while the flag is false and 40 once it is
    // true. GetEffectiveBaseDate must test the same flag, or the two forms would name different
    // times.
    return m_baseExplicit ? m_baseFileTime : m_startFileTime;
}

DATE KvTimeScale::GetEffectiveBaseDate() const {
    return m_baseExplicit ? m_baseDate : m_startDate;
}

HRESULT KvTimeScale::SetFileTimeRange(LONGLONG start, LONGLONG stop) {
    DATE startDate = 0.0;
    DATE stopDate = 0.0;
    // Both ends are converted into locals before anything is stored, so a refused stop leaves the
    // old start in place and fires nothing.
    if (!ToDate(start, startDate) || !ToDate(stop, stopDate))
        return E_INVALIDARG;
    StoreRange(start, startDate, stop, stopDate);
    return S_OK;
}

// ---- automation members ---------------------------------------------------------------------

HRESULT KvTimeScale::GetStartTime(DATE* value) const {
    return DateOut(value, m_startDate);
}

HRESULT KvTimeScale::GetStartFileTime(FILETIME* value) const {
    return RecordOut(value, m_startFileTime);
}

HRESULT KvTimeScale::GetStopTime(DATE* value) const {
    return DateOut(value, m_stopDate);
}

HRESULT KvTimeScale::GetStopFileTime(FILETIME* value) const {
    return RecordOut(value, m_stopFileTime);
}

HRESULT KvTimeScale::GetBaseTime(DATE* value) const {
    return DateOut(value, GetEffectiveBaseDate());
}

HRESULT KvTimeScale::PutBaseTime(DATE value) {
    LONGLONG fileTime = 0;
    if (!ToFileTime(value, fileTime))
        return E_INVALIDARG;
    // The date is stored as it was given, not converted back from the ticks, so GetBaseTime
    // returns exactly the value that was put.
    StoreBase(fileTime, value);
    return S_OK;
}

HRESULT KvTimeScale::GetBaseFileTime(FILETIME* value) const {
    return RecordOut(value, GetEffectiveBaseFileTime());
}

HRESULT KvTimeScale::PutBaseFileTime(LONGLONG value) {
    DATE date = 0.0;
    if (!ToDate(value, date))
        return E_INVALIDARG;
    StoreBase(value, date);
    return S_OK;
}

HRESULT KvTimeScale::GetIsVisible(VARIANT_BOOL* value) const {
    return KvScaleSupport::BoolOut(value, m_isVisible);
}

HRESULT KvTimeScale::PutIsVisible(VARIANT_BOOL value) {
    // The raw 16-bit values are compared: putting VARIANT_TRUE again fires nothing, but putting 1
    // over VARIANT_TRUE (-1) counts as a change although IsVisible() stays true.
    if (KvScaleSupport::StoreSwitch(m_isVisible, value))
        FireDisplayChanged();
    return S_OK;
}

HRESULT KvTimeScale::GetShowRelative(VARIANT_BOOL* value) const {
    return KvScaleSupport::BoolOut(value, m_showRelative);
}

HRESULT KvTimeScale::PutShowRelative(VARIANT_BOOL value) {
    if (KvScaleSupport::StoreSwitch(m_showRelative, value))
        FireDisplayChanged();
    return S_OK;
}

HRESULT KvTimeScale::GetUseStartAsBase(VARIANT_BOOL* value) const {
    return KvScaleSupport::BoolOut(value, m_baseExplicit ? VARIANT_FALSE : VARIANT_TRUE);
}

HRESULT KvTimeScale::PutUseStartAsBase(VARIANT_BOOL value) {
    if (value == VARIANT_FALSE) {
        // Switching off freezes the base where it is now: if it followed a start of 100, then 100
        // becomes the explicit base and later ranges no longer move it. With an explicit base
        // already set, the same values are written back and DisplayChanged still fires.
        StoreBase(GetEffectiveBaseFileTime(), GetEffectiveBaseDate());
        return S_OK;
    }
    // Any value but VARIANT_FALSE gets here. The old explicit base does not return when the
    // property is switched off again, because that copies the effective base, by then the start.
    m_baseExplicit = false; // the stored base stays
    FireDisplayChanged();
    return S_OK;
}

HRESULT KvTimeScale::SetTimeRange(DATE start, DATE stop) {
    LONGLONG startFileTime = 0;
    LONGLONG stopFileTime = 0;
    if (!ToFileTime(start, startFileTime) || !ToFileTime(stop, stopFileTime))
        return E_INVALIDARG;
    StoreRange(startFileTime, start, stopFileTime, stop);
    return S_OK;
}

// ---- helpers --------------------------------------------------------------------------------

void KvTimeScale::StoreRange(LONGLONG startFileTime, DATE startDate, LONGLONG stopFileTime,
                             DATE stopDate) {
    // All four fields are written before the event, because the sinks are called before Fire
    // returns and may read the scale back. While the base follows the start, this moves the
    // effective base too.
    m_startFileTime = startFileTime;
    m_startDate = startDate;
    m_stopFileTime = stopFileTime;
    m_stopDate = stopDate;
    FireValueChanged();
}

void KvTimeScale::StoreBase(LONGLONG fileTime, DATE date) {
    m_baseFileTime = fileTime;
    m_baseDate = date;
    // Must be set before firing, or a sink that reads BaseTime could still get the start.
    m_baseExplicit = true;
    FireDisplayChanged();
}

bool KvTimeScale::ToFileTime(DATE date, LONGLONG& fileTime) const {
    // The converter's HRESULT is reduced to success or failure, so callers answer E_INVALIDARG
    // whichever way the conversion went.
    if (m_converter != nullptr)
        return SUCCEEDED(m_converter->DateToFileTime(date, &fileTime));
    return KvTimeCalc::DateToFileTime(date, fileTime);
}

bool KvTimeScale::ToDate(LONGLONG fileTime, DATE& date) const {
    if (m_converter != nullptr)
        return SUCCEEDED(m_converter->FileTimeToDate(fileTime, &date));
    return KvTimeCalc::FileTimeToDate(fileTime, date);
}

HRESULT KvTimeScale::DateOut(DATE* out, DATE value) {
    if (out == nullptr)
        return E_POINTER;
    *out = value;
    return S_OK;
}

// The scale keeps ticks as one signed 64-bit number; they are split into the two halves of a
// FILETIME only on the way out.
HRESULT KvTimeScale::RecordOut(FILETIME* out, LONGLONG value) {
    if (out == nullptr)
        return E_POINTER;
    *out = TicksToFileTime(value);
    return S_OK;
}

void KvTimeScale::FireValueChanged() {
    KvScaleSupport::Fire(*this, m_xEventConnPt, &IKvChartScaleEvents::ValueChanged);
}

void KvTimeScale::FireDisplayChanged() {
    KvScaleSupport::Fire(*this, m_xEventConnPt, &IKvChartScaleEvents::DisplayChanged);
}
