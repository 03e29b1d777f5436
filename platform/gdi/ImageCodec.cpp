#include "platform/gdi/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace {
constexpr std::uint64_t kMaxPixels = 1ull << 24; // larger pictures (over 4096 x 4096) are refused
// What the JPEG library may take for one picture: a progressive picture of the largest size keeps
// its coefficients of every component, 2 bytes a sample.
constexpr long kMaxJpegMemory = 256l << 20;
// More scans than any encoder writes: a file of many tiny scans would cost a pass over the whole
// picture each.
constexpr int kMaxJpegScans = 1000;

bool SizeOk(std::uint64_t w, std::uint64_t h) {
    return w > 0 && h > 0 && w * h <= kMaxPixels;
}

std::uint32_t Rd16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}
std::uint32_t Rd32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

bool AllOpaque(const std::vector<std::uint8_t>& a) {
    for (std::uint8_t v : a)
        if (v != 255)
            return false;
    return true;
}

// ---- JPEG error handling: the library's errors return here instead of ending the process ----
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
void JpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
void JpegQuiet(j_common_ptr info, int level) {
    if (level < 0)
        ++info->err->num_warnings;
}
jpeg_error_mgr* QuietJpegErrors(JpegError& err) {
    jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegQuiet;
    return &err.mgr;
}
void JpegCountScans(j_common_ptr info) {
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->is_decompressor && d->input_scan_number > kMaxJpegScans)
        std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// ---- GIF reading from memory ----
struct GifSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};
int GifRead(GifFileType* gif, GifByteType* buf, int len) {
    auto* src = static_cast<GifSource*>(gif->UserData);
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len), src->size - src->pos);
    std::memcpy(buf, src->data + src->pos, n);
    src->pos += n;
    return static_cast<int>(n);
}

// Channel value of a masked field, scaled to 8 bits.
std::uint32_t MaskChannel(std::uint32_t v, std::uint32_t mask) {
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    std::uint32_t m = mask >> shift, x = (v & mask) >> shift;
    return m == 255 ? x : (x * 255 + m / 2) / m;
}

// ---- PNG writing: one pass straight into memory; the library's errors return here ----
[[noreturn]] void PngFail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngQuiet(png_structp, png_const_charp) {}
void PngAppend(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bool grown = true;
    try {
        out->insert(out->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown)
        png_error(png, "out of memory");
}
void PngFlush(png_structp) {}

// Chart pictures are large flat areas, gradients that repeat row after row, and thin lines:
// the "up" filter alone turns most rows into zeros, and trying every filter on every row (the
// library's default) costs more than it saves. One encode of 800 x 600 charts (a 10^3-row trend,
// the example day, a 10^6-row trend, the default chart), fastest of 30 on one core:
//   every filter, level 6:  18.3 / 29.2 / 17.3 / 5.3 KB, 17.1 ms
//   "up", level 9:          16.0 / 27.9 / 15.4 / 5.1 KB, 33.7 ms
//   "up", level 6:          17.9 / 28.8 / 17.2 / 5.3 KB,  9.6 ms
//   "up", level 4:          19.2 / 30.5 / 19.1 / 5.9 KB,  8.8 ms
//   "up", level 3:          24.9 / 37.1 / 24.6 / 11.4 KB, 3.9 ms
//   "up", level 1:          26.6 / 38.7 / 26.6 / 11.7 KB, 3.8 ms
//   no filter, level 3:     45.6 / 42.0 / 33.5 / 16.6 KB, 4.0 ms
// Levels 1 to 3 match strings fast, 4 and up search lazily at twice the time. Level 3 keeps
// level 1's speed for a file 4 to 7 percent smaller.
constexpr int kPngLevel = 3;

// Writes pixels as 8-bit RGB rows through row (one row of bytes). False on any library error.
bool WritePng(png_structp png, png_infop info, const PixelSurface& pixels, int dpi,
              std::uint8_t* row, std::vector<std::uint8_t>* out) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, PngAppend, PngFlush);
    const int w = pixels.Width(), h = pixels.Height();
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (dpi > 0) {
        const auto perMetre = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
        png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
    }
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, kPngLevel);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* src = pixels.Row(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(src[x] >> 16);
            row[3 * x + 1] = static_cast<std::uint8_t>(src[x] >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(src[x]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}
} // namespace

ImageCodec::Format ImageCodec::Sniff(const std::uint8_t* d, std::size_t n) {
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0)
        return Format::Png;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
        return Format::Jpeg;
    if (n >= 2 && d[0] == 'B' && d[1] == 'M')
        return Format::Bmp;
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0))
        return Format::Gif;
    return Format::Unknown;
}

