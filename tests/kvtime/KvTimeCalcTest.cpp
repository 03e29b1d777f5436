// File time and date conversions, swept against calendar arithmetic done by std::chrono, and the
// local texts of instants around daylight-saving changes.
#include "kvtime/KvTimeCalc.h"
#include "TimeFixtures.h"
#include "platform/sys/WideText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

using namespace std::chrono;

namespace {

using Ticks = duration<LONGLONG, std::ratio<1, 10'000'000>>;
constexpr LONGLONG kTicksPerDay = 864'000'000'000;

// The sweeps run up to the last day of the year 9999.
const LONGLONG kYear9999 = FileTimeOf(year{9999} / December / 31);

} // namespace

TEST(KvTimeCalc, KnownDates) {
    struct Case {
        year_month_day day;
        LONGLONG ticksIntoDay;
        DATE date;
    };
    const LONGLONG hour = 36'000'000'000;
    const Case cases[] = {
        {year{1899} / December / 30, 0, 0.0},
        {year{1899} / December / 30, 12 * hour, 0.5},
        {year{1900} / January / 1, 0, 2.0},
        {year{1899} / December / 29, 6 * hour, -1.25}, // whole part back, fraction forward
        {year{1899} / December / 29, 18 * hour, -1.75},
        {year{1601} / January / 1, 0, -109205.0},
        {year{2000} / January / 1, 6 * hour, 36526.25},
    };
    for (const Case& c : cases) {
        const LONGLONG ft = FileTimeOf(c.day, c.ticksIntoDay);
        DATE date = 99;
        ASSERT_TRUE(KvTimeCalc::FileTimeToDate(ft, date));
        EXPECT_EQ(date, c.date);
        LONGLONG back = -1;
        ASSERT_TRUE(KvTimeCalc::DateToFileTime(c.date, back));
        EXPECT_EQ(back, ft) << c.date;
    }
    // A date between -1 and 0 has no day of its own: it is read as the same day as +0.x.
    LONGLONG ft = 0;
    ASSERT_TRUE(KvTimeCalc::DateToFileTime(-0.5, ft));
    EXPECT_EQ(ft, FileTimeOf(year{1899} / December / 30, 12 * hour));
}

TEST(KvTimeCalc, RejectsValuesOutsideTheFileTimeRangeAndLeavesOutputAlone) {
    const DATE badDates[] = {-109205.5 - 1.0, -1e300, 1e300, NAN, INFINITY, 1.1e7};
    for (DATE d : badDates) {
        LONGLONG ft = 1234;
        EXPECT_FALSE(KvTimeCalc::DateToFileTime(d, ft)) << d;
        EXPECT_EQ(ft, 1234);
    }
    DATE date = 7.0;
    EXPECT_FALSE(KvTimeCalc::FileTimeToDate(-1, date));
    EXPECT_EQ(date, 7.0);
    std::u16string text = u"x";
    EXPECT_FALSE(KvTimeCalc::FormatLocal(-1, text));
    EXPECT_EQ(text, u"x");
}

