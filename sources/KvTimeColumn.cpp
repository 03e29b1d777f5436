/*
 * Converts between a column's stored times and file times, which count 100 ns ticks since 1601.
 * Read goes by the type of the cell it is given, while Bound and SpacingSql go by the kind of the
 * column. For Text columns LearnForm has to succeed before Bound, which writes with the separator,
 * digits and suffix learned there. Bounds are rounded up to what the column can hold, so that rows
 * before the requested time stay out.
 */
#include "sources/KvTimeColumn.h"

#include "plotvia/KvSampleRecord.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr LONGLONG kUnixEpoch = 116444736000000000LL; // 1970-01-01 in file time

// C++ division truncates towards zero, so one is taken off when the signs differ and there is a
// remainder: FloorDiv(-1, 10) is -1, not 0. Times before 1970 need this to fall into the right day
// and second.
LONGLONG FloorDiv(LONGLONG a, LONGLONG b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Rounds up by flooring the negated value: 15 with step 10 gives -(-2) * 10 = 20, and an exact
// multiple stays as it is.
LONGLONG CeilTo(LONGLONG ticks, LONGLONG step) {
    return -FloorDiv(-ticks, step) * step;
}

// The civil date of days since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(LONGLONG z, int& y, unsigned& m, unsigned& d) {
    // Counts days from 0000-03-01 instead, so that a leap day is the last day of its year, in eras
    // of 400 years or 146097 days. Day 0 gives era 4, year 369 of the era, day 306 of that year
    // and month 10 after March, which is 1970-01-01.
    z += 719468;
    const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(static_cast<LONGLONG>(yoe) + era * 400 + (m <= 2));
}

// Seconds of a double are kept to the microsecond: finer digits of times in this century are
// below a double's precision.
LONGLONG TicksOfSeconds(double seconds) {
    const double micro = seconds * 1e6;
    // Written as a negated "less than" so that NaN is caught as well. The limit keeps the
    // multiplication by ten and the added epoch within 64 bits; LLONG_MIN stands for "no time".
    if (!(std::fabs(micro) < 9.0e17 - static_cast<double>(kUnixEpoch / 10)))
        return LLONG_MIN;
    return std::llround(micro) * 10 + kUnixEpoch;
}

} // namespace

std::string KvTimeColumn::Format(LONGLONG ticks, char separator, int digits) {
    LONGLONG step = 10000000;
    for (int i = 0; i < digits; ++i)
        step /= 10;
    // Rounding comes before the split into fields so that a carry reaches all of them: 23:59:59.9
    // with no digits becomes 00:00:00 of the next day. Three digits make a step of 10000 ticks.
    ticks = CeilTo(ticks, step);
    const LONGLONG unix = ticks - kUnixEpoch;
    const LONGLONG days = FloorDiv(unix, KV_TICKS_PER_DAY);
    const LONGLONG within = unix - days * KV_TICKS_PER_DAY;
    int y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    const LONGLONG seconds = within / 10000000;
    char text[64];
    int n = std::snprintf(text, sizeof text, "%04d-%02u-%02u%c%02lld:%02lld:%02lld", y, m, d,
                          separator, static_cast<long long>(seconds / 3600),
                          static_cast<long long>(seconds / 60 % 60),
                          static_cast<long long>(seconds % 60));
    if (digits > 0) {
        char fraction[16];
        std::snprintf(fraction, sizeof fraction, "%07lld",
                      static_cast<long long>(within % 10000000));
        // Cutting the seven digits short loses nothing, as the rounding above has made the rest
        // zero.
        n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ".%.*s", digits,
                           fraction);
    }
    return std::string(text, static_cast<size_t>(n));
}

LONGLONG KvTimeColumn::WallTicks(LONGLONG fileTime) {
    // Whole seconds are enough to look up the zone's offset; the fraction survives because the
    // offset is added to the full ticks. If the lookup fails, the time comes back unshifted.
    const time_t seconds = static_cast<time_t>(FloorDiv(fileTime - kUnixEpoch, 10000000));
    std::tm fields{};
    if (localtime_r(&seconds, &fields) == nullptr)
        return fileTime;
    return fileTime + static_cast<LONGLONG>(fields.tm_gmtoff) * 10000000;
}

