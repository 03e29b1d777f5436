#include "layout/KvOverlayCollection.h"

#include "platform/win/CWnd.h"

KvOverlayCollection::KvOverlayCollection() = default;

KvOverlayCollection::KvOverlayCollection(CWnd* window) : KvStdDrawCollection(window) {}

bool KvOverlayCollection::AddLayer(KvStdDrawObject* layer) {
    if (!layer || layer->GetWindow())
        return false;
    layer->SetWindow(GetWindow());
    layer->SetWindowless(true);
    AddChild(layer);
    // The layers already held cover the client rectangle; only the new one is placed, so that
    // adding n layers costs n placements, not n squared.
    RECT r;
    GetClientRect(r);
    layer->SetWindowRect(r);
    Invalidate(true);
    return true;
}

bool KvOverlayCollection::RemoveLayer(KvStdDrawObject* layer) {
    if (!layer || GetChildCount() == 0)
        return false;
    ChildArray& children = GetChildArray();
    for (int i = 0; i < GetChildCount(); ++i) {
        if (children[i] != layer)
            continue;
        // A layer that has since been given another window keeps it; only the shared one is taken
        // away. The layer itself is not deleted.
        if (layer->GetWindow() == GetWindow())
            layer->SetWindow(nullptr);
        RemoveChildAt(i);
        Invalidate(true);
        return true;
    }
    return false;
}

void KvOverlayCollection::LayoutLayers() {
    RECT r;
    GetClientRect(r);
    for (int i = 0; i < GetChildCount(); ++i)
        if (KvStdDrawObject* child = GetChildArray()[i])
            child->SetWindowRect(r);
    Invalidate(true);
}

void KvOverlayCollection::SetWindowRect(const RECT& rect) {
    KvStdDrawCollection::SetWindowRect(rect);
    if (IsWindowless()) {
        LayoutLayers();
        Invalidate(true);
    }
}

void KvOverlayCollection::SetExtentRect(const RECT& rect) {
    KvStdDrawCollection::SetExtentRect(rect);
    for (int i = 0; i < GetChildCount(); ++i)
        if (KvStdDrawObject* child = GetChildArray()[i])
            child->SetExtentRect(rect);
}

void KvOverlayCollection::SetScrollOffset(const POINT& offset) {
    KvStdDrawCollection::SetScrollOffset(offset);
    for (int i = 0; i < GetChildCount(); ++i)
        if (KvStdDrawObject* child = GetChildArray()[i])
            child->SetScrollOffset(offset);
}

void KvOverlayCollection::SetWindow(CWnd* window) {
    KvStdDrawCollection::SetWindow(window);
    LayoutLayers();
    Invalidate(true);
}

void KvOverlayCollection::Invalidate(bool erase) {
    // Bypasses the collection's version, which would also invalidate each visible child: the
    // layers share this window, so one call repaints them.
    KvStdDrawObject::Invalidate(erase);
}

void KvOverlayCollection::OnSize(UINT type, int cx, int cy) {
    KvStdDrawCollection::OnSize(type, cx, cy);
    LayoutLayers();
}
