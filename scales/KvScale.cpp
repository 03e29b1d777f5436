/*
 * Keeps a start, a stop, an optional base and two switches, and offers them to automation clients
 * as variants and to owners as doubles. Incoming variants pass through StoredValue, which reduces
 * them to plain values, and Assign then moves them into the members; CopyOut hands out copies.
 * Setters store first and fire afterwards, so a sink that reads the scale during the event sees
 * the new state. Range changes fire ValueChanged, while base and switch changes fire
 * DisplayChanged. m_baseExplicit decides whether automation reads the stored base or the start.
 */
#include "scales/KvScale.h"

#include "module/KvAutomationFactory.h"
#include "module/KvVariantNumber.h"
#include "platform/ole/AfxOle.h"
#include "platform/ole/DispTable.h"
#include "plotvia/OleAuto.h"
#include "scales/KvScaleSupport.h"

namespace {

// A getter and a setter share one dispatch id per property. Start and Stop have getters only;
// clients change them together through SetRange. VARIANT_BOOL is a plain short in C++, so the
// Boolean members state their type.
const CDispInterface kvChartScaleTable(
    IID_IKvChartScale, u"IKvChartScale",
    {
        DispGet(1, u"Start", &IKvChartScale::get_Start),
        DispGet(2, u"Stop", &IKvChartScale::get_Stop),
        DispGet(3, u"Base", &IKvChartScale::get_Base),
        DispPut(3, u"Base", &IKvChartScale::put_Base),
        DispGet(4, u"IsVisible", &IKvChartScale::get_IsVisible).Type(VT_BOOL),
        DispPut(4, u"IsVisible", &IKvChartScale::put_IsVisible).Type(VT_BOOL),
        DispGet(5, u"ShowRelative", &IKvChartScale::get_ShowRelative).Type(VT_BOOL),
        DispPut(5, u"ShowRelative", &IKvChartScale::put_ShowRelative).Type(VT_BOOL),
        DispGet(6, u"UseStartAsBase", &IKvChartScale::get_UseStartAsBase).Type(VT_BOOL),
        DispPut(6, u"UseStartAsBase", &IKvChartScale::put_UseStartAsBase).Type(VT_BOOL),
        DispMethod(10, u"SetRange", &IKvChartScale::SetRange, {u"StartVal", u"StopVal"}),
    });

// The event interface is not a dispatch interface; its table describes it for the type library.
const CDispInterface kvChartScaleEventsTable(
    IID_IKvChartScaleEvents, u"IKvChartScaleEvents",
    {
        DispDeclare(1, u"ValueChanged", {DispArg(u"Dispatch").Type(VT_DISPATCH)}),
        DispDeclare(2, u"DisplayChanged", {DispArg(u"Dispatch").Type(VT_DISPATCH)}),
    });

// A VT_R8 variant owns no memory, so the result can be moved or dropped without being cleared.
VARIANT DoubleVariant(double value) {
    VARIANT v{};
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

// Moves source into target, freeing what target held; source is left empty.
void Assign(VARIANT& target, VARIANT& source) {
    // The structure is copied bit by bit, so ownership of a string passes to target; resetting
    // source afterwards prevents a second free.
    VariantClear(&target);
    target = source;
    VariantInit(&source);
}

// A value as the scale keeps it: by-reference values are followed, and an object is replaced by
// its value property. A scale never holds an object: holding one could keep it, or through it the
// scale itself, alive for ever. Objects without a plain value and arrays are refused.
HRESULT StoredValue(const VARIANT& value, VARIANT& stored) {
    // VariantCopyInd clears its destination first, so the destination must be a valid variant
    // beforehand.
    VariantInit(&stored);
    HRESULT hr = VariantCopyInd(&stored, &value);
    if (FAILED(hr))
        return hr;
    // A null object pointer is refused here because the Invoke below would dereference it.
    if ((stored.vt & VT_ARRAY) != 0 || stored.vt == VT_UNKNOWN ||
        (stored.vt == VT_DISPATCH && stored.pdispVal == nullptr)) {
        VariantClear(&stored);
        return DISP_E_TYPEMISMATCH;
    }
    if (stored.vt != VT_DISPATCH)
        return S_OK;
    VARIANT plain{};
    VariantInit(&plain);
    DISPPARAMS none{};
    // Only one level is followed: if the value property itself yields an object, the result is
    // refused below.
    hr = stored.pdispVal->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &plain,
                                 nullptr, nullptr);
    // The reference taken by VariantCopyInd is released whether or not Invoke succeeded.
    VariantClear(&stored);
    if (FAILED(hr) || (plain.vt & VT_ARRAY) != 0 || plain.vt == VT_DISPATCH ||
        plain.vt == VT_UNKNOWN || (plain.vt & VT_BYREF) != 0) {
        VariantClear(&plain);
        return DISP_E_TYPEMISMATCH;
    }
    // Ownership moves to stored, so plain must not be cleared after this.
    stored = plain;
    return S_OK;
}

HRESULT CopyOut(VARIANT* out, const VARIANT& stored) {
    if (out == nullptr)
        return E_POINTER;
    // The caller's variant may be uninitialised, so it is set to empty without freeing anything.
    // The caller owns the copy and has to clear it.
    VariantInit(out);
    return VariantCopy(out, &stored);
}

// Hosts create value scales by programmatic identifier.
KvAutomationFactory kvScaleFactory(CLSID_KvScale, u"Norvane.ChartScale.1", u"KvScale Object",
                                   [] { return static_cast<CCmdTarget*>(new KvScale); });

} // namespace