bool ImageCodec::Decode(const std::uint8_t* d, std::size_t n, PixelSurface* px,
                        std::vector<std::uint8_t>* alpha, Format* format) {
    if (!d || !px || !alpha)
        return false;
    alpha->clear();
    Format f = Sniff(d, n);
    if (format)
        *format = f;
    bool ok = false;
    switch (f) {
    case Format::Png:
        ok = DecodePng(d, n, px, alpha);
        break;
    case Format::Jpeg:
        ok = DecodeJpeg(d, n, px);
        break;
    case Format::Bmp:
        ok = DecodeBmp(d, n, px, alpha);
        break;
    case Format::Gif:
        ok = DecodeGif(d, n, px, alpha);
        break;
    default:
        break;
    }
    if (!ok || AllOpaque(*alpha))
        alpha->clear();
    return ok;
}

bool ImageCodec::DecodePng(const std::uint8_t* d, std::size_t n, PixelSurface* px,
                           std::vector<std::uint8_t>* alpha) {
    // A file cut short is refused even when its pixel data happens to be complete.
    if (n < 12 + 8 || std::memcmp(d + n - 8, "IEND", 4) != 0)
        return false;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, d, n))
        return false;
    img.format = PNG_FORMAT_BGRA;
    if (!SizeOk(img.width, img.height)) {
        png_image_free(&img);
        return false;
    }
    std::vector<std::uint8_t> buf(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr)) {
        png_image_free(&img);
        return false;
    }
    int w = static_cast<int>(img.width), h = static_cast<int>(img.height);
    px->Resize(w, h);
    alpha->resize(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < alpha->size(); ++i) {
        const std::uint8_t* p = &buf[i * 4];
        px->Data()[i] = (std::uint32_t(p[2]) << 16) | (p[1] << 8) | p[0];
        (*alpha)[i] = p[3];
    }
    return true;
}

