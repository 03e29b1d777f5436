// The arithmetic behind the time service: file times (100-ns ticks since 1 January 1601, UTC)
// against automation dates (days since 30 December 1899) and local wall-clock texts.
//
// A date names the same instant as the file time it converts to, counted without a time zone,
// so the two conversions are exact inverses everywhere, also across daylight-saving changes.
// Only the text of an instant is in local time.
//
// Dates before 30 December 1899 keep the automation encoding: the whole part counts days
// backwards and the fraction counts forwards into that day, so -1.25 is 29 December 1899 06:00.
#pragma once

#include "plotvia/WinTypes.h"

#include <string>

class KvTimeCalc {
public:
    static constexpr LONGLONG TicksPerSecond = 10'000'000;
    static constexpr LONGLONG TicksPerDay = 86'400 * TicksPerSecond;
    // Days from 1 January 1601 to 30 December 1899.
    static constexpr LONGLONG DateEpochDays = 109'205;
    // Seconds from 1 January 1601 to 1 January 1970.
    static constexpr LONGLONG UnixEpochSeconds = 11'644'473'600;

    // The tick that reads back as this very date: of the ticks nearest to it, the one with the
    // most trailing decimal zeros, so that whole seconds and milliseconds survive a trip through
    // a date. False for a date that is not finite or that lies before
    // 1601 or beyond the last 64-bit file time; fileTime is then left alone.
    static bool DateToFileTime(DATE date, LONGLONG& fileTime);

    // The nearest date to the file time (within the 80-bit intermediate precision). False for a
    // negative file time; date is left alone.
    static bool FileTimeToDate(LONGLONG fileTime, DATE& date);

    // "YYYY-MM-DD hh:mm:ss" in the process's local time zone, with ".mmm" appended when the
    // instant has a millisecond part. False (text left alone) for a negative file time or one the
    // local time conversion cannot handle.
    static bool FormatLocal(LONGLONG fileTime, std::u16string& text);

private:
    static bool NearestTick(DATE date, LONGLONG& fileTime);
};
