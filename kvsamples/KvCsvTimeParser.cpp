/*
 * Turns the text of a time cell into 100 ns file-time ticks and a flag that says whether the text
 * carried its own offset. SetFormat comes first when a format is wanted: it checks the format and
 * expands it once, and Parse then matches each cell against the expanded pattern alone. Without a
 * format, Parse tries ISO 8601 and then a serial day number. Ticks are UTC when the flag is set;
 * otherwise they are the clock time as written, and its zone is still to be applied. The ISO path
 * remembers the last date it read, so Parse changes the object and one instance must not parse on
 * two threads at once.
 */
#include "kvsamples/KvCsvTimeParser.h"

#include "kvsamples/KvSampleTypes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Days since 1 January 1970 of a proleptic Gregorian date.
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end of the year, where it
    // shifts no other month. January and February therefore belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so 399 is taken off a negative year to round down to its
    // 400-year era; yoe then stays within 0 to 399.
    const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1 January 1970 the year is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
    // 135080 - 719468 gives 0.
    return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

unsigned DaysInMonth(LONGLONG y, unsigned m) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

constexpr LONGLONG kUnixEpochTicks = 116444736000000000LL; // 1 January 1970 as a file time
// Serial day 0 is 30 December 1899, 25569 days before 1970, so serial 25569 is 1 January 1970.
const LONGLONG kSerialEpochTicks = kUnixEpochTicks + DaysFromCivil(1899, 12, 30) * KV_TICKS_PER_DAY;

bool IsDigit(char c) {
    // Characters below '0' wrap to large unsigned values, so one comparison checks both ends.
    return static_cast<unsigned>(c - '0') < 10;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Exactly count digits.
bool Digits(const char*& p, const char* end, int count, int& out) {
    out = 0;
    for (int i = 0; i < count; ++i, ++p) {
        if (p == end || !IsDigit(*p))
            return false;
        out = out * 10 + (*p - '0');
    }
    return true;
}

// One to max digits.
bool SomeDigits(const char*& p, const char* end, int max, int& out) {
    out = 0;
    int n = 0;
    for (; n < max && p != end && IsDigit(*p); ++p, ++n)
        out = out * 10 + (*p - '0');
    return n > 0;
}

bool MonthName(const char*& p, const char* end, int& month) {
    static const char* const names[] = {"january",   "february", "march",    "april",
                                        "may",       "june",     "july",     "august",
                                        "september", "october",  "november", "december"};
    // Full names go first, as "mar" would match the start of "March" and leave "ch" to fail the
    // rest of the pattern. Abbreviations are the first three letters, and either form is accepted
    // for %b, %h and %B alike.
    for (int full = 1; full >= 0; --full)
        for (int i = 0; i < 12; ++i) {
            const std::size_t n = full ? std::strlen(names[i]) : 3;
            if (static_cast<std::size_t>(end - p) < n)
                continue;
            bool same = true;
            for (std::size_t k = 0; k < n && same; ++k)
                same = (p[k] | 0x20) == names[i][k];
            if (same) {
                p += n;
                month = i + 1;
                return true;
            }
        }
    return false;
}

bool ValidTime(int y, int mo, int d, int h, int mi, int s) {
    // The month is checked before DaysInMonth uses it as an index. Hours, minutes and seconds have
    // no lower check because they are built from digits and cannot be negative; second 60 is
    // refused.
    return mo >= 1 && mo <= 12 && d >= 1 && static_cast<unsigned>(d) <= DaysInMonth(y, mo) &&
           h <= 23 && mi <= 59 && s <= 59;
}

} // namespace

