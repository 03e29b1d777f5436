// Reading PNG, JPEG, BMP and GIF data into pixels (with an alpha channel where the format has
// transparency) and writing pixels as PNG or JPEG. Every decoder checks sizes and survives corrupt
// or truncated input by answering false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/PixelSurface.h"

class ImageCodec {
public:
    enum class Format { Unknown, Png, Jpeg, Bmp, Gif };
    static Format Sniff(const std::uint8_t* data, std::size_t size);
    // `alpha` is left empty when every pixel is opaque.
    static bool Decode(const std::uint8_t* data, std::size_t size, PixelSurface* pixels,
                       std::vector<std::uint8_t>* alpha, Format* format);
    // dpi > 0 records the pixels' resolution in the file (PNG's pHYs, JPEG's JFIF density), so a
    // document that takes the picture shows it at its size in inches; 0 records none.
    static bool EncodePng(const PixelSurface& pixels, std::vector<std::uint8_t>* out, int dpi = 0);
    // Baseline JPEG of the given quality (1..100) without colour subsampling.
    static bool EncodeJpeg(const PixelSurface& pixels, int quality, std::vector<std::uint8_t>* out,
                           int dpi = 0);

private:
    static bool DecodePng(const std::uint8_t* d, std::size_t n, PixelSurface* px,
                          std::vector<std::uint8_t>* alpha);
    static bool DecodeJpeg(const std::uint8_t* d, std::size_t n, PixelSurface* px);
    static bool DecodeBmp(const std::uint8_t* d, std::size_t n, PixelSurface* px,
                          std::vector<std::uint8_t>* alpha);
    static bool DecodeGif(const std::uint8_t* d, std::size_t n, PixelSurface* px,
                          std::vector<std::uint8_t>* alpha);
};
