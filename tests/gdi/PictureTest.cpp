// Pictures: each format loads from memory and from a file, reports its size in hundredths of a
// millimetre, renders scaled; damaged data gives no picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>

#include "Canvas.h"
#include "platform/gdi/GdiPicture.h"
#include "platform/gdi/ImageCodec.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

PixelSurface Sample() { // 3 x 2: red green blue / white black grey
    PixelSurface s(3, 2);
    const std::uint32_t px[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
    for (int i = 0; i < 6; ++i)
        s.SetPixel(i % 3, i / 3, px[i]);
    return s;
}

Bytes Bmp24(const PixelSurface& s) {
    int w = s.Width(), h = s.Height(), stride = (w * 3 + 3) / 4 * 4;
    Bytes b(54 + stride * h, 0);
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, static_cast<std::uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1, b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t v = s.Pixel(x, h - 1 - y);
            std::uint8_t* p = &b[54 + y * stride + 3 * x];
            p[0] = v & 0xFF, p[1] = (v >> 8) & 0xFF, p[2] = (v >> 16) & 0xFF;
        }
    return b;
}

Bytes Jpeg(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t bl) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = w, c.image_height = h, c.input_components = 3, c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<std::uint8_t> row(w * 3);
    for (int x = 0; x < w; ++x)
        row[3 * x] = r, row[3 * x + 1] = g, row[3 * x + 2] = bl;
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    Bytes b(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return b;
}

int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

Bytes Gif2x2WithTransparency() { // red, transparent / green, blue
    Bytes out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &err);
    GifColorType colors[4] = {{255, 0, 0}, {0, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    EGifPutScreenDesc(gif, 2, 2, 2, 0, map);
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = 1;
    GifByteType ext[4];
    size_t len = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext);
    EGifPutImageDesc(gif, 0, 0, 2, 2, false, nullptr);
    GifPixelType rows[2][2] = {{0, 1}, {2, 3}};
    EGifPutLine(gif, rows[0], 2);
    EGifPutLine(gif, rows[1], 2);
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return out;
}

TEST(Pictures, EachFormatLoadsWithItsPixels) {
    PixelSurface sample = Sample();
    Bytes png = sample.EncodePng(), bmp = Bmp24(sample);
    for (const Bytes* data : {&png, &bmp}) {
        auto pic = GdiPicture::LoadFromMemory(data->data(), data->size());
        ASSERT_TRUE(pic);
        EXPECT_TRUE(pic->Pixels() == sample);
        EXPECT_FALSE(pic->HasAlpha());
    }
    Bytes jpg = Jpeg(16, 8, 200, 40, 10);
    auto j = GdiPicture::LoadFromMemory(jpg.data(), jpg.size());
    ASSERT_TRUE(j);
    EXPECT_EQ(j->GetFormat(), GdiPicture::Format::Jpeg);
    EXPECT_EQ(j->WidthPixels(), 16);
    std::uint32_t c = j->Pixels().Pixel(8, 4);
    EXPECT_NEAR(int(c >> 16), 200, 6);
    EXPECT_NEAR(int((c >> 8) & 0xFF), 40, 6);

    Bytes gif = Gif2x2WithTransparency();
    auto g = GdiPicture::LoadFromMemory(gif.data(), gif.size());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Pixels().Pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(g->Pixels().Pixel(1, 1), 0x0000FFu);
    EXPECT_TRUE(g->HasAlpha());
    EXPECT_EQ(g->AlphaAt(1, 0), 0);
    EXPECT_EQ(g->AlphaAt(0, 1), 255);
}