// Leaves in m_expanded only directives that ParsePattern handles, each '%' followed by its letter,
// so that ParsePattern can read the next character without a bounds check. When it fails, both
// strings are cleared and the parser is back to having no format.
bool KvCsvTimeParser::SetFormat(const std::string& format, std::string& error) {
    m_format = format;
    m_expanded.clear();
    bool year = false, month = false, day = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            m_expanded += format[i];
            continue;
        }
        // A '%' at the very end yields '\0', which falls to the default case and is reported as an
        // unknown directive.
        const char c = i + 1 < format.size() ? format[++i] : '\0';
        switch (c) {
        case 'T':
            m_expanded += "%H:%M:%S";
            break;
        case 'F':
            m_expanded += "%Y-%m-%d";
            year = month = day = true;
            break;
        case 'D':
            m_expanded += "%m/%d/%y";
            year = month = day = true;
            break;
        case 'R':
            m_expanded += "%H:%M";
            break;
        case 'Y':
        case 'y':
            year = true;
            m_expanded += {'%', c};
            break;
        case 'm':
        case 'b':
        case 'h':
        case 'B':
            month = true;
            m_expanded += {'%', c};
            break;
        case 'd':
        case 'e':
            day = true;
            m_expanded += {'%', c};
            break;
        case 'H':
        case 'I':
        case 'M':
        case 'S':
        case 'p':
        case 'f':
        case 'z':
        case '%':
            m_expanded += {'%', c};
            break;
        case 'n':
        case 't':
            // A blank in the pattern matches any run of spaces and tabs, even an empty one.
            m_expanded += ' ';
            break;
        default:
            error = "time format \"" + format + "\": unknown directive \"%" +
                    (c ? std::string(1, c) : std::string()) + "\"";
            m_format.clear();
            m_expanded.clear();
            return false;
        }
    }
    // The date must be complete, but the time of day may be missing and then counts as midnight.
    // An empty format passes and selects ISO 8601 and serial numbers.
    if (!format.empty() && !(year && month && day)) {
        error = "time format \"" + format + "\" needs a year, a month and a day";
        m_format.clear();
        m_expanded.clear();
        return false;
    }
    return true;
}

bool KvCsvTimeParser::Parse(std::string_view text, bool decimalComma, Time& out) {
    const char* p = text.data();
    const char* end = p + text.size();
    // A given format is the only one tried, with no fallback to ISO or serial numbers.
    // decimalComma matters to serial numbers alone.
    if (!m_format.empty())
        return ParsePattern(p, end, out);
    return ParseIso(p, end, out) || ParseSerial(text, decimalComma, out);
}

// Digits of a fraction of a second, as 100 ns ticks (digits beyond the seventh are dropped).
bool KvCsvTimeParser::Fraction(const char*& p, const char* end, LONGLONG& ticks) {
    ticks = 0;
    int taken = 0;
    const char* start = p;
    for (; p != end && IsDigit(*p); ++p)
        if (taken < 7) {
            ticks = ticks * 10 + (*p - '0');
            ++taken;
        }
    // Pads to seven digits: "5" becomes 5000000 ticks, half a second.
    for (; taken < 7; ++taken)
        ticks *= 10;
    return p != start;
}

// Z, or +hh, +hhmm, +hh:mm (and -).
bool KvCsvTimeParser::Offset(const char*& p, const char* end, LONGLONG& seconds) {
    if (p == end)
        return false;
    if (*p == 'Z' || *p == 'z') {
        ++p;
        seconds = 0;
        return true;
    }
    if (*p != '+' && *p != '-')
        return false;
    const int sign = *p == '-' ? -1 : 1;
    ++p;
    int h = 0, m = 0;
    if (!Digits(p, end, 2, h) || h > 23)
        return false;
    if (p != end && (*p == ':' || IsDigit(*p))) {
        if (*p == ':')
            ++p;
        if (!Digits(p, end, 2, m) || m > 59)
            return false;
    }
    // The offset is how far the written time is ahead of UTC, so callers subtract it. "+0530"
    // gives 19800 seconds.
    seconds = sign * (h * 3600LL + m * 60LL);
    return true;
}

LONGLONG KvCsvTimeParser::DayTicks(int year, int month, int day) {
    return kUnixEpochTicks + DaysFromCivil(year, month, day) * KV_TICKS_PER_DAY;
}

