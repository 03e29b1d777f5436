/*
 * Turns numbers and tick counts into label text. A number format is split into literal text and
 * one conversion rebuilt from checked characters, and of the format only that conversion reaches
 * snprintf; a format that does not split this way gives way to the fallback. Elapsed times are
 * broken down by whole-number division and choose their layout by magnitude.
 */
#include "axes/KvLabelFormat.h"

#include <cstdio>

namespace {

constexpr __int64 kSecond = 10000000LL;
constexpr __int64 kMinute = 60 * kSecond;
constexpr __int64 kHour = 60 * kMinute;
constexpr __int64 kDay = 24 * kHour;

// A format split into the text before its one conversion, the conversion itself (ASCII) and the
// text after it. Returns false when the format holds no conversion, more than one, or one that
// does not take a double.
struct SplitFormat {
    // Both literal parts hold plain text in which "%%" has already become "%", so they must not be
    // passed through printf again.
    std::u16string before;
    std::string conversion;
    std::u16string after;
};

bool IsFlag(char16_t c) {
    return c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'0';
}
bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool IsFloatConversion(char16_t c) {
    return c == u'e' || c == u'E' || c == u'f' || c == u'F' || c == u'g' || c == u'G' ||
           c == u'a' || c == u'A';
}

// Reads one conversion starting at the '%' at position i; advances i past it.
bool ReadConversion(const std::u16string& f, size_t& i, std::string& out) {
    out = "%";
    ++i;
    while (i < f.size() && IsFlag(f[i]))
        out += static_cast<char>(f[i++]);
    // At most three digits are taken, so "%1234f" fails. A '*' is no digit and fails at the
    // conversion test, as no argument is there to supply a width.
    for (int digits = 0; i < f.size() && IsDigit(f[i]); ++digits) {
        if (digits == 3)
            return false;
        out += static_cast<char>(f[i++]);
    }
    if (i < f.size() && f[i] == u'.') {
        out += static_cast<char>(f[i++]);
        for (int digits = 0; i < f.size() && IsDigit(f[i]); ++digits) {
            if (digits == 3)
                return false;
            out += static_cast<char>(f[i++]);
        }
    }
    if (i < f.size() && f[i] == u'l')
        ++i; // "%lf" means the same as "%f"
    // The argument is a double, so "%d" or "%s" is refused, and so is a format that ends early,
    // such as "%5.".
    if (i >= f.size() || !IsFloatConversion(f[i]))
        return false;
    out += static_cast<char>(f[i++]);
    return true;
}

bool Split(const std::u16string& f, SplitFormat& split) {
    // Literal text goes to the part before the conversion until one is found, then to the part
    // after it.
    std::u16string* literal = &split.before;
    bool found = false;
    for (size_t i = 0; i < f.size();) {
        if (f[i] != u'%') {
            *literal += f[i++];
        } else if (i + 1 < f.size() && f[i + 1] == u'%') {
            *literal += u'%';
            i += 2;
        } else {
            if (found || !ReadConversion(f, i, split.conversion))
                return false;
            found = true;
            literal = &split.after;
        }
    }
    return found;
}

std::u16string Printf(const char* format, double value) {
    char buffer[512];
    // snprintf cuts longer output at 511 characters and still terminates it.
    int n = std::snprintf(buffer, sizeof buffer, format, value);
    if (n < 0)
        return {};
    return KvLabelFormat::Widen(buffer);
}

std::u16string Twice(const char* format, long long a, long long b) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return KvLabelFormat::Widen(buffer);
}

std::u16string Digits(const char* format, long long v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, v);
    return KvLabelFormat::Widen(buffer);
}

} // namespace

std::u16string KvLabelFormat::Widen(const char* text) {
    std::u16string out;
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended.
    for (; *text; ++text)
        out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return out;
}

std::u16string KvLabelFormat::Number(double value, const std::u16string& format,
                                     const char* fallback) {
    SplitFormat split;
    if (!Split(format, split))
        return Printf(fallback, value);
    // With "%.1f %%" and 2.5 the parts are "", "%.1f" and " %", which gives "2.5 %".
    return split.before + Printf(split.conversion.c_str(), value) + split.after;
}

std::u16string KvLabelFormat::Elapsed(__int64 ticks, const std::u16string& separator,
                                      bool elapsedAsHours) {
    // Magnitude taken unsigned so that the most negative tick count cannot overflow.
    unsigned long long t = ticks < 0 ? 0ULL - static_cast<unsigned long long>(ticks)
                                     : static_cast<unsigned long long>(ticks);
    // The sign comes from the ticks, not from the rounded seconds, so minus half a second reads "-
    // 0".
    std::u16string text = ticks < 0 ? u"-" : u"";
    long long days = static_cast<long long>(t / kDay);
    long long totalHours = static_cast<long long>(t / kHour);
    // Each unit is the total less what the larger units cover. For 93,784 seconds: 1 day, 26 total
    // hours, so 2 hours; 1563 total minutes, so 3 minutes; 4 seconds. That prints as "26:03:04" or
    // "1  2:03:04" with ":" as separator.
    long long hours = totalHours - 24 * days;
    long long totalMinutes = static_cast<long long>(t / kMinute);
    long long minutes = totalMinutes - 60 * totalHours;
    long long seconds = static_cast<long long>(t / kSecond) - 60 * totalMinutes;
    const std::u16string& s = separator;
    if (t < static_cast<unsigned long long>(kMinute))
        return text + Digits("%2lld", seconds);
    if (t < static_cast<unsigned long long>(kHour))
        return text + Digits("%02lld", minutes) + s + Digits("%02lld", seconds);
    std::u16string tail = s + Digits("%02lld", minutes) + s + Digits("%02lld", seconds);
    if (t < static_cast<unsigned long long>(kDay))
        return text + Digits("%2lld", hours) + tail;
    if (elapsedAsHours)
        return text + Digits("%2lld", totalHours) + tail;
    return text + Twice("%lld %2lld", days, hours) + tail;
}
