/*
 * Stores what one bar shows and passes host calls on to it. A put through the automation interface
 * writes the field first and then calls Refresh, which asks the owning collection to redraw from
 * its bars. Set and SetColors write the same fields without a redraw, for callers that fill many
 * bars and refresh once. The owner is a plain pointer that may be null, and a bar without one just
 * keeps its values.
 */
#include "datasets/KvBar.h"

#include "datasets/KvBars.h"
#include "module/KvAutomationFactory.h"
#include "platform/gdi/GdiApi.h"
#include "platform/ole/DispTable.h"
#include "plotvia/OleAuto.h"
#include "render/KvDeviceHelpers.h"

namespace {

const CDispInterface kvChartBarTable(IID_IKvChartBar, u"IKvChartBar",
                                     {
                                         DispGet(-513, u"FillColor", &IKvChartBar::get_FillColor),
                                         DispPut(-513, u"FillColor", &IKvChartBar::put_FillColor),
                                         DispGet(1, u"LineColor", &IKvChartBar::get_LineColor),
                                         DispPut(1, u"LineColor", &IKvChartBar::put_LineColor),
                                         DispGet(2, u"Value", &IKvChartBar::get_Value),
                                         DispPut(2, u"Value", &IKvChartBar::put_Value),
                                         DispGet(3, u"Label", &IKvChartBar::get_Label),
                                         DispPut(3, u"Label", &IKvChartBar::put_Label),
                                     });

// T is deduced from both arguments, which must then agree; the colour getters name it so that the
// COLORREF is converted.
template <class T> HRESULT Store(T* out, T value) {
    if (out == nullptr)
        return E_POINTER;
    *out = value;
    return S_OK;
}

// A bar made on its own belongs to no collection: its puts only store.
KvAutomationFactory kvBarFactory(CLSID_KvBar, u"Norvane.ChartBar.1", u"KvBar Object",
                                 [] { return static_cast<CCmdTarget*>(new KvBar(nullptr)); });

} // namespace

KvBar::KvBar(KvBars* owner) : m_owner(owner) {
    // Both interface ids lead to the same part, so early-bound and late-bound calls reach the same
    // code.
    AddInterface<IKvChartBar>(&m_xBar);
    AddInterface<IDispatch>(&m_xBar);
    EnableAutomation();
}

void KvBar::Set(double value, std::u16string label) {
    m_value = value;
    m_label = std::move(label);
}

// Takes device colours as they are; the conversion that the puts make does not happen here.
void KvBar::SetColors(COLORREF fill, COLORREF line) {
    m_fillColor = fill;
    m_lineColor = line;
}

void KvBar::Refresh() {
    if (m_owner != nullptr)
        m_owner->Refresh();
}

HRESULT KvBar::XBar::get_FillColor(OLE_COLOR* pVal) {
    return Store<OLE_COLOR>(pVal, Outer()->m_fillColor);
}
HRESULT KvBar::XBar::put_FillColor(OLE_COLOR newVal) {
    // The converted colour is what is kept, so get_FillColor returns that and not the number
    // passed in.
    Outer()->m_fillColor = PaletteDeviceColor(newVal);
    Outer()->Refresh();
    return S_OK;
}
HRESULT KvBar::XBar::get_LineColor(OLE_COLOR* pVal) {
    return Store<OLE_COLOR>(pVal, Outer()->m_lineColor);
}
HRESULT KvBar::XBar::put_LineColor(OLE_COLOR newVal) {
    Outer()->m_lineColor = PaletteDeviceColor(newVal);
    Outer()->Refresh();
    return S_OK;
}
HRESULT KvBar::XBar::get_Value(double* pVal) {
    return Store(pVal, Outer()->m_value);
}
HRESULT KvBar::XBar::put_Value(double newVal) {
    Outer()->m_value = newVal;
    Outer()->Refresh();
    return S_OK;
}
HRESULT KvBar::XBar::get_Label(BSTR* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = SysAllocStringU16(Outer()->m_label);
    // The host receives its own copy and frees it.
    return S_OK;
}
HRESULT KvBar::XBar::put_Label(BSTR newVal) {
    Outer()->m_label = BstrToU16(newVal);
    Outer()->Refresh();
    return S_OK;
}
