// A drawing device over a small white pixel surface, for primitive tests: exact pixels, an
// optional anisotropic mapping, and a snapshot of the device state to check that drawing leaves
// it as it was.
#pragma once

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiApi.h"
#include "platform/gdi/PixelSurface.h"

#include <tuple>

class TestSurfaceDC {
public:
    static constexpr std::uint32_t kWhite = 0xFFFFFF;

    TestSurfaceDC(int width, int height) : surface(width, height, kWhite) {
        dc.Attach(CreateSurfaceDC(&surface, nullptr, POINT{0, 0}, nullptr));
    }
    // A printer-like device of its own resolution.
    TestSurfaceDC(int width, int height, int dpi) : surface(width, height, kWhite) {
        dc.Attach(CreatePrinterDC(&surface, dpi, dpi));
    }

    // Logical `window` mapped onto device `viewport` (extents may be negative).
    void Map(POINT windowOrg, SIZE windowExt, POINT viewportOrg, SIZE viewportExt) {
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowOrg(windowOrg);
        dc.SetWindowExt(windowExt);
        dc.SetViewportOrg(viewportOrg);
        dc.SetViewportExt(viewportExt);
    }

    bool Painted(int x, int y) const { return surface.Pixel(x, y) != kWhite; }
    int CountPainted() const {
        int n = 0;
        for (int y = 0; y < surface.Height(); ++y)
            for (int x = 0; x < surface.Width(); ++x)
                n += Painted(x, y) ? 1 : 0;
        return n;
    }
    // The painted bounding box (right and bottom exclusive); empty when nothing is painted.
    RECT PaintedBounds() const {
        RECT r{surface.Width(), surface.Height(), 0, 0};
        for (int y = 0; y < surface.Height(); ++y)
            for (int x = 0; x < surface.Width(); ++x)
                if (Painted(x, y)) {
                    r.left = x < r.left ? x : r.left;
                    r.top = y < r.top ? y : r.top;
                    r.right = x + 1 > r.right ? x + 1 : r.right;
                    r.bottom = y + 1 > r.bottom ? y + 1 : r.bottom;
                }
        return r.right == 0 ? RECT{} : r;
    }

    // Everything a primitive may change and must put back.
    auto State() const {
        HDC h = dc.GetSafeHdc();
        return std::make_tuple(GetCurrentObject(h, OBJ_PEN), GetCurrentObject(h, OBJ_BRUSH),
                               GetCurrentObject(h, OBJ_FONT), dc.GetTextColor(), dc.GetBkColor(),
                               dc.GetBkMode(), dc.GetTextAlign(), dc.GetROP2(), dc.GetMapMode(),
                               GdiLiveObjectCount());
    }

    PixelSurface surface;
    CDC dc;
};
