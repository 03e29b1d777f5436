// A control that hosts one tree of draw objects: it forwards its input messages to the root,
// paints the root flicker-free through an off-screen bitmap, and keeps a colour scheme like the
// draw objects' windows do. It knows nothing of charts; the chart control derives from it.
//
// A derived control's own message handlers run first for the messages they take and call these
// versions for the rest.
#pragma once

#include "layout/KvTreeWindow.h"
#include "platform/ole/COleControl.h"

class KvStdDrawObject;

class KvExtCOleControl : public KvTreeWindow<COleControl> {
public:
    // ---- construction -------------------------------------------------------------------
    KvExtCOleControl();
    ~KvExtCOleControl() override;

    // ---- the hosted tree (not owned) ---------------------------------------------------------
    void SetRoot(KvStdDrawObject* root) { Host().SetRoot(root); }
    KvStdDrawObject* GetRoot() const { return Root(); }
    // Client coordinates of the last context-menu message.
    POINT GetContextMenuPoint() const { return m_contextMenuPoint; }

    // ---- painting -------------------------------------------------------------------------------
    using COleControl::OnPaint;
    void OnPaint(CDC* pDC) override;
    void OnDraw(CDC* pDC, const RECT& bounds, const RECT& invalid) override;
    void OnDrawMetafile(CDC* pDC, const RECT& bounds) override;
    // Draws the tree into a memory bitmap of rect's size and copies it to pDC; false when the
    // memory device or bitmap cannot be made (the caller then draws directly).
    bool DrawOffscreen(CDC* pDC, const RECT& rect);

protected:
    void OnPaint() override;
    // Draws the tree straight into the device (a printer, a vector page) in client coordinates,
    // by the same OnDraw as the screen: a printing device gets the printing rules.
    void OnPrintClient(CDC* pDC, UINT flags) override;
    // Called before each paint of the window, before the update region is taken, so that what
    // it invalidates is painted in the same pass. Base: nothing.
    virtual void BeforePaint() {}
    // The rectangle painted: the root's client rectangle, or the control's without a root.
    RECT GetPaintRect();
};
