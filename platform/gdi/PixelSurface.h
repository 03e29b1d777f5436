// A rectangle of 32-bit pixels, 0x00RRGGBB each, rows top-down without padding. Devices, bitmaps
// and window back buffers draw into these; they can be written as PNG or JPEG.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "plotvia/WinTypes.h"

class PixelSurface {
public:
    // ---- construction ----
    PixelSurface() = default;
    PixelSurface(int width, int height, std::uint32_t fill = 0);
    void Resize(int width, int height, std::uint32_t fill = 0);

    // ---- pixels ----
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    std::uint32_t* Data() { return pixels_.data(); }
    const std::uint32_t* Data() const { return pixels_.data(); }
    std::uint32_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const std::uint32_t* Row(int y) const {
        return pixels_.data() + static_cast<std::size_t>(y) * width_;
    }
    // Out-of-range reads answer 0 and writes are ignored.
    std::uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, std::uint32_t rgb);
    void Fill(std::uint32_t rgb);
    // Copies the width x height block at (fromX, fromY) of `from` to (x, y); what falls outside
    // either surface is left out.
    void CopyRect(const PixelSurface& from, int fromX, int fromY, int x, int y, int width,
                  int height);
    bool operator==(const PixelSurface& o) const;

    // ---- conversions between device colours (0x00BBGGRR) and pixels (0x00RRGGBB) ----
    static std::uint32_t FromColorref(COLORREF c) {
        return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
    static COLORREF ToColorref(std::uint32_t rgb) { return FromColorref(rgb); }

    // ---- files ----
    // False when the file cannot be written; dpi > 0 records that resolution in the file.
    bool SavePng(const std::string& path, int dpi = 0) const;
    std::vector<std::uint8_t> EncodePng(int dpi = 0) const;
    // A JPEG of the given quality (1..100); false when the file cannot be written.
    bool SaveJpeg(const std::string& path, int quality = 90, int dpi = 0) const;
    // Any picture format the device reads (PNG, JPEG, BMP, GIF); false leaves `out` unchanged.
    static bool LoadImageFile(const std::string& path, PixelSurface* out);

private:
    // Memory from calloc: the system hands out fresh pages already zero, so a surface cleared to
    // 0 does not write (and fault in) pages nobody draws on. A vector of these grows only in
    // Resize, through a new block.
    template <class T> struct ZeroedAllocator {
        using value_type = T;
        ZeroedAllocator() = default;
        template <class U> ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
        T* allocate(std::size_t n) {
            void* p = std::calloc(n == 0 ? 1 : n, sizeof(T));
            if (p == nullptr)
                throw std::bad_alloc();
            return static_cast<T*>(p);
        }
        void deallocate(T* p, std::size_t) noexcept { std::free(p); }
        // A value-initialised pixel is the zero calloc left there.
        template <class U> void construct(U*) noexcept {}
        template <class U, class... A> void construct(U* p, A&&... args) {
            ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
        }
        template <class U> bool operator==(const ZeroedAllocator<U>&) const noexcept {
            return true;
        }
    };
    using Pixels = std::vector<std::uint32_t, ZeroedAllocator<std::uint32_t>>;

    int width_ = 0;
    int height_ = 0;
    Pixels pixels_;
};

// Writes a surface as a PNG file; false when it cannot be written.
inline bool WritePng(const PixelSurface& surface, const std::string& path) {
    return surface.SavePng(path);
}
