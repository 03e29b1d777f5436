/*
 * Decodes encoded image bytes into a pixel surface with an optional separate alpha plane, and
 * paints that picture scaled onto a device. Both loaders end in the same in-memory decode, so a
 * picture exists only once its pixels are complete. Drawing turns the source part into pixel edges
 * and the destination into device edges, then either hands both to the vector painter or samples
 * one source pixel for each destination pixel inside the clip. The rectangle overload feeds the
 * general one, and drawing changes nothing in the picture.
 */
#include "platform/gdi/GdiPicture.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/gdi/ImageCodec.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/VectorPainter.h"

namespace {
constexpr int kPictureDpi = 96;
}

GdiPicture::GdiPicture(PixelSurface pixels, std::vector<std::uint8_t> alpha, Format format)
    : pixels_(std::move(pixels)), alpha_(std::move(alpha)), format_(format) {}

std::unique_ptr<GdiPicture> GdiPicture::LoadFromMemory(const void* data, std::size_t size) {
    PixelSurface px;
    std::vector<std::uint8_t> alpha;
    ImageCodec::Format f = ImageCodec::Format::Unknown;
    if (!ImageCodec::Decode(static_cast<const std::uint8_t*>(data), size, &px, &alpha, &f))
        return nullptr;
    // Translates the codec's format to the class's own; a format without a counterpart here yields
    // no picture even though decoding succeeded.
    Format format = Format::None;
    switch (f) {
    case ImageCodec::Format::Png:
        format = Format::Png;
        break;
    case ImageCodec::Format::Jpeg:
        format = Format::Jpeg;
        break;
    case ImageCodec::Format::Bmp:
        format = Format::Bmp;
        break;
    case ImageCodec::Format::Gif:
        format = Format::Gif;
        break;
    default:
        return nullptr;
    }
    return std::make_unique<GdiPicture>(std::move(px), std::move(alpha), format);
}

std::unique_ptr<GdiPicture> GdiPicture::LoadFromFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return nullptr;
    // An empty file still goes through the decoder with size 0.
    std::vector<char> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return LoadFromMemory(data.data(), data.size());
}

LONG GdiPicture::WidthHimetric() const {
    // An inch is 2540 hundredths of a millimetre, so 96 pixels give 2540 and 48 give 1270.
    return MulDiv(pixels_.Width(), 2540, kPictureDpi);
}
LONG GdiPicture::HeightHimetric() const {
    return MulDiv(pixels_.Height(), 2540, kPictureDpi);
}

BYTE GdiPicture::AlphaAt(int x, int y) const {
    // Without an alpha plane every position counts as opaque, even one outside the picture,
    // because this test comes before the bounds check.
    if (alpha_.empty())
        return 255;
    if (x < 0 || y < 0 || x >= pixels_.Width() || y >= pixels_.Height())
        return 0;
    return alpha_[static_cast<std::size_t>(y) * pixels_.Width() + x];
}

BOOL GdiPicture::Render(HDC hdc, int x, int y, int cx, int cy, LONG xSrc, LONG ySrc, LONG cxSrc,
                        LONG cySrc) const {
    DeviceContext* dc = DeviceContext::From(hdc);
    LONG wh = WidthHimetric(), hh = HeightHimetric();
    if (!dc || pixels_.Empty() || wh <= 0 || hh <= 0)
        return FALSE;
    if (cx == 0 || cy == 0 || cxSrc == 0 || cySrc == 0)
        return TRUE;
    // Source edges in pixels (hundredths of a millimetre run upward from the bottom edge).
    double W = pixels_.Width(), H = pixels_.Height();
    // For the whole picture (ySrc = hh, cySrc = -hh) this gives sy0 = 0 and sy1 = H, the top row
    // first.
    double sx0 = double(xSrc) * W / wh, sx1 = double(xSrc + cxSrc) * W / wh;
    double sy0 = double(hh - ySrc) * H / hh, sy1 = double(hh - ySrc - cySrc) * H / hh;
    std::int64_t dx0 = dc->MapX(x) + dc->origin.x, dx1 = dc->MapX(x + cx) + dc->origin.x;
    std::int64_t dy0 = dc->MapY(y) + dc->origin.y, dy1 = dc->MapY(y + cy) + dc->origin.y;
    // Source edges swap along with the destination edges, so a negative extent or a flipped
    // mapping draws a mirrored picture.
    if (dx1 < dx0)
        std::swap(dx0, dx1), std::swap(sx0, sx1);
    if (dy1 < dy0)
        std::swap(dy0, dy1), std::swap(sy0, sy1);
    if (dx0 == dx1 || dy0 == dy1)
        return TRUE;
    if (dc->vector) {
        VectorPainter(*dc).Image(pixels_, alpha_.empty() ? nullptr : alpha_.data(), sx0, sy0, sx1,
                                 sy1, {dx0, dy0, dx1, dy1});
        return TRUE;
    }
    Raster ras(*dc);
    const RECT& c = ras.Clip();
    std::int64_t ya = std::max<std::int64_t>(dy0, c.top),
                 yb = std::min<std::int64_t>(dy1, c.bottom);
    std::int64_t xa = std::max<std::int64_t>(dx0, c.left),
                 xb = std::min<std::int64_t>(dx1, c.right);
    for (std::int64_t py = ya; py < yb; ++py) {
        // Samples at pixel centres: two source rows over four destination rows hit 0.25, 0.75,
        // 1.25 and 1.75, that is rows 0, 0, 1, 1. Measuring from dy0 rather than ya keeps the
        // scaling unchanged when the clip cuts the top off.
        double fy = sy0 + (sy1 - sy0) * (double(py - dy0) + 0.5) / double(dy1 - dy0);
        // A source part reaching beyond the picture repeats the border pixels.
        int sy = std::clamp(static_cast<int>(fy), 0, pixels_.Height() - 1);
        for (std::int64_t px = xa; px < xb; ++px) {
            double fx = sx0 + (sx1 - sx0) * (double(px - dx0) + 0.5) / double(dx1 - dx0);
            int sx = std::clamp(static_cast<int>(fx), 0, pixels_.Width() - 1);
            ras.Blend(px, py, pixels_.Pixel(sx, sy), AlphaAt(sx, sy));
        }
    }
    return TRUE;
}

BOOL GdiPicture::Render(HDC hdc, const RECT& r) const {
    return Render(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, HeightHimetric(),
                  WidthHimetric(), -HeightHimetric());
}
