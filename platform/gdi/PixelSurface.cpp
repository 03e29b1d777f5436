/*
 * Keeps a picture as one row-by-row block of 32-bit values, red in bits 16 to 23 and blue lowest,
 * and moves it to and from image files. Resize sets both dimensions and the block together, which
 * keeps the index y * width + x valid for the other methods. ImageCodec does the encoding and
 * decoding, always between memory buffers; the save and load methods add only the file access.
 */
#include "platform/gdi/PixelSurface.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/gdi/ImageCodec.h"

PixelSurface::PixelSurface(int width, int height, std::uint32_t fill) {
    Resize(width, height, fill);
}

// Negative sizes become 0, and earlier pixels are not kept.
void PixelSurface::Resize(int width, int height, std::uint32_t fill) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    const std::size_t count = static_cast<std::size_t>(width_) * height_;
    if (fill == 0)
        pixels_ = Pixels(count); // a new block, all zero without a write
    else
        pixels_.assign(count, fill);
}

// Outside the surface the answer is 0, the same as for a black pixel.
std::uint32_t PixelSurface::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void PixelSurface::SetPixel(int x, int y, std::uint32_t rgb) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = rgb & 0xFFFFFF;
}

void PixelSurface::Fill(std::uint32_t rgb) {
    std::fill(pixels_.begin(), pixels_.end(), rgb);
}

void PixelSurface::CopyRect(const PixelSurface& from, int fromX, int fromY, int x, int y, int width,
                            int height) {
    // Clip the block against both surfaces: left and top first, then right and bottom.
    const int skipX = std::max({0, -fromX, -x}), skipY = std::max({0, -fromY, -y});
    // Both limits still count from the unclipped corner. With fromX = -2, x = 0, width 5, a source
    // 10 wide and a target 4 wide, skipX is 2 and width 4, so source columns 0 and 1 land in
    // target columns 2 and 3. A limit at or below the skip copies nothing.
    width = std::min({width, from.width_ - fromX, width_ - x});
    height = std::min({height, from.height_ - fromY, height_ - y});
    for (int row = skipY; row < height; ++row) {
        const std::uint32_t* src = from.Row(fromY + row);
        std::uint32_t* dst = Row(y + row);
        for (int col = skipX; col < width; ++col)
            dst[x + col] = src[fromX + col] & 0xFFFFFF;
    }
}

bool PixelSurface::operator==(const PixelSurface& o) const {
    return width_ == o.width_ && height_ == o.height_ && pixels_ == o.pixels_;
}

std::vector<std::uint8_t> PixelSurface::EncodePng(int dpi) const {
    std::vector<std::uint8_t> out;
    if (!ImageCodec::EncodePng(*this, &out, dpi))
        out.clear();
    return out;
}

bool PixelSurface::SavePng(const std::string& path, int dpi) const {
    std::vector<std::uint8_t> png = EncodePng(dpi);
    // Checked before the file is opened, because opening truncates an existing one.
    if (png.empty())
        return false;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(f);
}

bool PixelSurface::SaveJpeg(const std::string& path, int quality, int dpi) const {
    std::vector<std::uint8_t> jpeg;
    if (!ImageCodec::EncodeJpeg(*this, quality, &jpeg, dpi))
        return false;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    return static_cast<bool>(f);
}

bool PixelSurface::LoadImageFile(const std::string& path, PixelSurface* out) {
    std::ifstream f(path, std::ios::binary);
    if (!f || !out)
        return false;
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(f)),
                                   std::istreambuf_iterator<char>());
    // Decoded into a local surface, since a GIF can be painted and still fail further on; *out
    // changes only on success.
    PixelSurface px;
    std::vector<std::uint8_t> alpha;
    if (!ImageCodec::Decode(data.data(), data.size(), &px, &alpha, nullptr))
        return false;
    *out = std::move(px);
    return true;
}
