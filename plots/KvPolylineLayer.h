// The part the plot layers of trends and datasets share: a list of owned polylines that all take
// one pen (line style, width and colour) and the plot's background, the slots every plot layer
// adds to a draw object, and the line's y at a logical x for scooter values.
#pragma once

#include "layout/KvMapRect.h"
#include "layout/KvStdDrawObject.h"
#include "platform/gdi/GdiDefs.h"
#include "render/KvStdDCHelper.h"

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
    // Maps the logical rectangle L onto the client rectangle (clipped, with the standard
    // palette), calls paint(logical clip, L) and restores the device. The logical clip is the
    // given one converted, or all zero as given.
    template <typename Paint> void DrawMapped(CDC* pDC, const RECT& clip, Paint paint);

    std::vector<KvPolylinePrimitive*> m_polylines;

private:
    LOGPEN LinePen() const;
    void ApplyPenToAll();

    int m_lineStyle = 0;
    int m_lineWidth = 0;
    COLORREF m_lineColor = 0;
};

template <typename Paint>
void KvPolylineLayer::DrawMapped(CDC* pDC, const RECT& clip, Paint paint) {
    KvStdDCHelper helper(pDC);
    helper.SelectStdPalette();
    RECT client;
    GetClientRect(client);
    client.right -= 1;
    client.bottom -= 1;
    RECT L;
    GetLogicalRect(L);
    KvMapRect mapping(pDC, client, L, true, MM_ANISOTROPIC, GetOrigin(), true);
    RECT logical = clip;
    if (logical.left != 0 || logical.top != 0 || logical.right != 0 || logical.bottom != 0)
        mapping.ClipToLogical(logical);
    paint(logical, L);
    mapping.Restore();
    helper.RestorePalette();
}
