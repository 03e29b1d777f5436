// A small memory device over a white bitmap, with pixel helpers for exact-pixel tests.
#pragma once

#include <string>

#include "platform/gdi/CDC.h"
#include "platform/gdi/PixelSurface.h"

class Canvas {
public:
    Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255)) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, w, h);
        old = SelectObject(dc, bitmap);
        Surface().Fill(PixelSurface::FromColorref(fill));
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    PixelSurface& Surface() { return *GetBitmapSurface(bitmap); }
    COLORREF At(int x, int y) { return PixelSurface::ToColorref(Surface().Pixel(x, y)); }
    // One character per pixel: '#' for `ink`, '.' for anything else (rows joined by '|').
    std::string Rows(COLORREF ink = 0) {
        std::string out;
        for (int y = 0; y < Surface().Height(); ++y) {
            if (y)
                out += '|';
            for (int x = 0; x < Surface().Width(); ++x)
                out += At(x, y) == ink ? '#' : '.';
        }
        return out;
    }
    int Count(COLORREF ink) {
        int n = 0;
        for (int y = 0; y < Surface().Height(); ++y)
            for (int x = 0; x < Surface().Width(); ++x)
                n += At(x, y) == ink;
        return n;
    }
    // Bounding box of pixels different from `background`; empty when none.
    RECT InkBox(COLORREF background = RGB(255, 255, 255)) {
        RECT r{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
        for (int y = 0; y < Surface().Height(); ++y)
            for (int x = 0; x < Surface().Width(); ++x)
                if (At(x, y) != background) {
                    r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1),
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r.left > r.right ? RECT{} : r;
    }
    HDC dc;
    HBITMAP bitmap;
    HBITMAP old;
};
