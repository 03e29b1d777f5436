#include "platform/gdi/PixelSurface.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/gdi/ImageCodec.h"

PixelSurface::PixelSurface(int width, int height, std::uint32_t fill) {
    Resize(width, height, fill);
}

void PixelSurface::Resize(int width, int height, std::uint32_t fill) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<std::size_t>(width_) * height_, fill);
}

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

bool PixelSurface::operator==(const PixelSurface& o) const {
    return width_ == o.width_ && height_ == o.height_ && pixels_ == o.pixels_;
}

std::vector<std::uint8_t> PixelSurface::EncodePng() const {
    std::vector<std::uint8_t> out;
    if (!ImageCodec::EncodePng(*this, &out))
        out.clear();
    return out;
}

bool PixelSurface::SavePng(const std::string& path) const {
    std::vector<std::uint8_t> png = EncodePng();
    if (png.empty())
        return false;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(f);
}

bool PixelSurface::SaveJpeg(const std::string& path, int quality) const {
    std::vector<std::uint8_t> jpeg;
    if (!ImageCodec::EncodeJpeg(*this, quality, &jpeg))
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
    PixelSurface px;
    std::vector<std::uint8_t> alpha;
    if (!ImageCodec::Decode(data.data(), data.size(), &px, &alpha, nullptr))
        return false;
    *out = std::move(px);
    return true;
}