// Written JPEGs read back as the same picture; a one-pixel coloured line keeps its colour, since
// the colour is not subsampled.
TEST(Pictures, JpegWrittenReadsBack) {
    PixelSurface s(40, 16, 0xFFFFFF);
    for (int x = 0; x < 40; ++x)
        s.SetPixel(x, 7, 0xD55E00);
    Bytes jpg;
    ASSERT_TRUE(ImageCodec::EncodeJpeg(s, 90, &jpg));
    auto pic = GdiPicture::LoadFromMemory(jpg.data(), jpg.size());
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->GetFormat(), GdiPicture::Format::Jpeg);
    ASSERT_EQ(pic->WidthPixels(), 40);
    for (int x : {0, 20, 39}) {
        const std::uint32_t line = pic->Pixels().Pixel(x, 7);
        EXPECT_NEAR(int(line >> 16), 0xD5, 24) << x;
        EXPECT_NEAR(int((line >> 8) & 0xFF), 0x5E, 24) << x;
        EXPECT_NEAR(int(line & 0xFF), 0x00, 24) << x;
        EXPECT_GT(int(pic->Pixels().Pixel(x, 2) & 0xFF), 240) << "white stays white";
    }
    EXPECT_FALSE(ImageCodec::EncodeJpeg(PixelSurface(), 90, &jpg));
}

TEST(Pictures, DamagedDataGivesNoPicture) {
    PixelSurface big(40, 30);
    std::mt19937 rng(3);
    for (int i = 0; i < 40 * 30; ++i)
        big.Data()[i] = rng() & 0xFFFFFF;
    std::vector<Bytes> good = {big.EncodePng(), Bmp24(big), Jpeg(40, 30, 1, 2, 3),
                               Gif2x2WithTransparency()};
    for (const Bytes& g : good) {
        for (std::size_t cut : {g.size() / 2, g.size() - 3, std::size_t(10), std::size_t(0)}) {
            Bytes t(g.begin(), g.begin() + static_cast<long>(cut));
            auto pic = GdiPicture::LoadFromMemory(t.data(), t.size());
            EXPECT_FALSE(pic) << "truncated at " << cut << " of " << g.size();
        }
        Bytes mangled = g;
        for (std::size_t i = 20; i < mangled.size(); i += 7)
            mangled[i] ^= 0x5A;
        GdiPicture::LoadFromMemory(mangled.data(), mangled.size()); // must simply not crash
    }
    // A bitmap header claiming more pixels than the file holds.
    Bytes bmp = Bmp24(Sample());
    bmp[22] = 0x7F;
    EXPECT_FALSE(GdiPicture::LoadFromMemory(bmp.data(), bmp.size()));
    const char junk[] = "not a picture at all";
    EXPECT_FALSE(GdiPicture::LoadFromMemory(junk, sizeof junk));
    EXPECT_FALSE(GdiPicture::LoadFromFile("/nonexistent/picture.png"));
}

TEST(Pictures, SizeAndScaledRendering) {
    PixelSurface sample = Sample();
    std::string path = std::string(PLOTVIA_BINARY_DIR) + "/gdi_picture_test.png";
    ASSERT_TRUE(sample.SavePng(path));
    auto pic = GdiPicture::LoadFromFile(path);
    std::remove(path.c_str());
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->WidthHimetric(), MulDiv(3, 2540, 96));
    EXPECT_EQ(pic->HeightHimetric(), MulDiv(2, 2540, 96));
    Canvas cv(8, 6);
    RECT r{1, 1, 7, 5}; // twice the size
    pic->Render(cv.dc, r);
    EXPECT_EQ(cv.Surface().Pixel(1, 1), 0xFF0000u);
    EXPECT_EQ(cv.Surface().Pixel(2, 2), 0xFF0000u);
    EXPECT_EQ(cv.Surface().Pixel(3, 1), 0x00FF00u);
    EXPECT_EQ(cv.Surface().Pixel(6, 4), 0x808080u);
    EXPECT_EQ(cv.Surface().Pixel(7, 5), 0xFFFFFFu);
    EXPECT_EQ(cv.Surface().Pixel(0, 0), 0xFFFFFFu);
}
} // namespace