// The same part answers for IKvChartScale and IDispatch, so both requests lead to one object. The
// module lock taken last is paired with the unlock in the destructor.
KvScale::KvScale() {
    VariantInit(&m_start);
    VariantInit(&m_stop);
    VariantInit(&m_base);
    EnableAutomation();
    AddInterface<IKvChartScale>(&m_xChartScale);
    AddInterface<IDispatch>(&m_xChartScale);
    EnableConnections();
    AddConnectionPoint(&m_xEventConnPt);
    AfxOleLockApp();
}

// Sinks are disconnected before the values are freed, and the module is unlocked last, once the
// rest of this body is done.
KvScale::~KvScale() {
    m_xEventConnPt.UnadviseAll();
    VariantClear(&m_start);
    VariantClear(&m_stop);
    VariantClear(&m_base);
    AfxOleUnlockApp();
}

const CDispInterface* KvScale::MemberTable() {
    return &kvChartScaleTable;
}

const CDispInterface* KvScale::EventsTable() {
    return &kvChartScaleEventsTable;
}

// ---- for owners -----------------------------------------------------------------------------

double KvScale::GetStartValue() const {
    return KvVariantNumber::Read(m_start);
}

double KvScale::GetStopValue() const {
    return KvVariantNumber::Read(m_stop);
}

// This tests whether a base is stored, not m_baseExplicit. With start 1 and a stored base 5,
// switching to the start as base makes GetBase return 1 while this still returns 5.
double KvScale::GetBaseValue() const {
    if (m_base.vt == VT_EMPTY)
        return GetStartValue();
    return KvVariantNumber::Read(m_base);
}

// Both ends are stored before the single event, so no sink sees a new start with an old stop. The
// order of the two values is not checked.
void KvScale::SetRangeValues(double start, double stop) {
    VARIANT a = DoubleVariant(start);
    VARIANT b = DoubleVariant(stop);
    Assign(m_start, a);
    Assign(m_stop, b);
    FireValueChanged();
}

void KvScale::SetBaseValue(double base) {
    VARIANT v = DoubleVariant(base);
    Assign(m_base, v);
    FireDisplayChanged();
}

// ---- automation members ---------------------------------------------------------------------

HRESULT KvScale::GetStart(VARIANT* value) const {
    return CopyOut(value, m_start);
}

HRESULT KvScale::GetStop(VARIANT* value) const {
    return CopyOut(value, m_stop);
}

HRESULT KvScale::GetBase(VARIANT* value) const {
    return CopyOut(value, m_baseExplicit ? m_base : m_start);
}

// Conversion goes into a local copy first, so a refused value leaves the old base and the switch
// unchanged and fires nothing.
HRESULT KvScale::PutBase(const VARIANT& value) {
    VARIANT copy{};
    HRESULT hr = StoredValue(value, copy);
    if (FAILED(hr))
        return hr;
    Assign(m_base, copy);
    m_baseExplicit = true;
    FireDisplayChanged();
    return S_OK;
}

HRESULT KvScale::GetIsVisible(VARIANT_BOOL* value) const {
    return KvScaleSupport::BoolOut(value, m_isVisible);
}

// The result of StoreSwitch decides whether the event fires; the caller gets S_OK either way.
HRESULT KvScale::PutIsVisible(VARIANT_BOOL value) {
    if (KvScaleSupport::StoreSwitch(m_isVisible, value))
        FireDisplayChanged();
    return S_OK;
}

HRESULT KvScale::GetShowRelative(VARIANT_BOOL* value) const {
    return KvScaleSupport::BoolOut(value, m_showRelative);
}

HRESULT KvScale::PutShowRelative(VARIANT_BOOL value) {
    if (KvScaleSupport::StoreSwitch(m_showRelative, value))
        FireDisplayChanged();
    return S_OK;
}

// The property is the inverse of m_baseExplicit, so a new scale reports true.
HRESULT KvScale::GetUseStartAsBase(VARIANT_BOOL* value) const {
    return KvScaleSupport::BoolOut(value, m_baseExplicit ? VARIANT_FALSE : VARIANT_TRUE);
}

// Turning the switch off freezes the current start as the base. With start 10, a later
// SetRange(20, 50) leaves GetBase at 10; with the switch on it would return 20.
HRESULT KvScale::PutUseStartAsBase(VARIANT_BOOL value) {
    if (value != VARIANT_FALSE) {
        m_baseExplicit = false; // the stored base stays for GetBaseValue
    } else {
        VARIANT copy{};
        VariantInit(&copy);
        // The copy is deep, since start and base are cleared separately; if it fails, base and
        // switch stay as they were.
        HRESULT hr = VariantCopy(&copy, &m_start);
        if (FAILED(hr))
            return hr;
        Assign(m_base, copy);
        m_baseExplicit = true;
    }
    FireDisplayChanged();
    return S_OK;
}

// Both values are converted before either is stored, so a bad stop cannot leave a half-changed
// range.
HRESULT KvScale::SetRange(const VARIANT& start, const VARIANT& stop) {
    VARIANT a{};
    VARIANT b{};
    VariantInit(&b);
    HRESULT hr = StoredValue(start, a);
    if (SUCCEEDED(hr))
        hr = StoredValue(stop, b);
    if (FAILED(hr)) {
        // StoredValue leaves its output empty when it refuses a value, so only a can still hold
        // something here.
        VariantClear(&a);
        return hr;
    }
    Assign(m_start, a);
    Assign(m_stop, b);
    FireValueChanged();
    return S_OK;
}

// ---- events ---------------------------------------------------------------------------------

void KvScale::FireValueChanged() {
    KvScaleSupport::Fire(*this, m_xEventConnPt, &IKvChartScaleEvents::ValueChanged);
}

void KvScale::FireDisplayChanged() {
    KvScaleSupport::Fire(*this, m_xEventConnPt, &IKvChartScaleEvents::DisplayChanged);
}
