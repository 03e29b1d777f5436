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

#include "platform/ole/OleTypes.h"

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

    // Parses a whole cell (without surrounding blanks). decimalComma lets serial day numbers
    // have a decimal comma.
    bool Parse(std::string_view text, bool decimalComma, Time& out);

private:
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
