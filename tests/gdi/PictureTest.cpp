// Pictures: each format loads from memory and from a file, reports its size in hundredths of a
// millimetre, renders scaled; damaged data gives no picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <zlib.h>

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

Bytes Jpeg(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t bl,
           bool progressiveGrey = false) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = w, c.image_height = h, c.input_components = progressiveGrey ? 1 : 3;
    c.in_color_space = progressiveGrey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    if (progressiveGrey)
        jpeg_simple_progression(&c);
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

// A GIF of a screen of sw x sh whose images (frames of them) are w x h pixels of
// value(x, y) + frame, four colours.
template <class Value>
Bytes GifImage(int sw, int sh, int w, int h, bool interlaced, Value value, int frames = 1) {
    Bytes out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &err);
    GifColorType colors[4] = {{255, 0, 0}, {0, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    EGifPutScreenDesc(gif, sw, sh, 2, 0, map);
    std::vector<GifPixelType> row(static_cast<size_t>(w));
    // An interlaced image is written in its four passes: every 8th row from 0, every 8th from 4,
    // every 4th from 2, every 2nd from 1.
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int frame = 0; frame < frames; ++frame) {
        EGifPutImageDesc(gif, 0, 0, w, h, interlaced, nullptr);
        for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
            for (int y = interlaced ? starts[pass] : 0; y < h; y += interlaced ? steps[pass] : 1) {
                for (int x = 0; x < w; ++x)
                    row[static_cast<size_t>(x)] =
                        static_cast<GifPixelType>((value(x, y) + frame) % 4);
                EGifPutLine(gif, row.data(), w);
            }
    }
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return out;
}

void Put32BigEndian(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The resident memory of this process in kB, as /proc reports it under key ("VmRSS", "VmHWM").
long MemoryKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string word;
    while (in >> word)
        if (word == std::string(key) + ":" && in >> word)
            return std::stol(word);
    return -1;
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

    // An interlaced GIF comes out in display order.
    Bytes interlaced = GifImage(3, 11, 3, 11, true, [](int, int y) { return y % 3 == 0 ? 0 : 2; });
    auto i = GdiPicture::LoadFromMemory(interlaced.data(), interlaced.size());
    ASSERT_TRUE(i);
    for (int y = 0; y < 11; ++y)
        EXPECT_EQ(i->Pixels().Pixel(1, y), y % 3 == 0 ? 0xFF0000u : 0x00FF00u) << "row " << y;

    // An animation shows its first frame; the later ones are read past, and a file cut short in
    // one of them is still refused.
    Bytes animated = GifImage(
        4, 4, 4, 4, false, [](int, int) { return 2; }, 3);
    auto a = GdiPicture::LoadFromMemory(animated.data(), animated.size());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Pixels().Pixel(3, 3), 0x00FF00u);
    animated.resize(animated.size() - 6);
    EXPECT_FALSE(GdiPicture::LoadFromMemory(animated.data(), animated.size()));
}

// A small file may declare a picture far larger than any the device takes: it is refused from its
// header, before the decoder sets up memory for it (the pixels themselves may never follow).
TEST(Pictures, DeclaredSizesBeyondTheLimitAreRefusedBeforeDecoding) {
    // A progressive JPEG of 16 x 16 that claims 20000 x 20000 in its frame header.
    Bytes jpeg = Jpeg(16, 16, 90, 90, 90, true);
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
            jpeg[i + 5] = 20000 >> 8, jpeg[i + 6] = 20000 & 0xFF; // height
            jpeg[i + 7] = 20000 >> 8, jpeg[i + 8] = 20000 & 0xFF; // width
            break;
        }
    // A PNG of 3 x 2 whose header claims 60000 x 60000 (with its checksum mended).
    Bytes png = Sample().EncodePng();
    Put32BigEndian(png, 16, 60000);
    Put32BigEndian(png, 20, 60000);
    Put32BigEndian(png, 29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));
    // A bitmap that claims 60000 x 60000.
    Bytes bmp = Bmp24(Sample());
    bmp[18] = bmp[22] = 0x60, bmp[19] = bmp[23] = 0xEA;
    // A GIF of a 1 x 1 screen whose image is 4100 x 4100 (more pixels than the limit).
    Bytes gif = GifImage(1, 1, 4100, 4100, false, [](int, int) { return 0; });
    const struct {
        const char* name;
        const Bytes& data;
    } cases[] = {{"jpeg", jpeg}, {"png", png}, {"bmp", bmp}, {"gif", gif}};
    for (const auto& c : cases) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // In a child, so that its peak resident memory tells what the decoder took.
            const long before = MemoryKb("VmRSS");
            std::ofstream("/proc/self/clear_refs") << "5"; // starts the peak afresh
            const bool decoded =
                GdiPicture::LoadFromMemory(c.data.data(), c.data.size()) != nullptr;
            const long grown = MemoryKb("VmHWM") - before;
            std::fprintf(stderr, "%s: decoded %d, peak grew by %ld kB\n", c.name, decoded, grown);
            ::_exit(!decoded && grown < 32 * 1024 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
    }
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
