/*
 * Lets an automation host read and change the look of a set of trend markers. A call arrives
 * through the dispatch table or directly on the interface, reaches the nested XTrendMarkers part
 * and is forwarded through Outer() to the KvTrendMarkers object, whose markers primitive holds the
 * values. Both ways therefore work on the same state that the drawing uses. Colours take a detour
 * through PutColor, which translates them before they are stored.
 */
#include "plots/KvTrendMarkers.h"

#include "module/KvAutomationFactory.h"
#include "platform/gdi/GdiApi.h"
#include "platform/ole/AfxOle.h"
#include "platform/ole/DispTable.h"
#include "render/KvDeviceHelpers.h"

namespace {

const CDispInterface kvTrendMarkersTable(
    IID_IKvTrendMarkers, u"IKvTrendMarkers",
    {
        DispGet(1, u"Color", &IKvTrendMarkers::get_Color),
        DispPut(1, u"Color", &IKvTrendMarkers::put_Color),
        DispGet(2, u"Style", &IKvTrendMarkers::get_Style),
        DispPut(2, u"Style", &IKvTrendMarkers::put_Style),
        DispGet(3, u"Size", &IKvTrendMarkers::get_Size),
        DispPut(3, u"Size", &IKvTrendMarkers::put_Size),
        DispGet(4, u"IsVisible", &IKvTrendMarkers::get_IsVisible).Type(VT_BOOL),
        DispPut(4, u"IsVisible", &IKvTrendMarkers::put_IsVisible).Type(VT_BOOL),
        DispMethod(10, u"Setup", &IKvTrendMarkers::Setup,
                   {u"Color", u"Style", u"Size", DispArg(u"IsVisible").Type(VT_BOOL)}),
    });

// The class is creatable on its own ("Norvane.Markers.1"); the chart makes its own.
KvAutomationFactory kvTrendMarkersFactory(CLSID_KvTrendMarkers, u"Norvane.Markers.1",
                                          u"KvTrendMarkers Object",
                                          []() -> CCmdTarget* { return new KvTrendMarkers; });

} // namespace

// Both interface ids lead to the same part, so a host that asks for IDispatch and one that asks
// for IKvTrendMarkers talk to one object. The lock taken here is paired with the unlock in the
// destructor.
KvTrendMarkers::KvTrendMarkers() {
    AfxOleLockApp();
    AddInterface<IKvTrendMarkers>(&m_xTrendMarkers);
    AddInterface<IDispatch>(&m_xTrendMarkers);
    EnableAutomation();
}

KvTrendMarkers::~KvTrendMarkers() {
    AfxOleUnlockApp();
}

// A colour read back can differ from the one that was put: 0x000000FF comes back from get_Color as
// 0x020000FF.
HRESULT KvTrendMarkers::PutColor(OLE_COLOR color) {
    SetColor(PaletteDeviceColor(color));
    return S_OK;
}

HRESULT KvTrendMarkers::XTrendMarkers::get_Color(OLE_COLOR* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = Outer()->GetColor();
    return S_OK;
}

HRESULT KvTrendMarkers::XTrendMarkers::put_Color(OLE_COLOR newVal) {
    return Outer()->PutColor(newVal);
}

HRESULT KvTrendMarkers::XTrendMarkers::get_Style(LONG* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = Outer()->GetStyle();
    return S_OK;
}

HRESULT KvTrendMarkers::XTrendMarkers::put_Style(LONG newVal) {
    Outer()->SetStyle(newVal);
    return S_OK;
}

HRESULT KvTrendMarkers::XTrendMarkers::get_Size(LONG* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = Outer()->GetSize();
    return S_OK;
}

HRESULT KvTrendMarkers::XTrendMarkers::put_Size(LONG newVal) {
    Outer()->SetSize(newVal);
    return S_OK;
}

// VARIANT_TRUE is -1, not 1, so the bool is converted explicitly.
HRESULT KvTrendMarkers::XTrendMarkers::get_IsVisible(VARIANT_BOOL* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = Outer()->IsVisible() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT KvTrendMarkers::XTrendMarkers::put_IsVisible(VARIANT_BOOL newVal) {
    Outer()->SetVisible(newVal != 0);
    return S_OK;
}

// The colour goes through PutColor, as in put_Color, so that both ways store the same translated
// value.
HRESULT KvTrendMarkers::XTrendMarkers::Setup(OLE_COLOR Color, LONG Style, LONG Size,
                                             VARIANT_BOOL IsVisible) {
    Outer()->PutColor(Color);
    Outer()->SetStyle(Style);
    Outer()->SetSize(Size);
    Outer()->SetVisible(IsVisible != 0);
    return S_OK;
}
