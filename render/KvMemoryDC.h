// An off-screen device for painting a child window flicker-free: a memory device over a bitmap as
// large as the target window's client area, with the target's mapping copied onto it. Text and
// visibility calls go to the memory surface; CopyToTarget puts the target rectangle on the target.
#pragma once

#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CDC.h"

class KvMemoryDC : public CDC {
public:
    // Throws CUserException when pTarget is null.
    KvMemoryDC(CDC* pTarget, const RECT& targetRect);
    ~KvMemoryDC() override; // errors are swallowed

    // Copies the target rectangle to the same position on the target; the platform's result.
    BOOL CopyToTarget();

    // ---- text and visibility stay on the memory surface -----------------------------------
    using CDC::DrawTextW;
    using CDC::PtVisible;
    using CDC::TextOutW;
    BOOL TextOutW(int x, int y, LPCWSTR text, int count) override;
    BOOL ExtTextOutW(int x, int y, UINT options, LPCRECT rect, LPCWSTR text, UINT count,
                     LPINT dx) override;
    CSize TabbedTextOutW(int x, int y, LPCWSTR text, int count, int tabCount, LPINT tabStops,
                         int tabOrigin) override;
    int DrawTextW(LPCWSTR text, int count, LPRECT rect, UINT format) override;
    int DrawTextExW(LPWSTR text, int count, LPRECT rect, UINT format,
                    DRAWTEXTPARAMS* params) override;
    BOOL PtVisible(int x, int y) const override;
    BOOL RectVisible(LPCRECT rect) const override;

private:
    CDC* m_target;
    RECT m_targetRect;
    CBitmap m_bitmap;
    CBitmap* m_previousBitmap = nullptr;
};
