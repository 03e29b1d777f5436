// One bar of a bar collection: a value, a label, a fill colour and an outline colour. Every put
// asks the collection to redraw (unless its updating is off), also when nothing changed. A bar
// taken out of its collection while a host still holds it lives on detached: its puts then only
// store.
#pragma once

#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CInterfacePart.h"
#include "plotvia/IKvChartBar.h"

#include <string>

class KvBars;

class KvBar : public CCmdTarget {
public:
    // ---- construction: one reference, the collection's ------------------------------------
    explicit KvBar(KvBars* owner);

    // The automation interface (also the object's IDispatch), without an added reference.
    IKvChartBar* GetBarInterface() { return &m_xBar; }
    // The collection, or null once the bar has left it.
    void SetOwner(KvBars* owner) { m_owner = owner; }

    // ---- state the collection reads ------------------------------------------------------------
    COLORREF GetFillColor() const { return m_fillColor; }
    COLORREF GetLineColor() const { return m_lineColor; }
    double GetValue() const { return m_value; }
    const std::u16string& GetLabel() const { return m_label; }
    // For the histogram, which fills its bars itself: stores without a redraw.
    void Set(double value, std::u16string label);
    void SetColors(COLORREF fill, COLORREF line);

    class XBar : public CInterfacePart<KvBar, IKvChartBar> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_FillColor(OLE_COLOR* pVal) override;
        HRESULT put_FillColor(OLE_COLOR newVal) override;
        HRESULT get_LineColor(OLE_COLOR* pVal) override;
        HRESULT put_LineColor(OLE_COLOR newVal) override;
        HRESULT get_Value(double* pVal) override;
        HRESULT put_Value(double newVal) override;
        HRESULT get_Label(BSTR* pVal) override;
        HRESULT put_Label(BSTR newVal) override;
    };

private:
    void Refresh();

    KvBars* m_owner;
    COLORREF m_fillColor = 0x2808080; // mid grey
    COLORREF m_lineColor = 0x2000000;
    double m_value = 0.0;
    std::u16string m_label;

    XBar m_xBar{this};
};
