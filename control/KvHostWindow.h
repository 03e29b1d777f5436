// The top-level window the host API makes: it paints its client area in the window colour and
// keeps its child windows filling the client area when it is resized.
#pragma once

#include "platform/win/CWnd.h"

class KvHostWindow : public CWnd {
public:
    // Creates the visible window with a client area of width x height. An embedded host has no
    // frame (the window is all client area) and is shown without becoming the active window: a
    // widget of another toolkit shows it.
    bool CreateHost(int width, int height, LPCWSTR title, bool embedded = false);

protected:
    void OnPaint() override;
    void OnPrintClient(CDC* dc, UINT flags) override; // the window colour, as OnPaint
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    // The object goes with its window.
    void PostNcDestroy() override;
};