// Needs ten readable bytes at p. The date and its ticks are stored only after every check has
// passed, so text equal to m_lastDate needs no second validation.
bool KvCsvTimeParser::ParseDate(const char* p, LONGLONG& ticks) {
    const char* date = p;
    const char* end = p + 10;
    int y = 0, mo = 0, d = 0;
    if (!Digits(p, end, 4, y) || *p++ != '-' || !Digits(p, end, 2, mo) || *p++ != '-' ||
        !Digits(p, end, 2, d) || !ValidTime(y, mo, d, 0, 0, 0))
        return false;
    ticks = DayTicks(y, mo, d);
    std::memcpy(m_lastDate, date, 10);
    m_lastDateTicks = ticks;
    return true;
}

// YYYY-MM-DD[(T| )hh:mm[:ss[.f]]][Z|+hh[:mm]]
bool KvCsvTimeParser::ParseIso(const char* p, const char* end, Time& out) {
    if (end - p < 10)
        return false;
    LONGLONG ticks = 0;
    // Rows of a file often share their date, and a match with the last one skips the digits and
    // the calendar arithmetic. In both cases m_lastDateTicks then holds the ticks of this date.
    if (std::memcmp(p, m_lastDate, 10) != 0 && !ParseDate(p, ticks))
        return false;
    ticks = m_lastDateTicks;
    p += 10;
    out.utc = false;
    if (p != end) {
        if (*p != 'T' && *p != 't' && *p != ' ')
            return false;
        ++p;
        int h = 0, mi = 0, sec = 0;
        if (!Digits(p, end, 2, h) || p == end || *p++ != ':' || !Digits(p, end, 2, mi) || h > 23 ||
            mi > 59)
            return false;
        LONGLONG fraction = 0;
        if (p != end && *p == ':') {
            ++p;
            if (!Digits(p, end, 2, sec) || sec > 59)
                return false;
            if (p != end && (*p == '.' || *p == ',')) {
                ++p;
                if (!Fraction(p, end, fraction))
                    return false;
            }
        }
        LONGLONG offset = 0;
        if (p != end) {
            if (!Offset(p, end, offset))
                return false;
            // Whatever follows the time of day must be an offset, so reaching this point makes the
            // ticks UTC. "10:00+02:00" is stored as 08:00.
            out.utc = true;
        }
        if (p != end)
            return false;
        ticks += (h * 3600LL + mi * 60LL + sec - offset) * KV_TICKS_PER_SECOND + fraction;
    }
    out.ticks = ticks;
    return true;
}

// Walks pattern and text side by side, and the first mismatch ends the attempt. Fields the pattern
// does not name keep the defaults below; the year has no usable one, which is why SetFormat
// insists on it.
bool KvCsvTimeParser::ParsePattern(const char* p, const char* end, Time& out) const {
    int y = -1, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    bool twelveHour = false, pm = false;
    LONGLONG fraction = 0, offset = 0;
    out.utc = false;
    const std::string& f = m_expanded;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (IsBlank(f[i])) {
            while (p != end && IsBlank(*p))
                ++p;
            continue;
        }
        if (f[i] != '%') {
            if (p == end || *p != f[i])
                return false;
            ++p;
            continue;
        }
        bool ok = true;
        switch (f[++i]) {
        case 'Y':
            ok = Digits(p, end, 4, y);
            break;
        case 'y':
            ok = Digits(p, end, 2, y);
            // Two-digit years 00 to 68 are 2000 to 2068, and 69 to 99 are 1969 to 1999.
            y += y < 69 ? 2000 : 1900;
            break;
        case 'm':
            ok = SomeDigits(p, end, 2, mo);
            break;
        case 'e':
            // %e is a day padded with a space, as in " 5", so one leading space is skipped.
            if (p != end && *p == ' ')
                ++p;
            ok = SomeDigits(p, end, 2, d);
            break;
        case 'd':
            ok = SomeDigits(p, end, 2, d);
            break;
        case 'I':
            twelveHour = true;
            ok = SomeDigits(p, end, 2, h) && h >= 1 && h <= 12;
            break;
        case 'H':
            ok = SomeDigits(p, end, 2, h);
            break;
        case 'M':
            ok = SomeDigits(p, end, 2, mi);
            break;
        case 'S':
            ok = SomeDigits(p, end, 2, s);
            break;
        case 'b':
        case 'h':
        case 'B':
            ok = MonthName(p, end, mo);
            break;
        case 'p':
            ok = end - p >= 2 && (p[1] | 0x20) == 'm' &&
                 ((p[0] | 0x20) == 'a' || (p[0] | 0x20) == 'p');
            if (ok) {
                pm = (p[0] | 0x20) == 'p';
                p += 2;
            }
            break;
        case 'f':
            ok = Fraction(p, end, fraction);
            break;
        case 'z':
            ok = Offset(p, end, offset);
            out.utc = true;
            break;
        default: // '%'
            ok = p != end && *p++ == '%';
            break;
        }
        if (!ok)
            return false;
    }
    // Text left over is a mismatch: "%d.%m.%y" reads "01.02.2024" as far as year 20 and is refused
    // here for the remaining "24".
    if (p != end)
        return false;
    // Applied after the loop because %p may stand before or after the hour: 12 AM becomes 0, 12 PM
    // stays 12 and 1 PM becomes 13.
    if (twelveHour)
        h = h % 12 + (pm ? 12 : 0);
    if (!ValidTime(y, mo, d, h, mi, s))
        return false;
    out.ticks = kUnixEpochTicks + DaysFromCivil(y, mo, d) * KV_TICKS_PER_DAY +
                (h * 3600LL + mi * 60LL + s - offset) * KV_TICKS_PER_SECOND + fraction;
    return true;
}

