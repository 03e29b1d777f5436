// The record behind a device handle: where it draws, its mapping, its selected objects, its clip
// and its saved states. Drawing itself is done by Raster on the target this record describes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/GdiObject.h"

class CDC;
class PixelSurface;
class VectorTarget;

struct DcState {
    int mapMode = MM_TEXT;
    POINT windowOrg{};
    POINT viewportOrg{};
    SIZE windowExt{1, 1};
    SIZE viewportExt{1, 1};
    GdiObject* pen = nullptr;
    GdiObject* brush = nullptr;
    GdiObject* font = nullptr;
    GdiObject* bitmap = nullptr;
    GdiObject* palette = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT textAlign = 0;
    int fillMode = ALTERNATE;
    bool clipped = false;
    RECT clip{}; // device units, normalised
    POINT pos{};
};

class DeviceContext {
public:
    enum class Kind { Surface, Memory, Printer };

    // ---- construction ----
    DeviceContext(Kind kind, PixelSurface* surface);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;
    static DeviceContext* From(HDC h); // null unless h names a live device
    HDC Handle() { return reinterpret_cast<HDC>(this); }
    static int LiveCount();

    // ---- objects ----
    GdiObject* Select(GdiObject* obj); // answers the previous object of the same kind
    void SetPalette(GdiObject* pal);

    // ---- mapping (64-bit, exact rounding half away from zero) ----
    bool Identity() const { return identity_; }
    void UpdateMapping();
    std::int64_t MapX(std::int64_t x) const {
        std::int64_t d = x - st.windowOrg.x;
        return (identity_ ? d : ScaleRound(d, st.viewportExt.cx, st.windowExt.cx, sx_)) +
               st.viewportOrg.x;
    }
    std::int64_t MapY(std::int64_t y) const {
        std::int64_t d = y - st.windowOrg.y;
        return (identity_ ? d : ScaleRound(d, st.viewportExt.cy, st.windowExt.cy, sy_)) +
               st.viewportOrg.y;
    }
    std::int64_t UnmapX(std::int64_t x) const {
        std::int64_t d = x - st.viewportOrg.x;
        return (identity_ ? d : ScaleRound(d, st.windowExt.cx, st.viewportExt.cx, ux_)) +
               st.windowOrg.x;
    }
    std::int64_t UnmapY(std::int64_t y) const {
        std::int64_t d = y - st.viewportOrg.y;
        return (identity_ ? d : ScaleRound(d, st.windowExt.cy, st.viewportExt.cy, uy_)) +
               st.windowOrg.y;
    }
    // round(a * b / c) half away from zero; `ratio` is b / c, used for a first estimate that is
    // then corrected exactly.
    static std::int64_t ScaleRound(std::int64_t a, std::int64_t b, std::int64_t c, double ratio) {
        if (c < 0)
            c = -c, b = -b;
        bool neg = (a < 0) != (b < 0);
        std::uint64_t ua =
            a < 0 ? 0 - static_cast<std::uint64_t>(a) : static_cast<std::uint64_t>(a);
        std::uint64_t ub =
            b < 0 ? 0 - static_cast<std::uint64_t>(b) : static_cast<std::uint64_t>(b);
        if (ua > (1ull << 31) || ub > (1ull << 31))
            return ScaleRoundWide(a, b, c);
        // q = floor((2|a||b| + c) / 2c), exact in 64 unsigned bits for these magnitudes
        std::uint64_t uc = static_cast<std::uint64_t>(c), num = 2 * ua * ub + uc, twoC = 2 * uc;
        double e = double(ua) * (ratio < 0 ? -ratio : ratio) + 0.5;
        std::uint64_t q = static_cast<std::uint64_t>(e);
        if (q * twoC > num)
            --q;
        if (q * twoC > num)
            q = num / twoC;
        else if ((q + 1) * twoC <= num)
            q = ((q + 2) * twoC <= num) ? num / twoC : q + 1;
        std::int64_t r = static_cast<std::int64_t>(q);
        return neg ? -r : r;
    }
    static std::int64_t ScaleRoundWide(std::int64_t a, std::int64_t b, std::int64_t c);
    // The same mappings without rounding, for devices that keep detail finer than a unit.
    double MapXf(std::int64_t x) const {
        return identity_ ? double(x - st.windowOrg.x) + st.viewportOrg.x
                         : double(x - st.windowOrg.x) * sx_ + st.viewportOrg.x;
    }
    double MapYf(std::int64_t y) const {
        return identity_ ? double(y - st.windowOrg.y) + st.viewportOrg.y
                         : double(y - st.windowOrg.y) * sy_ + st.viewportOrg.y;
    }
    bool FlippedX() const { return (st.viewportExt.cx < 0) != (st.windowExt.cx < 0); }
    bool FlippedY() const { return (st.viewportExt.cy < 0) != (st.windowExt.cy < 0); }
    double ScaleX() const; // device units per logical unit, absolute
    double ScaleY() const;

    // ---- target ----
    PixelSurface* Surface() const;
    // The drawable area in surface pixels: surface ∩ limit ∩ clip. Empty when nothing can be drawn.
    RECT SurfaceClip() const;
    // A vector device's drawable area in target units (device units plus origin): the page ∩
    // limit ∩ clip. Empty when nothing can be drawn.
    RECT VectorClip() const;
    std::uint32_t PixelColor(COLORREF c) const; // device colour to 0x00RRGGBB

    // ---- saved states ----
    int Save();
    bool Restore(int saved);

    Kind kind;
    PixelSurface* surface = nullptr; // surface and printer devices
    VectorTarget* vector = nullptr;  // vector devices (surface is null then), not owned
    HWND owner = nullptr;
    POINT origin{}; // device (0, 0) in surface pixels
    bool limited = false;
    RECT limit{}; // device units
    int dpiX = 96;
    int dpiY = 96;
    DcState st;
    std::vector<DcState> saved;
    int styleCounter = 0; // position in a styled pen's pattern along connected lines
    CDC* wrapper = nullptr;
    bool wrapperOwned = false;

private:
    static void UseState(const DcState& s);
    static void UnuseState(const DcState& s);
    bool identity_ = true;
    double sx_ = 1, sy_ = 1, ux_ = 1, uy_ = 1;
};
