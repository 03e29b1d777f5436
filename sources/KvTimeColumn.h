// How a table's time column stores its times, and the conversions between those and the file
// times of the chart: reading a stored time, and writing the bound that selects the rows from a
// file time on. Times without a zone (a timestamp without time zone, ISO text without an offset)
// are wall-clock times of the process's zone, which the reader sets while it reads.
#pragma once

#include "kvsamples/KvCsvTimeParser.h"
#include "kvsamples/KvLocalZone.h"
#include "sources/KvSqlConnection.h"

#include <string>
#include <string_view>

class KvTimeColumn {
public:
    enum class Kind {
        Instant,     // a timestamp with a zone, read in UTC
        Wall,        // a timestamp without a zone
        UnixSeconds, // seconds since 1970-01-01 UTC, whole (integer) or not (real, read to the
                     // microsecond)
        Text,        // ISO 8601 text, of one form throughout the column
    };

    KvTimeColumn() = default;
    // integer: Unix seconds stored as whole numbers, so bounds are whole numbers too.
    KvTimeColumn(Kind kind, bool integer) : m_kind(kind), m_integer(integer) {}
    Kind GetKind() const { return m_kind; }

    // For Text: takes the form that bounds are written in from one of the column's times
    // ("2026-03-02 06:00:00", "2026-03-02T06:00:00.000Z", ...). False when the text is no ISO 8601
    // time of date and time of day.
    bool LearnForm(std::string_view text);
    // The file time of the current row's cell: a number as Unix seconds, a text as ISO 8601.
    // False when the cell holds no time.
    bool Read(const KvSqlConnection::Cell& cell, LONGLONG& fileTime);
    // The smallest stored time at or after fileTime, as a parameter to compare the column with.
    KvSqlConnection::Value Bound(LONGLONG fileTime) const;

    // An SQL expression for the seconds from b to a, two of the column's values; "" for text
    // times, which SQL cannot subtract.
    std::string SpacingSql(const std::string& a, const std::string& b) const;
    // Text of ticks since 1601 (on any clock) as "YYYY-MM-DD HH:MM:SS" with separator between
    // date and time and digits (0..7) of fractions of a second, rounded up to them.
    static std::string Format(LONGLONG ticks, char separator, int digits);
    // The wall-clock ticks of a file time in the process's zone.
    static LONGLONG WallTicks(LONGLONG fileTime);

private:
    Kind m_kind = Kind::Instant;
    bool m_integer = false;
    KvCsvTimeParser m_parser;
    KvLocalZone m_zone;
    // The form of Text times.
    char m_separator = ' ';
    int m_digits = 0;
    enum class Suffix { None, Utc, Offset } m_suffix = Suffix::None;
    std::string m_suffixText;
    LONGLONG m_offsetSeconds = 0;
};
