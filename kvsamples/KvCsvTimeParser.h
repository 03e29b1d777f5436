// Times in CSV cells: ISO 8601 ("2026-03-02T00:00:00", a space instead of T, fractions of a
// second up to 100 ns, "Z" or an offset such as "+01:00", or a date alone), spreadsheet serial
// day numbers (days since 30 December 1899, rounded to the millisecond), or, when a format is
// set, only times of that format.
//
// Formats are written as for strftime: %Y (four digits), %y (two: 69-99 are 19xx, else 20xx),
// %m, %d, %e, %H, %I with %p (AM/PM), %M, %S (one or two digits each), %b/%h/%B (English month
// names, any case), %f (fractions of a second, up to 100 ns), %z (Z or +hh[:]mm), %T (%H:%M:%S),
// %F (%Y-%m-%d), %D (%m/%d/%y), %R (%H:%M), %% (a percent sign). A blank matches any number of
// blanks; every other character matches itself. A format needs a year, a month and a day.
#pragma once

#include "plotvia/OleTypes.h"

#include <cstring>
#include <string>
#include <string_view>

class KvCsvTimeParser {
public:
    // A time as read: ticks since 1601 on the wall clock, or UTC when the text had an offset.
    struct Time {
        LONGLONG ticks = 0;
        bool utc = false;
    };

    // ISO 8601 or serial day numbers.
    KvCsvTimeParser() = default;
    // Only times of format (empty: as the default constructor). False with a message when the
    // format cannot be used.
    bool SetFormat(const std::string& format, std::string& error);
    const std::string& Format() const { return m_format; }

    // A common format of day-first and month-first dates ("%d.%m.%Y %H:%M", "%m/%d/%Y",
    // day first tried first) that reads text when ISO 8601 does not; empty when none does.
    static std::string SuggestFormat(std::string_view text);

    // Parses a whole cell (without surrounding blanks). decimalComma lets serial day numbers
    // have a decimal comma.
    bool Parse(std::string_view text, bool decimalComma, Time& out);

    // The common case, for the fast path: "YYYY-MM-DD(T| )hh:mm:ss[.f][Z|+hh:mm]" at p, ending
    // at delimiter or end. Returns the end of the time, or null when the text needs Parse; when
    // the caller finds the cell ends there, the result is the one Parse gives.
    [[gnu::always_inline]] const char* ParsePlainIso(const char* p, const char* end, char delimiter,
                                                     Time& out) {
        if (!m_format.empty() || end - p < 19)
            return nullptr;
        LONGLONG ticks = 0;
        if (std::memcmp(p, m_lastDate, 10) == 0)
            ticks = m_lastDateTicks;
        else if (!ParseDate(p, ticks))
            return nullptr;
        const auto digit = [p](int i) { return static_cast<unsigned>(p[i] - '0'); };
        if ((p[10] != 'T' && p[10] != ' ' && p[10] != 't') || p[13] != ':' || p[16] != ':')
            return nullptr;
        const unsigned d[6] = {digit(11), digit(12), digit(14), digit(15), digit(17), digit(18)};
        if ((d[0] > 9) | (d[1] > 9) | (d[2] > 9) | (d[3] > 9) | (d[4] > 9) | (d[5] > 9))
            return nullptr; // a byte below '0' wraps round to a large number too
        const unsigned h = d[0] * 10 + d[1], mi = d[2] * 10 + d[3], s = d[4] * 10 + d[5];
        if (h > 23 || mi > 59 || s > 59)
            return nullptr;
        ticks += static_cast<LONGLONG>(h * 3600 + mi * 60 + s) * 10000000;
        p += 19;
        out.utc = false;
        if (p != end && *p != delimiter) {
            if (*p == '.' || *p == ',') {
                LONGLONG fraction = 0;
                if (!Fraction(++p, end, fraction))
                    return nullptr;
                ticks += fraction;
            }
            if (p != end && (*p == 'Z' || *p == 'z')) {
                ++p;
                out.utc = true;
            } else if (p != end && *p != delimiter) {
                LONGLONG offset = 0;
                if (!Offset(p, end, offset))
                    return nullptr;
                ticks -= offset * 10000000;
                out.utc = true;
            }
        }
        out.ticks = ticks;
        return p;
    }

private:
    // YYYY-MM-DD at p (ten characters there) as the ticks of its midnight; remembered.
    bool ParseDate(const char* p, LONGLONG& ticks);
    static bool Fraction(const char*& p, const char* end, LONGLONG& ticks);
    static bool Offset(const char*& p, const char* end, LONGLONG& seconds);
    bool ParseIso(const char* p, const char* end, Time& out);
    bool ParsePattern(const char* p, const char* end, Time& out) const;
    static bool ParseSerial(std::string_view text, bool decimalComma, Time& out);
    LONGLONG DayTicks(int year, int month, int day);

    std::string m_format;   // as given
    std::string m_expanded; // with %T, %F, %D and %R written out
    // The last date read and its ticks: rows of one day share their date.
    char m_lastDate[10] = {};
    LONGLONG m_lastDateTicks = 0;
};
