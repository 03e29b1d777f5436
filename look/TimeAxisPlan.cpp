#include "look/TimeAxisPlan.h"

#include "kvtime/KvTimeFormat.h"
#include "kvtime/KvTimeZone.h"

#include <algorithm>

namespace {

constexpr LONGLONG kMs = 10'000;
constexpr LONGLONG kSecond = 1000 * kMs;
constexpr LONGLONG kMinute = 60 * kSecond;
constexpr LONGLONG kHour = 60 * kMinute;
constexpr LONGLONG kDay = 24 * kHour;

// Label widths are estimated from the chart's standard font: six pixels a digit or letter, three
// and a half for separators and spaces.
constexpr int kWidth00 = 12;

int LabelWidth(const std::u16string& text) {
    int halves = 0;
    for (char16_t c : text)
        halves += (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'z') ? 12 : 7;
    return (halves + 1) / 2;
}
// Gridlines closer than this make the plot look like graph paper.
constexpr int kMinPitch = 60;
constexpr int kMaxDivisions = 12;

LONGLONG FloorDiv(LONGLONG a, LONGLONG b) {
    return a / b - ((a % b != 0) && (a < 0) ? 1 : 0);
}

LONGLONG Offset(LONGLONG t, const std::string& zone) {
    long seconds = 0;
    return KvTimeZone::OffsetSeconds(t, zone, seconds) ? seconds * kSecond : 0;
}

// The instant at or before t whose wall-clock time in the zone is a whole number of steps. Steps
// of days count from 1 January 1601, a Monday, so weeks start on Mondays.
LONGLONG AlignLocal(LONGLONG t, LONGLONG step, const std::string& zone) {
    const LONGLONG offset = Offset(t, zone);
    const LONGLONG aligned = FloorDiv(t + offset, step) * step;
    LONGLONG result = aligned - offset;
    const LONGLONG there = Offset(result, zone); // across a change of summer time
    if (there != offset)
        result = aligned - there;
    return result > t ? result - step : result;
}

struct Calendar {
    int year = 0;
    int yday = 0;
};

Calendar DayOf(LONGLONG t, const std::string& zone) {
    KvTimeZone::WallClock clock;
    if (!KvTimeZone::ToWallClock(std::max<LONGLONG>(t, 0), zone, clock))
        return {};
    return {clock.fields.tm_year, clock.fields.tm_yday};
}

// The label format for a range and how many divisions of it the plot has room for.
struct Fit {
    std::u16string format;
    std::u16string dateFormat;
    int maxDivisions = 1;
};

Fit FitFor(LONGLONG step, LONGLONG from, LONGLONG to, const TimeAxisPlan::Request& request) {
    // The end of a range that stops at midnight belongs to the day before.
    const Calendar first = DayOf(from, request.zone);
    const Calendar last = DayOf(to - 1, request.zone);
    const bool oneDay = first.year == last.year && first.yday == last.yday;
    const bool oneYear = first.year == last.year;
    Fit fit;
    fit.format = TimeAxisPlan::FormatFor(step, oneDay, oneYear);
    fit.dateFormat = oneDay ? u"%Y-%m-%d" : oneYear ? u"%Y" : u"";
    std::u16string sample;
    KvTimeFormat::Write(std::max<LONGLONG>(from, 0), fit.format, request.zone, sample);
    // The axis gives every label the width of the widest and half of that again plus "00"
    // between them, and needs one label more than divisions.
    const int label = LabelWidth(sample) + 2;
    const int labels = (request.plotWidth + kWidth00) / (label + label / 2 + kWidth00);
    fit.maxDivisions =
        std::max(1, std::min({labels - 1, request.plotWidth / kMinPitch, kMaxDivisions}));
    return fit;
}

int Count(LONGLONG span, LONGLONG step) {
    // Rounded: a range across a change of summer time is an hour longer or shorter.
    return static_cast<int>((span + step / 2) / step);
}

bool Accept(LONGLONG step, LONGLONG from, LONGLONG to, const TimeAxisPlan::Request& request,
            TimeAxisPlan& plan) {
    const Fit fit = FitFor(step, from, to, request);
    const int n = std::max(1, Count(to - from, step));
    if (n > fit.maxDivisions)
        return false;
    plan.from = from;
    plan.to = to;
    plan.divisions = n;
    plan.labelFormat = fit.format;
    plan.dateFormat = fit.dateFormat;
    return true;
}

// Both ends given: a step that divides the range, aligned on the clock where one is.
void ChooseBetween(const TimeAxisPlan::Request& request, TimeAxisPlan& plan) {
    const LONGLONG from = *request.from, to = *request.to;
    for (bool aligned : {true, false})
        for (LONGLONG step : TimeAxisPlan::Steps())
            if ((to - from) % step == 0 && (to - from) / step >= 2 &&
                (!aligned || AlignLocal(from, step, request.zone) == from) &&
                Accept(step, from, to, request, plan))
                return;
    // No pleasant step divides the range: the plot's own number of divisions.
    const Fit fit = FitFor((to - from) / 8, from, to, request);
    plan.from = from;
    plan.to = to;
    plan.divisions = std::min(8, fit.maxDivisions);
    plan.labelFormat = fit.format;
    plan.dateFormat = fit.dateFormat;
}

} // namespace

