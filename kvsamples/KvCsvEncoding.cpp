/*
 * Recognises byte-order marks and brings text bytes in UTF-8, UTF-16 or Windows-1252 to UTF-8. The
 * validity check and the replacement of bad bytes both walk the text with one strict sequence
 * reader, so they agree on what a character is. The other two encodings are widened to UTF-16
 * units first and then converted by Utf8FromWide. Nothing is kept between calls; results and flags
 * go back through the arguments.
 */
#include "kvsamples/KvCsvEncoding.h"

#include "platform/sys/WideText.h"

#include <cstdint>

namespace {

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

namespace {

// The length of the UTF-8 sequence of one character at p, or 0 when the bytes there make none
// (overlong forms, surrogates and code points beyond U+10FFFF make none).
std::size_t SequenceAt(const unsigned char* p, const unsigned char* end) {
    if (*p < 0x80)
        return 1;
    int more = 0;
    std::uint32_t c = 0;
    if ((*p & 0xE0) == 0xC0)
        more = 1, c = *p & 0x1F;
    else if ((*p & 0xF0) == 0xE0)
        more = 2, c = *p & 0x0F;
    else if ((*p & 0xF8) == 0xF0)
        more = 3, c = *p & 0x07;
    else
        return 0;
    // A sequence needs more + 1 bytes, so a character cut off by the end of the text counts as
    // invalid.
    if (end - p <= more)
        return 0;
    for (int i = 1; i <= more; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Indexed by the number of continuation bytes: the smallest code point that needs that many.
    // The bytes C0 80 decode to 0, which is below 0x80, and are refused as overlong.
    static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[more] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return 0;
    return static_cast<std::size_t>(more) + 1;
}

// The text with U+FFFD for each byte that starts no UTF-8 character.
std::string Replaced(std::string_view text) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p != end) {
        const std::size_t n = SequenceAt(p, end);
        if (n == 0)
            out += "\xEF\xBF\xBD";
        else
            out.append(reinterpret_cast<const char*>(p), n);
        // A refused sequence is skipped one byte at a time, so E2 82 at the end of the text gives
        // two U+FFFD, not one.
        p += n == 0 ? 1 : n;
    }
    return out;
}

} // namespace

bool KvCsvEncoding::IsUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p != end) {
        const std::size_t n = SequenceAt(p, end);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

std::string KvCsvEncoding::FromWindows1252(std::string_view text) {
    std::u16string wide(text.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Only 0x80 to 0x9F need the table (0x80 becomes U+20AC); the other bytes equal their code
        // points.
        wide[i] = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
    }
    return Utf8FromWide(wide);
}

bool KvCsvEncoding::FromUtf16(std::string_view bytes, bool bigEndian, std::string& out,
                              std::size_t& badOffset) {
    // The division drops an odd last byte here; it is reported below, after the surrogates, so
    // that an earlier lone surrogate is named first.
    std::u16string wide(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        wide[i] = static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    }
    // Every surrogate comes in a pair, high then low.
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const bool high = wide[i] >= 0xD800 && wide[i] <= 0xDBFF;
        const bool low = wide[i] >= 0xDC00 && wide[i] <= 0xDFFF;
        if (high && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            // Together with the loop's own step this passes both halves, so the low one is not
            // taken for a lone surrogate.
            ++i;
        } else if (high || low) {
            badOffset = 2 * i;
            return false;
        }
    }
    if (bytes.size() % 2 != 0) {
        badOffset = bytes.size() - 1;
        return false;
    }
    out = Utf8FromWide(wide);
    return true;
}

// fellBack is set but never cleared, so a caller can gather it over many calls. Utf16 is treated
// like Utf8 here.
std::string KvCsvEncoding::Decode(std::string_view text, Encoding encoding, bool& fellBack) {
    if (encoding == Encoding::Windows1252)
        return FromWindows1252(text);
    if (IsUtf8(text))
        return std::string(text);
    if (encoding == Encoding::Automatic) {
        fellBack = true;
        return FromWindows1252(text);
    }
    return Replaced(text); // what is no UTF-8 shows as U+FFFD
}