// Every file time of whole milliseconds from 1601 to 9999 survives the trip through a date; the
// date's day and time of day agree with the calendar. Any other tick comes back as a tick that
// reads as the same date, within the date's resolution.
TEST(KvTimeCalc, FileTimeRoundTripsAcrossCenturies) {
    std::mt19937_64 rng(20261221);
    std::uniform_int_distribution<LONGLONG> pick(0, kYear9999 / 10'000);
    for (int i = 0; i < 200'000; ++i) {
        const LONGLONG ft = pick(rng) * 10'000;
        DATE date = 0;
        ASSERT_TRUE(KvTimeCalc::FileTimeToDate(ft, date));
        LONGLONG back = -1;
        ASSERT_TRUE(KvTimeCalc::DateToFileTime(date, back));
        ASSERT_EQ(back, ft) << "date " << date;

        // Independent reading of the date: whole part = day offset from 30 December 1899
        // (counting back for negative dates), fraction = time into that day.
        const auto tp = sys_days{year{1601} / January / 1} + Ticks{ft};
        const auto day = floor<days>(tp);
        const LONGLONG expectedDay = (day - sys_days{year{1899} / December / 30}).count();
        const LONGLONG expectedInto = duration_cast<Ticks>(tp - day).count();
        const double whole = std::trunc(date);
        const LONGLONG into = std::llround(std::fabs(date - whole) * kTicksPerDay);
        if (into == kTicksPerDay) { // the date rounded up to the next midnight
            ASSERT_GT(expectedInto, kTicksPerDay - 10'000);
            continue;
        }
        const LONGLONG dayOfDate = (whole == 0 && date < 0) ? 0 : static_cast<LONGLONG>(whole);
        ASSERT_EQ(dayOfDate, expectedDay) << date;
        const double resolution = std::nextafter(std::fabs(date), INFINITY) - std::fabs(date);
        const LONGLONG slack = std::llround(resolution * kTicksPerDay) + 1;
        ASSERT_LE(std::llabs(into - expectedInto), slack) << date;

        const LONGLONG odd = ft + static_cast<LONGLONG>(rng() % 10'000);
        ASSERT_TRUE(KvTimeCalc::FileTimeToDate(odd, date));
        ASSERT_TRUE(KvTimeCalc::DateToFileTime(date, back));
        DATE again = 0;
        ASSERT_TRUE(KvTimeCalc::FileTimeToDate(back, again));
        ASSERT_EQ(again, date);
        ASSERT_LE(std::llabs(back - odd), slack);
    }
}

// Dates whose resolution is coarser than a tick (from about 1914 on, and before 1885) come back
// bit for bit after the trip through a file time.
TEST(KvTimeCalc, DateRoundTripsWhereADateIsCoarserThanATick) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> pick(-109205.0, 2958465.0);
    int checked = 0;
    for (int i = 0; i < 200'000; ++i) {
        const DATE date = pick(rng);
        const double resolution = std::nextafter(std::fabs(date), INFINITY) - std::fabs(date);
        if (resolution * kTicksPerDay < 2.0)
            continue;
        LONGLONG ft = 0;
        ASSERT_TRUE(KvTimeCalc::DateToFileTime(date, ft));
        DATE back = 0;
        ASSERT_TRUE(KvTimeCalc::FileTimeToDate(ft, back));
        ASSERT_EQ(back, date);
        ++checked;
    }
    EXPECT_GT(checked, 150'000);
}

TEST(KvTimeCalc, LocalTextFollowsDaylightSavingChanges) {
    ScopedTimeZone zone("Europe/Berlin");
    const LONGLONG second = 10'000'000;
    const LONGLONG hour = 3600 * second;
    struct Case {
        LONGLONG fileTime;
        const char* text;
    };
    // Summer time starts 29 March 2026 01:00 UTC and ends 25 October 2026 01:00 UTC.
    const LONGLONG spring = FileTimeOf(year{2026} / March / 29, 1 * hour);
    const LONGLONG autumn = FileTimeOf(year{2026} / October / 25, 1 * hour);
    const Case cases[] = {
        {spring - second, "2026-03-29 01:59:59"},
        {spring, "2026-03-29 03:00:00"},
        {autumn - 30 * 60 * second, "2026-10-25 02:30:00"}, // summer time
        {autumn + 30 * 60 * second, "2026-10-25 02:30:00"}, // the same hour again, winter time
        {autumn + hour, "2026-10-25 03:00:00"},
        {FileTimeOf(year{2026} / January / 2, 12 * hour + 2500 * 10'000),
         "2026-01-02 13:00:02.500"},
    };
    for (const Case& c : cases) {
        std::u16string text;
        ASSERT_TRUE(KvTimeCalc::FormatLocal(c.fileTime, text));
        EXPECT_EQ(Utf8FromWide(text), c.text);
        // Conversions do not depend on the zone: the hour repeated in autumn keeps two dates.
        DATE date = 0;
        LONGLONG back = 0;
        ASSERT_TRUE(KvTimeCalc::FileTimeToDate(c.fileTime, date));
        ASSERT_TRUE(KvTimeCalc::DateToFileTime(date, back));
        EXPECT_EQ(back, c.fileTime);
    }
}

// The text agrees with the C library's own formatting of the same instant, across centuries.
TEST(KvTimeCalc, LocalTextMatchesStrftime) {
    ScopedTimeZone zone("America/New_York");
    std::mt19937_64 rng(99);
    std::uniform_int_distribution<LONGLONG> pick(0, kYear9999 / 10'000'000);
    for (int i = 0; i < 20'000; ++i) {
        const LONGLONG seconds = pick(rng);
        std::u16string text;
        ASSERT_TRUE(KvTimeCalc::FormatLocal(seconds * 10'000'000, text));
        const time_t t = static_cast<time_t>(seconds - 11'644'473'600);
        tm local{};
        ASSERT_NE(localtime_r(&t, &local), nullptr);
        char expected[64];
        std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &local);
        ASSERT_EQ(Utf8FromWide(text), expected);
    }
}
