// A small memory device over a white bitmap for exact-pixel checks, with a way to snapshot the
// device state a primitive must leave as it found it.
#pragma once

#include "platform/gdi/CDC.h"
#include "platform/gdi/PixelSurface.h"
#include "render/KvStdFont.h"
#include "render/KvStdPalette.h"

#include <cstdint>
#include <sstream>
#include <string>

class TestCanvas {
public:
    TestCanvas(int width, int height) {
        GetStdFont(); // the shared objects exist before anything is counted
        GetStdPalette();
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, width, height);
        previous = dc.SelectObject(&bitmap);
        RECT all{0, 0, width, height};
        dc.FillSolidRect(&all, 0xFFFFFF);
        dc.SetBkColor(0xFFFFFF);
    }
    ~TestCanvas() { dc.SelectObject(previous); }

    // Device colour (0x00BBGGRR) of a device pixel.
    COLORREF At(int x, int y) const {
        return PixelSurface::ToColorref(bitmap.GetSurface()->Pixel(x, y));
    }
    const PixelSurface& Surface() const { return *bitmap.GetSurface(); }
    // Maps logical 0..5000 onto device (0, 0)..(w - 1, h - 1), the mapping draw objects use.
    void MapLogical(int w, int h, bool yUp = false) {
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowOrg(0, 0);
        dc.SetWindowExt(5000, 5000);
        dc.SetViewportOrg(0, yUp ? h - 1 : 0);
        dc.SetViewportExt(w - 1, yUp ? -(h - 1) : h - 1);
    }

    CDC dc;
    CBitmap bitmap;
    CBitmap* previous = nullptr;
};

// Everything a drawing call could leave changed on a device.
struct DeviceState {
    explicit DeviceState(CDC& dc)
        : pen(dc.GetCurrentPen()->GetSafeHandle()), brush(dc.GetCurrentBrush()->GetSafeHandle()),
          font(dc.GetCurrentFont()->GetSafeHandle()), rop(dc.GetROP2()), text(dc.GetTextColor()),
          back(dc.GetBkColor()), bkMode(dc.GetBkMode()), align(dc.GetTextAlign()),
          mapMode(dc.GetMapMode()), windowExt(dc.GetWindowExt()), viewportExt(dc.GetViewportExt()),
          objects(GdiLiveObjectCount()) {
        dc.GetClipBox(&clip);
    }
    bool operator==(const DeviceState& o) const {
        return pen == o.pen && brush == o.brush && font == o.font && rop == o.rop &&
               text == o.text && back == o.back && bkMode == o.bkMode && align == o.align &&
               mapMode == o.mapMode && windowExt == o.windowExt && viewportExt == o.viewportExt &&
               objects == o.objects && EqualRect(&clip, &o.clip);
    }
    // The fields that differ from o, for failure messages.
    std::string Diff(const DeviceState& o) const {
        std::ostringstream s;
        if (pen != o.pen || brush != o.brush || font != o.font)
            s << "selected objects; ";
        if (rop != o.rop)
            s << "rop " << rop << " vs " << o.rop << "; ";
        if (text != o.text || back != o.back || bkMode != o.bkMode || align != o.align)
            s << "text attributes; ";
        if (mapMode != o.mapMode || windowExt != o.windowExt || viewportExt != o.viewportExt)
            s << "mapping; ";
        if (objects != o.objects)
            s << "live objects " << objects << " vs " << o.objects << "; ";
        if (!EqualRect(&clip, &o.clip))
            s << "clip box; ";
        return s.str();
    }
    HGDIOBJ pen, brush, font;
    int rop;
    COLORREF text, back;
    int bkMode;
    UINT align;
    int mapMode;
    CSize windowExt, viewportExt;
    int objects;
    RECT clip{};
};
