#include "kvtime/KvTimeCalc.h"

#include "kvtime/KvTimeFormat.h"

#include <cmath>
#include <limits>

namespace {

LONGLONG FloorDiv(LONGLONG a, LONGLONG b) {
    LONGLONG q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

LONGLONG Modulo(LONGLONG a, LONGLONG b) {
    return a - FloorDiv(a, b) * b;
}

constexpr LONGLONG EpochTicks = KvTimeCalc::DateEpochDays * KvTimeCalc::TicksPerDay;

} // namespace

bool KvTimeCalc::DateToFileTime(DATE date, LONGLONG& fileTime) {
    LONGLONG nearest = 0;
    if (!NearestTick(date, nearest))
        return false;
    // A date is coarser than a tick from about 1914 on, so several ticks read as the same date.
    // Of those, take the one with the most trailing decimal zeros: a whole second or millisecond
    // that became this date comes back unchanged.
    for (LONGLONG unit = TicksPerSecond; unit > 1; unit /= 10) {
        const LONGLONG below = nearest - Modulo(nearest, unit);
        for (LONGLONG candidate : {below, below + unit}) {
            DATE back = 0;
            if (FileTimeToDate(candidate, back) && back == date) {
                fileTime = candidate;
                return true;
            }
        }
    }
    fileTime = nearest;
    return true;
}

bool KvTimeCalc::NearestTick(DATE date, LONGLONG& fileTime) {
    if (!std::isfinite(date))
        return false;
    const double whole = std::trunc(date);
    const double lastDay =
        static_cast<double>(std::numeric_limits<LONGLONG>::max() / TicksPerDay - DateEpochDays - 1);
    if (whole < -static_cast<double>(DateEpochDays) || whole > lastDay)
        return false;
    // The fraction always counts forwards from the start of the day named by the whole part.
    const long double fraction = std::fabs(static_cast<long double>(date) - whole);
    const LONGLONG fractionTicks = std::llroundl(fraction * TicksPerDay);
    const LONGLONG ticks = EpochTicks + static_cast<LONGLONG>(whole) * TicksPerDay + fractionTicks;
    if (ticks < 0)
        return false;
    fileTime = ticks;
    return true;
}

bool KvTimeCalc::FileTimeToDate(LONGLONG fileTime, DATE& date) {
    if (fileTime < 0)
        return false;
    const LONGLONG relative = fileTime - EpochTicks;
    const LONGLONG day = FloorDiv(relative, TicksPerDay);
    const long double fraction =
        static_cast<long double>(relative - day * TicksPerDay) / TicksPerDay;
    const long double value = day >= 0 ? day + fraction : day - fraction;
    date = static_cast<DATE>(value);
    return true;
}

bool KvTimeCalc::FormatLocal(LONGLONG fileTime, std::u16string& text) {
    return KvTimeFormat::Write(fileTime, std::u16string(), std::string(), text);
}
