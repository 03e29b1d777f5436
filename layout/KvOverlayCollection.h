// A collection whose children (layers) all cover the collection's own rectangle. Layers share the
// collection's window and are windowless; each keeps its own logical rectangle and origin.
#pragma once

#include "layout/KvStdDrawCollection.h"

class KvOverlayCollection : public KvStdDrawCollection {
public:
    // ---- construction -------------------------------------------------------------------
    KvOverlayCollection();
    explicit KvOverlayCollection(CWnd* window);

    // ---- layers -------------------------------------------------------------------------------
    // Places the layer on the collection's client rectangle, as every layer held is. Refuses
    // (false) a child that already has a window.
    virtual bool AddLayer(KvStdDrawObject* layer);
    // False for null, an empty collection or a layer not held.
    virtual bool RemoveLayer(KvStdDrawObject* layer);

    // ---- overrides ----------------------------------------------------------------------
    void SetWindowRect(const RECT& rect) override;
    void SetExtentRect(const RECT& rect) override;
    void SetScrollOffset(const POINT& offset) override;
    void SetWindow(CWnd* window) override;
    void Invalidate(bool erase) override; // own window only
    void OnSize(UINT type, int cx, int cy) override;

    // Places every layer on the collection's client rectangle, then invalidates.
    void LayoutLayers();
};
