#include "kvsamples/KvCsvNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

bool IsDigit(char c) {
    return static_cast<unsigned>(c - '0') < 10;
}

// Only digits, signs, separators and exponent marks, with a digit and a separator: a text that
// was meant as a number, so failing to read it is an error rather than a missing value.
bool LooksLikeNumber(std::string_view s) {
    bool digit = false, separator = false;
    for (const char c : s) {
        if (IsDigit(c))
            digit = true;
        else if (c == '.' || c == ',')
            separator = true;
        else if (c != '+' && c != '-' && c != 'e' && c != 'E')
            return false;
    }
    return digit && separator;
}

// The thousands separator at s[i] of a style's set and its length in bytes, or 0.
std::size_t SeparatorAt(std::string_view s, std::size_t i, unsigned allowed, unsigned& bit) {
    static constexpr std::pair<std::string_view, unsigned> kSeparators[] = {
        {".", KvCsvNumber::kPoint},
        {",", KvCsvNumber::kComma},
        {"'", KvCsvNumber::kApostrophe},
        {" ", KvCsvNumber::kSpace},
        {"\xC2\xA0", KvCsvNumber::kNbsp},
        {"\xA0", KvCsvNumber::kNbsp},
        {"\xE2\x80\xAF", KvCsvNumber::kNarrow},
    };
    for (const auto& [text, b] : kSeparators)
        if ((allowed & b) != 0 && s.compare(i, text.size(), text) == 0) {
            bit = b;
            return text.size();
        }
    return 0;
}

// The kinds of space are one separator: a column may write them as its exports came.
unsigned Kind(unsigned bit) {
    return (bit & KvCsvNumber::kSpaces) != 0 ? KvCsvNumber::kSpaces : bit;
}

// Removes thousands separators from the integer digits, which must be groups of three digits
// after a first group of one to three, all with the same separator of the allowed set; false
// when they are misplaced or mixed. used is the separator's bit (0: none).
bool Ungroup(std::string_view s, char decimal, unsigned allowed, std::string& out, unsigned& used) {
    out.clear();
    used = 0;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        out += s[i++];
    int run = 0; // digits since the last separator
    while (i < s.size() && s[i] != decimal && s[i] != 'e' && s[i] != 'E') {
        unsigned bit = 0;
        if (IsDigit(s[i])) {
            out += s[i++];
            ++run;
        } else if (const std::size_t length = SeparatorAt(s, i, allowed, bit); length > 0) {
            if ((used != 0 && Kind(bit) != used) || (used != 0 ? run != 3 : (run < 1 || run > 3)))
                return false;
            used = Kind(bit);
            run = 0;
            i += length;
        } else {
            return false;
        }
    }
    if (used != 0 && run != 3)
        return false;
    for (; i < s.size(); ++i) {
        unsigned bit = 0;
        if (SeparatorAt(s, i, allowed, bit) > 0)
            return false;
        out += s[i] == decimal ? '.' : s[i];
    }
    return true;
}

// Texts that historians and spreadsheets write where a sample has no value (lower case).
bool IsNoValueText(std::string_view text) {
    static constexpr std::string_view kTexts[] = {
        "-",
        "--",
        "---",
        "?",
        "#n/a",
        "n/a",
        "na",
        "nan",
        "-nan",
        "+nan",
        "inf",
        "-inf",
        "+inf",
        "infinity",
        "-infinity",
        "null",
        "none",
        "nil",
        "no data",
        "nodata",
        "no value",
        "no sample",
        "bad",
        "bad input",
        "bad data",
        "bad value",
        "bad quality",
        "i/o timeout",
        "io timeout",
        "comm fail",
        "comm failure",
        "comm error",
        "shutdown",
        "calc failed",
        "calc failure",
        "calc timeout",
        "scan off",
        "scan timeout",
        "pt created",
        "configure",
        "out of service",
        "not connected",
        "intf shut",
        "over range",
        "under range",
        "invalid",
        "invalid data",
        "error",
        "err",
        "#value!",
        "#div/0!",
        "#ref!",
        "#num!",
        "#null!",
        "#name?",
    };
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const std::string_view known : kTexts)
        if (lower == known)
            return true;
    return false;
}

} // namespace

KvCsvNumber::Kind KvCsvNumber::Parse(std::string_view text, char decimal, unsigned groups,
                                     double& out) {
    if (text.empty())
        return Kind::Empty;
    if (ParsePlain(text.data(), text.data() + text.size(), decimal, out) ==
        text.data() + text.size())
        return Kind::Number;
    if (IsNoValueText(text))
        return Kind::NoValue;
    std::string plain;
    unsigned used = 0;
    if (!Ungroup(text, decimal, groups & Groups(decimal), plain, used)) {
        // Grouped as the style allows, but not as the column does: no number it can be sure of.
        if (groups != Groups(decimal) && Ungroup(text, decimal, Groups(decimal), plain, used))
            return Kind::NotANumber;
        return LooksLikeNumber(text) ? Kind::Malformed : Kind::NotANumber;
    }
    std::string_view s = plain;
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto result = std::from_chars(s.data(), s.data() + s.size(), out);
    const bool whole = result.ptr == s.data() + s.size();
    if (result.ec == std::errc() && whole)
        return std::isfinite(out) ? Kind::Number : Kind::NoValue;
    if (result.ec == std::errc::result_out_of_range && whole)
        return Kind::NoValue;
    return LooksLikeNumber(text) ? Kind::Malformed : Kind::NotANumber;
}

unsigned KvCsvNumber::GroupShown(std::string_view text, char decimal) {
    std::string plain;
    unsigned used = 0;
    return Ungroup(text, decimal, Groups(decimal), plain, used) ? used : 0;
}

char KvCsvNumber::DecimalShown(std::string_view text) {
    // Spaces and apostrophes only ever group: they show nothing of the decimal separator.
    std::string stripped;
    for (std::size_t i = 0; i < text.size();) {
        unsigned bit = 0;
        const std::size_t length =
            SeparatorAt(text, i, kApostrophe | kSpace | kNbsp | kNarrow, bit);
        if (length == 0)
            stripped += text[i];
        i += std::max<std::size_t>(length, 1);
    }
    const std::string_view s = stripped;
    if (!LooksLikeNumber(s))
        return 0;
    const std::size_t lastPoint = s.rfind('.');
    const std::size_t lastComma = s.rfind(',');
    if (lastPoint != std::string_view::npos && lastComma != std::string_view::npos)
        return lastPoint > lastComma ? '.' : ',';
    const char c = lastPoint != std::string_view::npos ? '.' : ',';
    const std::size_t at = std::min(lastPoint, lastComma);
    if (s.find(c) != at)
        return c == '.' ? ',' : '.'; // repeated: it groups
    std::size_t after = 0;
    while (at + 1 + after < s.size() && IsDigit(s[at + 1 + after]))
        ++after;
    std::size_t before = 0;
    while (before < at && IsDigit(s[at - 1 - before]))
        ++before;
    const bool leadingZero = before > 0 && s[at - before] == '0';
    if (after != 3 || before == 0 || before > 3 || leadingZero)
        return c;
    return 0; // "1.000": a thousand or one
}
