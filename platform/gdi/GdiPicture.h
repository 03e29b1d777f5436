// A picture loaded from PNG, JPEG, BMP or GIF data (the format is recognised by its signature).
// Its size is reported in hundredths of a millimetre at 96 dots per inch; it renders scaled into a
// rectangle of any device. Corrupt or truncated data gives no picture, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gdi/GdiApi.h"
#include "platform/gdi/PixelSurface.h"

class GdiPicture {
public:
    enum class Format { None, Png, Jpeg, Bmp, Gif };

    // ---- loading (null on unreadable or unknown data) ----
    static std::unique_ptr<GdiPicture> LoadFromMemory(const void* data, std::size_t size);
    static std::unique_ptr<GdiPicture> LoadFromFile(const std::string& path);
    GdiPicture(PixelSurface pixels, std::vector<std::uint8_t> alpha, Format format);

    // ---- size ----
    int WidthPixels() const { return pixels_.Width(); }
    int HeightPixels() const { return pixels_.Height(); }
    LONG WidthHimetric() const;
    LONG HeightHimetric() const;
    Format GetFormat() const { return format_; }
    const PixelSurface& Pixels() const { return pixels_; }
    bool HasAlpha() const { return !alpha_.empty(); }
    BYTE AlphaAt(int x, int y) const;

    // ---- drawing ----
    // Draws the source part (xSrc, ySrc, cxSrc, cySrc, in hundredths of a millimetre from the
    // picture's bottom-left; a negative cySrc reads top-down as usual: 0, h, w, -h is the whole
    // picture) into the logical destination (x, y, cx, cy), scaled, blending any transparency.
    BOOL Render(HDC hdc, int x, int y, int cx, int cy, LONG xSrc, LONG ySrc, LONG cxSrc,
                LONG cySrc) const;
    // Whole picture into a logical rectangle.
    BOOL Render(HDC hdc, const RECT& r) const;

private:
    PixelSurface pixels_;
    std::vector<std::uint8_t> alpha_; // one byte per pixel, empty when opaque
    Format format_ = Format::None;
};
