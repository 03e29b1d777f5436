// The part the plot layers of trends and datasets share: a list of owned polylines that all take
// one pen (line style, width and colour) and the plot's background, the slots every plot layer
// adds to a draw object, and the line's y at a logical x for scooter values.
#pragma once

#include "layout/KvStdDrawObject.h"
#include "platform/gdi/GdiDefs.h"
#include "plots/KvMappedDraw.h"

#include <vector>

class KvPolylinePrimitive;

class KvPolylineLayer : public KvStdDrawObject {
public:
    // ---- construction -------------------------------------------------------------------
    KvPolylineLayer();
    ~KvPolylineLayer() override; // deletes the polylines

    // ---- draw object slots (overrides call the base) ------------------------------------
    // The base behaviour, then the colour of the line and of every polyline.
    void SetForeColor(COLORREF color, bool propagate) override;
    // The base behaviour, then the background of every polyline.
    void SetBackColor(COLORREF color, bool propagate) override;

    // ---- plot layer slots ---------------------------------------------------------------
    virtual bool IsLayerVisible(); // the visible flag
    virtual int GetLineStyle();
    // A new style or width re-pens every polyline; either way the layer is invalidated.
    virtual void SetLineStyle(int style);
    virtual int GetLineWidth();
    virtual void SetLineWidth(int width);
    virtual int HitTest(int x, int y, int tolerance); // always 0

protected:
    // ---- for derived layers -------------------------------------------------------------
    // A new polyline with the layer's pen and background, not yet in the list.
    KvPolylinePrimitive* NewPolyline();
    void DeletePolylines();
    // The logical y of the first polyline that spans x, between its points in integer
    // arithmetic; false where none spans it.
    bool LineYAtX(int x, long long& y) const;
    // The layer's primitives in its logical coordinates (see ::DrawMapped).
    template <typename Paint>
    void DrawMapped(CDC* pDC, const RECT& clip, Paint paint, LONG shiftX = 0);

    std::vector<KvPolylinePrimitive*> m_polylines;

private:
    LOGPEN LinePen() const;
    void ApplyPenToAll();

    int m_lineStyle = 0;
    int m_lineWidth = 0;
    COLORREF m_lineColor = 0;
};

template <typename Paint>
void KvPolylineLayer::DrawMapped(CDC* pDC, const RECT& clip, Paint paint, LONG shiftX) {
    ::DrawMapped(*this, pDC, clip, paint, shiftX);
}