std::string KvTimeColumn::SpacingSql(const std::string& a, const std::string& b) const {
    switch (m_kind) {
    case Kind::Instant:
    case Kind::Wall:
        return "EXTRACT(EPOCH FROM (" + a + " - " + b + "))";
    case Kind::UnixSeconds:
        return "CAST((" + a + " - " + b + ") AS DOUBLE PRECISION)";
    case Kind::Text:
        break;
    }
    return {};
}

bool KvTimeColumn::LearnForm(std::string_view text) {
    // YYYY-MM-DD?hh:mm:ss[.f][suffix]
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[13] != ':' || text[16] != ':')
        return false;
    KvCsvTimeParser::Time parsed;
    if (!m_parser.Parse(text, false, parsed))
        return false;
    m_separator = text[10];
    std::size_t at = 19;
    m_digits = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && m_digits < 7)
            ++at, ++m_digits;
    }
    m_suffixText = std::string(text.substr(at));
    m_suffix = m_suffixText.empty()                         ? Suffix::None
               : m_suffixText == "Z" || m_suffixText == "z" ? Suffix::Utc
                                                            : Suffix::Offset;
    m_offsetSeconds = 0;
    if (m_suffix == Suffix::Offset) {
        // The offset is what the whole text says beyond its wall clock.
        KvCsvTimeParser::Time wall;
        if (!m_parser.Parse(text.substr(0, at), false, wall))
            return false;
        // For 06:00:00+02:00 the wall clock reads 06:00 and the whole text means 04:00 UTC, which
        // leaves 7200 seconds. Bound adds them back.
        m_offsetSeconds = (wall.ticks - parsed.ticks) / 10000000;
    }
    return true;
}

bool KvTimeColumn::Read(const KvSqlConnection::Cell& cell, LONGLONG& fileTime) {
    using T = KvSqlConnection::Value::Type;
    switch (cell.type) {
    case T::Integer: {
        const long long seconds = cell.integer;
        // The upper limit keeps the ticks within 64 bits, and the lower one is 1601-01-01, where
        // the file time is 0.
        if (seconds > 900000000000LL || seconds < -11644473600LL)
            return false;
        fileTime = seconds * 10000000 + kUnixEpoch;
        return true;
    }
    case T::Real: {
        const double seconds = cell.real;
        fileTime = TicksOfSeconds(seconds);
        return fileTime != LLONG_MIN && std::isfinite(seconds);
    }
    case T::Text: {
        KvCsvTimeParser::Time parsed;
        if (!m_parser.Parse(cell.text, false, parsed))
            return false;
        // A text that names its offset is already in UTC; any other is a wall-clock time and goes
        // through the zone.
        fileTime = parsed.utc ? parsed.ticks : m_zone.ToUtc(parsed.ticks, LLONG_MIN);
        return true;
    }
    default:
        return false;
    }
}

KvSqlConnection::Value KvTimeColumn::Bound(LONGLONG fileTime) const {
    using V = KvSqlConnection::Value;
    switch (m_kind) {
    case Kind::Instant:
        return V::Text(Format(fileTime, ' ', 6) + "+00");
    case Kind::Wall:
        return V::Text(Format(WallTicks(fileTime), ' ', 6));
    case Kind::UnixSeconds: {
        // Rounds up to the next whole second: half a second after the epoch gives 1.
        if (m_integer)
            return V::Int(-FloorDiv(kUnixEpoch - fileTime, 10000000));
        // The smallest double whose ticks (as Read rounds them) reach fileTime.
        double s = static_cast<double>(fileTime - kUnixEpoch) / 1e7;
        // The division can land on either side, so s first climbs until it reaches fileTime, then
        // descends while the next smaller double reaches it too. Neighbouring doubles may round to
        // the same microsecond, and stopping at a later one would leave out rows that Read places
        // at fileTime.
        while (TicksOfSeconds(s) < fileTime)
            s = std::nextafter(s, HUGE_VAL);
        for (double below = std::nextafter(s, -HUGE_VAL); TicksOfSeconds(below) >= fileTime;
             below = std::nextafter(s, -HUGE_VAL))
            s = below;
        return V::Real(s);
    }
    case Kind::Text:
        break;
    }
    // Moves the time onto the clock the column's texts are written in, so that the bound has the
    // same form as they do and can be compared with them as text.
    const LONGLONG ticks = m_suffix == Suffix::None  ? WallTicks(fileTime)
                           : m_suffix == Suffix::Utc ? fileTime
                                                     : fileTime + m_offsetSeconds * 10000000;
    return V::Text(Format(ticks, m_separator, m_digits) + m_suffixText);
}