const std::vector<LONGLONG>& TimeAxisPlan::Steps() {
    static const std::vector<LONGLONG> steps = {
        kMs,          2 * kMs,      5 * kMs,      10 * kMs,   20 * kMs,    50 * kMs,
        100 * kMs,    200 * kMs,    500 * kMs,    kSecond,    2 * kSecond, 5 * kSecond,
        10 * kSecond, 15 * kSecond, 30 * kSecond, kMinute,    2 * kMinute, 5 * kMinute,
        10 * kMinute, 15 * kMinute, 30 * kMinute, kHour,      2 * kHour,   3 * kHour,
        6 * kHour,    12 * kHour,   kDay,         2 * kDay,   7 * kDay,    14 * kDay,
        28 * kDay,    56 * kDay,    91 * kDay,    182 * kDay, 364 * kDay,  728 * kDay,
        1820 * kDay,  3640 * kDay};
    return steps;
}

std::u16string TimeAxisPlan::FormatFor(LONGLONG step, bool withinOneDay, bool withinOneYear) {
    if (step >= kDay)
        return withinOneYear ? u"%m-%d" : u"%Y-%m-%d";
    const std::u16string date = withinOneDay ? u"" : u"%m-%d ";
    if (step >= kMinute)
        return date + u"%H:%M";
    if (step >= kSecond)
        return date + u"%H:%M:%S";
    // As many digits of the fraction as the step has.
    const int digits = step >= 100 * kMs ? 1 : step >= 10 * kMs ? 2 : 3;
    return date + u"%H:%M:%S.%" + std::u16string(1, static_cast<char16_t>(u'0' + digits)) + u"f";
}

bool TimeAxisPlan::Choose(const Request& request, TimeAxisPlan& plan) {
    const LONGLONG first = request.from.value_or(request.dataFirst);
    const LONGLONG last = request.to.value_or(request.dataLast);
    if (last <= first)
        return false;
    if (request.from && request.to) {
        ChooseBetween(request, plan);
        return true;
    }
    // The steps are counted in real time from the start, so that a day when the clocks change
    // still has its labels on whole hours.
    for (LONGLONG step : Steps()) {
        const LONGLONG start =
            request.from || request.to ? first : AlignLocal(first, step, request.zone);
        const LONGLONG whole = (last - start + step - 1) / step * step;
        const LONGLONG from = request.to && !request.from ? last - whole : start;
        if (Accept(step, from, from + whole, request, plan))
            return true;
    }
    // Longer than any step fits: the data's range in the plot's own divisions.
    plan.from = first;
    plan.to = last;
    plan.divisions = 8;
    plan.labelFormat = FormatFor(Steps().back(), false, false);
    plan.dateFormat.clear();
    return true;
}