// Spreadsheet serial day number, rounded to the millisecond.
bool KvCsvTimeParser::ParseSerial(std::string_view s, bool decimalComma, Time& out) {
    // Demanding a leading digit keeps out signs, "inf" and "nan", which from_chars could otherwise
    // take. The length limit protects the buffer below.
    if (s.empty() || !IsDigit(s.front()) || s.size() >= 64)
        return false;
    char buffer[64];
    std::memcpy(buffer, s.data(), s.size());
    // from_chars knows only '.' as decimal separator, hence the change in a copy.
    if (decimalComma)
        std::replace(buffer, buffer + s.size(), ',', '.');
    double days = 0;
    const auto result = std::from_chars(buffer, buffer + s.size(), days);
    // The number must use up the whole text, so "45000x" is no time. The upper bound also keeps
    // the tick arithmetic below within 64 bits.
    if (result.ec != std::errc() || result.ptr != buffer + s.size() || !std::isfinite(days) ||
        days >= 2958466.0)
        return false;
    // A double near 45000 days is exact only to somewhat under a microsecond, which would show as
    // stray ticks; whole milliseconds remove them. 45000.5 gives 3888043200000 ms, noon on 15
    // March 2023.
    const auto ms = static_cast<LONGLONG>(std::llround(days * 86400000.0));
    out.ticks = kSerialEpochTicks + ms * 10000;
    out.utc = false;
    return true;
}

// Returns the first form that reads the whole text, so the order decides ambiguous dates:
// "03/04/2024" is taken as day first, while "12/31/2024" fails there for its month 31 and reaches
// the month-first forms. Empty when no form fits.
std::string KvCsvTimeParser::SuggestFormat(std::string_view text) {
    static const char* const kForms[] = {
        "%d.%m.%Y %H:%M:%S",    "%d.%m.%Y %H:%M",    "%d.%m.%Y",
        "%d.%m.%y %H:%M:%S",    "%d.%m.%y %H:%M",    "%d.%m.%y",
        "%d/%m/%Y %H:%M:%S",    "%d/%m/%Y %H:%M",    "%d/%m/%Y",
        "%d-%m-%Y %H:%M:%S",    "%d-%m-%Y %H:%M",    "%d-%m-%Y",
        "%m/%d/%Y %H:%M:%S",    "%m/%d/%Y %H:%M",    "%m/%d/%Y",
        "%m/%d/%Y %I:%M:%S %p", "%m/%d/%Y %I:%M %p", "%m/%d/%y %I:%M:%S %p",
        "%m/%d/%y %I:%M %p",    "%m/%d/%y",
    };
    for (const char* form : kForms) {
        KvCsvTimeParser parser;
        std::string error;
        Time time;
        if (parser.SetFormat(form, error) && parser.Parse(text, false, time))
            return form;
    }
    return {};
}
