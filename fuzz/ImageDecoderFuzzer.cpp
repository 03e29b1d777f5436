// One image decoder (chosen when built): any data either decodes to a picture within the size
// limit, whose alpha channel matches it and which survives a PNG round trip, or is refused.
#include "platform/gdi/ImageCodec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <zlib.h>

namespace {

#if defined(PLOTVIA_FUZZ_IMAGE_png)
constexpr ImageCodec::Format kFormat = ImageCodec::Format::Png;
constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
#elif defined(PLOTVIA_FUZZ_IMAGE_jpeg)
constexpr ImageCodec::Format kFormat = ImageCodec::Format::Jpeg;
constexpr std::string_view kSignature("\xFF\xD8\xFF", 3);
#elif defined(PLOTVIA_FUZZ_IMAGE_bmp)
constexpr ImageCodec::Format kFormat = ImageCodec::Format::Bmp;
constexpr std::string_view kSignature("BM", 2);
#elif defined(PLOTVIA_FUZZ_IMAGE_gif)
constexpr ImageCodec::Format kFormat = ImageCodec::Format::Gif;
constexpr std::string_view kSignature("GIF89a", 6);
#endif

constexpr long long kMaxPixels = 1LL << 24;

#if defined(PLOTVIA_FUZZ_IMAGE_png)
// Mutations rarely keep a chunk's checksum right, and the library refuses a chunk whose checksum
// is wrong: mending them (and ending the data with IEND) lets mutated headers and data through.
std::uint32_t BigEndian(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

void MendChunks(std::vector<std::uint8_t>& png) {
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = BigEndian(&png[at]);
        if (length > png.size() - at - 12)
            break;
        const std::uint32_t crc =
            static_cast<std::uint32_t>(crc32(0, &png[at + 4], static_cast<uInt>(length + 4)));
        for (int i = 0; i < 4; ++i)
            png[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
    static const std::uint8_t kEnd[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    if (png.size() < 12 || std::memcmp(&png[png.size() - 8], "IEND", 4) != 0)
        png.insert(png.end(), std::begin(kEnd), std::end(kEnd));
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Data of another format gets this decoder's signature, so every input reaches it.
    std::vector<std::uint8_t> input(data, data + size);
    if (ImageCodec::Sniff(input.data(), input.size()) != kFormat)
        input.insert(input.begin(), kSignature.begin(), kSignature.end());
#if defined(PLOTVIA_FUZZ_IMAGE_png)
    MendChunks(input);
#endif
    PixelSurface pixels;
    std::vector<std::uint8_t> alpha;
    ImageCodec::Format format = ImageCodec::Format::Unknown;
    if (!ImageCodec::Decode(input.data(), input.size(), &pixels, &alpha, &format))
        return 0;
    const long long count = static_cast<long long>(pixels.Width()) * pixels.Height();
    if (format != kFormat || count <= 0 || count > kMaxPixels ||
        (!alpha.empty() && static_cast<long long>(alpha.size()) != count))
        std::abort();
    if (count <= 4096) {
        std::vector<std::uint8_t> png;
        PixelSurface back;
        std::vector<std::uint8_t> backAlpha;
        if (!ImageCodec::EncodePng(pixels, &png) ||
            !ImageCodec::Decode(png.data(), png.size(), &back, &backAlpha, nullptr) ||
            !(back == pixels))
            std::abort();
    }
    return 0;
}