bool ImageCodec::DecodeJpeg(const std::uint8_t* d, std::size_t n, PixelSurface* px) {
    jpeg_decompress_struct info;
    JpegError err;
    info.err = QuietJpegErrors(err);
    // Kept behind a pointer that does not change after setjmp, so a jump back leaves it intact.
    struct Work {
        std::vector<std::uint8_t> row;
        PixelSurface out;
    };
    auto work = std::make_unique<Work>();
    std::vector<std::uint8_t>& row = work->row;
    PixelSurface& out = work->out;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxJpegMemory;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = JpegCountScans;
    info.progress = &progress;
    jpeg_mem_src(&info, d, static_cast<unsigned long>(n));
    jpeg_read_header(&info, TRUE);
    // The declared size decides before the decoder sets up any buffer for the picture.
    if (!SizeOk(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (!SizeOk(info.output_width, info.output_height) || info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    out.Resize(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    row.resize(static_cast<std::size_t>(info.output_width) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        int y = static_cast<int>(info.output_scanline);
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            break;
        std::uint32_t* o = out.Row(y);
        for (JDIMENSION x = 0; x < info.output_width; ++x)
            o[x] = (std::uint32_t(row[3 * x]) << 16) | (row[3 * x + 1] << 8) | row[3 * x + 2];
    }
    jpeg_finish_decompress(&info);
    // Warnings mean damaged or missing data that the library papered over.
    bool clean = err.mgr.num_warnings == 0 && info.output_scanline == info.output_height;
    jpeg_destroy_decompress(&info);
    if (!clean)
        return false;
    *px = std::move(out);
    return true;
}

bool ImageCodec::DecodeBmp(const std::uint8_t* d, std::size_t n, PixelSurface* px,
                           std::vector<std::uint8_t>* alpha) {
    if (n < 14 + 40)
        return false;
    std::uint32_t offset = Rd32(d + 10), hsize = Rd32(d + 14);
    if (hsize < 40 || 14 + std::uint64_t(hsize) > n)
        return false;
    std::int32_t w = static_cast<std::int32_t>(Rd32(d + 18));
    std::int32_t hRaw = static_cast<std::int32_t>(Rd32(d + 22));
    std::uint32_t bpp = Rd16(d + 28), comp = Rd32(d + 30), used = Rd32(d + 46);
    bool topDown = hRaw < 0;
    std::int64_t h = topDown ? -std::int64_t(hRaw) : hRaw;
    if (w <= 0 || !SizeOk(std::uint64_t(w), std::uint64_t(h)))
        return false;
    std::uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    if (bpp == 16 && comp == 0)
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    if (comp == 3) { // bit fields follow a 40-byte header, or sit inside a longer one
        if (14 + 40 + 12 > n)
            return false;
        for (int i = 0; i < 3; ++i)
            masks[i] = Rd32(d + 54 + 4 * i);
        if (hsize >= 56)
            masks[3] = Rd32(d + 66);
    } else if (comp != 0) {
        return false; // compressed bitmaps are not read
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    if (comp == 3 && bpp != 16 && bpp != 32)
        return false;
    std::vector<std::uint32_t> palette;
    if (bpp <= 8) {
        std::uint64_t count = used ? used : (1u << bpp);
        std::uint64_t at = 14 + std::uint64_t(hsize);
        if (count > 256 || at + count * 4 > n)
            return false;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint8_t* e = d + at + 4 * i;
            palette.push_back((std::uint32_t(e[2]) << 16) | (e[1] << 8) | e[0]);
        }
    }
    std::uint64_t stride = ((std::uint64_t(w) * bpp + 31) / 32) * 4;
    if (offset > n || stride * std::uint64_t(h) > n - offset)
        return false;
    PixelSurface out(w, static_cast<int>(h));
    std::vector<std::uint8_t> a;
    if (masks[3])
        a.assign(static_cast<std::size_t>(w) * h, 255);
    for (std::int64_t y = 0; y < h; ++y) {
        const std::uint8_t* row = d + offset + stride * std::uint64_t(topDown ? y : h - 1 - y);
        std::uint32_t* o = out.Row(static_cast<int>(y));
        for (std::int32_t x = 0; x < w; ++x) {
            std::uint32_t c = 0;
            if (bpp <= 8) {
                std::uint32_t bit = std::uint32_t(x) * bpp;
                std::uint32_t idx = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                c = idx < palette.size() ? palette[idx] : 0;
            } else if (bpp == 24) {
                const std::uint8_t* p = row + 3 * x;
                c = (std::uint32_t(p[2]) << 16) | (p[1] << 8) | p[0];
            } else {
                std::uint32_t v = bpp == 16 ? Rd16(row + 2 * x) : Rd32(row + 4 * x);
                c = (MaskChannel(v, masks[0]) << 16) | (MaskChannel(v, masks[1]) << 8) |
                    MaskChannel(v, masks[2]);
                if (masks[3])
                    a[static_cast<std::size_t>(y) * w + x] =
                        static_cast<std::uint8_t>(MaskChannel(v, masks[3]));
            }
            o[x] = c;
        }
    }
    *px = std::move(out);
    *alpha = std::move(a);
    return true;
}

namespace {

// Reads the image just described into w x h indices, in display order (an interlaced image comes
// in four passes: every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1).
bool ReadGifRaster(GifFileType* gif, int w, int h, std::vector<GifPixelType>& raster) {
    raster.assign(static_cast<std::size_t>(w) * h, 0);
    const bool interlaced = gif->Image.Interlace;
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
        for (int y = interlaced ? starts[pass] : 0; y < h; y += interlaced ? steps[pass] : 1)
            if (DGifGetLine(gif, &raster[static_cast<std::size_t>(y) * w], w) == GIF_ERROR)
                return false;
    return true;
}

// Passes over the compressed data of an image that is not shown.
bool SkipGifRaster(GifFileType* gif) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR)
        return false;
    while (block != nullptr)
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

// Extensions are skipped, except the graphics control of the first image (its transparency).
bool ReadGifExtension(GifFileType* gif, bool wanted, GraphicsControlBlock& gcb) {
    int code = 0;
    GifByteType* ext = nullptr;
    if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
        return false;
    if (wanted && code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4)
        DGifExtensionToGCB(ext[0], ext + 1, &gcb);
    while (ext != nullptr)
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
            return false;
    return true;
}

void PaintGifImage(const GifFileType* gif, const std::vector<GifPixelType>& raster,
                   const ColorMapObject* map, int transparent, PixelSurface* px,
                   std::vector<std::uint8_t>* alpha) {
    const int w = gif->SWidth, h = gif->SHeight;
    const GifImageDesc& desc = gif->Image;
    px->Resize(w, h);
    alpha->assign(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < desc.Height; ++y) {
        const long long ty = static_cast<long long>(desc.Top) + y;
        for (int x = 0; x < desc.Width; ++x) {
            const long long tx = static_cast<long long>(desc.Left) + x;
            const int idx = raster[static_cast<std::size_t>(y) * desc.Width + x];
            if (tx < 0 || ty < 0 || tx >= w || ty >= h || idx == transparent ||
                idx >= map->ColorCount)
                continue;
            const GifColorType& c = map->Colors[idx];
            px->SetPixel(static_cast<int>(tx), static_cast<int>(ty),
                         (std::uint32_t(c.Red) << 16) | (c.Green << 8) | c.Blue);
            (*alpha)[static_cast<std::size_t>(ty) * w + static_cast<std::size_t>(tx)] = 255;
        }
    }
}

} // namespace

// The first image is shown; the file is read to its end so that a damaged one is refused. Every
// size is checked as it is declared, before memory is set up for it.
bool ImageCodec::DecodeGif(const std::uint8_t* d, std::size_t n, PixelSurface* px,
                           std::vector<std::uint8_t>* alpha) {
    GifSource src{d, n, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&src, GifRead, &error);
    if (!gif)
        return false;
    bool shown = false;
    bool ok = SizeOk(gif->SWidth, gif->SHeight);
    GraphicsControlBlock gcb;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    std::vector<GifPixelType> raster;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    while (ok && DGifGetRecordType(gif, &type) != GIF_ERROR && type != TERMINATE_RECORD_TYPE) {
        if (type == EXTENSION_RECORD_TYPE) {
            ok = ReadGifExtension(gif, !shown, gcb);
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        ok = DGifGetImageDesc(gif) != GIF_ERROR && SizeOk(gif->Image.Width, gif->Image.Height);
        if (ok && shown) {
            ok = SkipGifRaster(gif);
        } else if (ok) {
            const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
            ok = map && ReadGifRaster(gif, gif->Image.Width, gif->Image.Height, raster);
            if (ok)
                PaintGifImage(gif, raster, map, gcb.TransparentColor, px, alpha);
            shown = true;
        }
    }
    ok = ok && shown && type == TERMINATE_RECORD_TYPE;
    DGifCloseFile(gif, &error);
    return ok;
}

bool ImageCodec::EncodePng(const PixelSurface& pixels, std::vector<std::uint8_t>* out, int dpi) {
    if (pixels.Empty() || !out)
        return false;
    out->clear();
    out->reserve(std::size_t{64} << 10);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(pixels.Width()) * 3);
    const bool ok = info != nullptr && WritePng(png, info, pixels, dpi, row.data(), out);
    png_destroy_write_struct(&png, &info);
    if (!ok)
        out->clear();
    return ok;
}

bool ImageCodec::EncodeJpeg(const PixelSurface& pixels, int quality, std::vector<std::uint8_t>* out,
                            int dpi) {
    if (pixels.Empty() || !out)
        return false;
    jpeg_compress_struct info;
    JpegError err;
    info.err = QuietJpegErrors(err);
    // The library allocates the output with malloc; kept where a jump back cannot lose it.
    struct Work {
        std::vector<std::uint8_t> row;
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        ~Work() { std::free(buffer); }
    };
    auto work = std::make_unique<Work>();
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &work->buffer, &work->size);
    info.image_width = static_cast<JDIMENSION>(pixels.Width());
    info.image_height = static_cast<JDIMENSION>(pixels.Height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    if (dpi > 0) {
        info.density_unit = 1; // dots per inch
        info.X_density = info.Y_density = static_cast<UINT16>(std::min(dpi, 65535));
    }
    // Full colour resolution: thin coloured lines and text stay sharp instead of smearing.
    for (int c = 0; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    work->row.resize(static_cast<std::size_t>(pixels.Width()) * 3);
    while (info.next_scanline < info.image_height) {
        const std::uint32_t* in = pixels.Row(static_cast<int>(info.next_scanline));
        for (int x = 0; x < pixels.Width(); ++x) {
            work->row[3 * x] = static_cast<std::uint8_t>(in[x] >> 16);
            work->row[3 * x + 1] = static_cast<std::uint8_t>(in[x] >> 8);
            work->row[3 * x + 2] = static_cast<std::uint8_t>(in[x]);
        }
        JSAMPROW rows[1] = {work->row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    out->assign(work->buffer, work->buffer + work->size);
    return true;
}
