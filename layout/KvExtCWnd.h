// A child window that hosts one draw object (its owner): it forwards its window messages to the
// owner's hooks and paints the owner flicker-free through an off-screen device.
#pragma once

#include "layout/KvTreeWindow.h"
#include "platform/win/CWnd.h"

class KvStdDrawObject;

class KvExtCWnd : public KvTreeWindow<CWnd> {
public:
    // ---- construction -------------------------------------------------------------------
    KvExtCWnd();
    ~KvExtCWnd() override;

    // Creates the window as a child of parent (the desktop when null) with WS_CHILD | WS_VISIBLE
    // added to style, in the class registered for draw object windows.
    bool CreateChild(const RECT& rect, CWnd* parent, DWORD style, DWORD exStyle);

    void SetOwner(KvStdDrawObject* owner) { Host().SetRoot(owner); }
    KvStdDrawObject* GetOwner() const { return Root(); }

    // Fills the client area with the back colour, then paints the owner.
    virtual void DrawContent(CDC* pDC);

    static long GetLiveCount();

protected:
    void OnPaint() override;
    // Draws the content straight into the device (a printer, a vector page).
    void OnPrintClient(CDC* pDC, UINT flags) override;

private:
    static long s_liveCount;
};
