#include "kvsamples/KvCsvNumber.h"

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

// Removes thousands separators from the integer digits, which must be groups of three digits
// after a first group of one to three; false when they are misplaced.
bool Ungroup(std::string_view s, char group, char decimal, std::string& out) {
    out.clear();
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        out += s[i++];
    int run = 0; // digits since the last separator
    bool grouped = false;
    for (; i < s.size() && s[i] != decimal && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (IsDigit(s[i])) {
            out += s[i];
            ++run;
        } else if (s[i] == group) {
            if (grouped ? run != 3 : (run < 1 || run > 3))
                return false;
            grouped = true;
            run = 0;
        } else {
            return false;
        }
    }
    if (grouped && run != 3)
        return false;
    for (; i < s.size(); ++i) {
        if (s[i] == group)
            return false;
        out += s[i] == decimal ? '.' : s[i];
    }
    return true;
}

} // namespace

KvCsvNumber::Kind KvCsvNumber::Parse(std::string_view text, char decimal, double& out) {
    if (text.empty())
        return Kind::Text;
    if (ParsePlain(text.data(), text.data() + text.size(), decimal, out) ==
        text.data() + text.size())
        return Kind::Number;
    const char group = decimal == '.' ? ',' : '.';
    std::string plain;
    if (!Ungroup(text, group, decimal, plain))
        return LooksLikeNumber(text) ? Kind::Malformed : Kind::Text;
    std::string_view s = plain;
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto result = std::from_chars(s.data(), s.data() + s.size(), out);
    const bool whole = result.ptr == s.data() + s.size();
    if (result.ec == std::errc() && whole)
        return std::isfinite(out) ? Kind::Number : Kind::Text;
    if (result.ec == std::errc::result_out_of_range && whole)
        return Kind::Text;
    return LooksLikeNumber(text) ? Kind::Malformed : Kind::Text;
}

char KvCsvNumber::DecimalShown(std::string_view s) {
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
