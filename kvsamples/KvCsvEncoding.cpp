#include "kvsamples/KvCsvEncoding.h"

#include <cstdint>

namespace {

void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The characters of bytes 0x80..0x9F; the five bytes Windows-1252 leaves out stand for the
// control characters of the same number.
constexpr std::uint16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

KvCsvEncoding::Mark KvCsvEncoding::MarkOf(std::string_view head) {
    if (head.substr(0, 3) == "\xEF\xBB\xBF")
        return Mark::Utf8;
    if (head.substr(0, 2) == "\xFF\xFE")
        return Mark::Utf16Le;
    if (head.substr(0, 2) == "\xFE\xFF")
        return Mark::Utf16Be;
    return Mark::None;
}

bool KvCsvEncoding::IsUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p != end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        std::uint32_t c = 0;
        if ((*p & 0xE0) == 0xC0)
            more = 1, c = *p & 0x1F;
        else if ((*p & 0xF0) == 0xE0)
            more = 2, c = *p & 0x0F;
        else if ((*p & 0xF8) == 0xF0)
            more = 3, c = *p & 0x07;
        else
            return false;
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (p[i] & 0x3F);
        }
        // No overlong forms, no surrogates, nothing beyond U+10FFFF.
        static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (c < kLeast[more] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return false;
        p += more + 1;
    }
    return true;
}

std::string KvCsvEncoding::FromWindows1252(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b);
    }
    return out;
}

bool KvCsvEncoding::FromUtf16(std::string_view bytes, bool bigEndian, std::string& out,
                              std::size_t& badOffset) {
    out.clear();
    out.reserve(bytes.size() / 2);
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<std::uint32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        std::uint32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            badOffset = i;
            return false;
        }
        AppendUtf8(out, c);
    }
    if (i != bytes.size()) {
        badOffset = i;
        return false;
    }
    return true;
}

std::string KvCsvEncoding::Decode(std::string_view text, Encoding encoding, bool& fellBack) {
    if (encoding == Encoding::Windows1252)
        return FromWindows1252(text);
    if (encoding == Encoding::Automatic && !IsUtf8(text)) {
        fellBack = true;
        return FromWindows1252(text);
    }
    return std::string(text);
}
