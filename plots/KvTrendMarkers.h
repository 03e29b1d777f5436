// A set of markers that is at the same time the host's view of them (IKvTrendMarkers: colour,
// style, size, visibility) and the markers primitive that draws them. The plot object that creates
// it holds one reference and fills its points; a host may hold more and outlive the plot.
#pragma once

#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CInterfacePart.h"
#include "plotvia/IKvTrendMarkers.h"
#include "render/KvMarkersPrimitive.h"

inline constexpr CLSID CLSID_KvTrendMarkers = {
    0x00D42138, 0xC7A2, 0x459B, {0xA6, 0x94, 0x5D, 0x42, 0x01, 0x7E, 0x65, 0xF3}};

class KvTrendMarkers : public CCmdTarget, public KvMarkersPrimitive {
public:
    // ---- construction: one reference, the creator's; keeps the module loaded -----------------
    KvTrendMarkers();
    ~KvTrendMarkers() override;

    // The automation interface, without an added reference.
    IKvTrendMarkers* GetMarkersInterface() { return &m_xTrendMarkers; }

    // ---- automation members ---------------------------------------------------------------
    // Colours are stored translated, with the palette-relative flag 0x02000000 added.
    HRESULT PutColor(OLE_COLOR color);

    class XTrendMarkers : public CInterfacePart<KvTrendMarkers, IKvTrendMarkers> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_Color(OLE_COLOR* pVal) override;
        HRESULT put_Color(OLE_COLOR newVal) override;
        HRESULT get_Style(LONG* pVal) override;
        HRESULT put_Style(LONG newVal) override;
        HRESULT get_Size(LONG* pVal) override;
        HRESULT put_Size(LONG newVal) override;
        HRESULT get_IsVisible(VARIANT_BOOL* pVal) override;
        HRESULT put_IsVisible(VARIANT_BOOL newVal) override;
        HRESULT Setup(OLE_COLOR Color, LONG Style, LONG Size, VARIANT_BOOL IsVisible) override;
    };

private:
    XTrendMarkers m_xTrendMarkers{this};
};
