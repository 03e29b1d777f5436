#include "look/TimeAxisPlan.h"

#include "look/ZoneClock.h"

#include <date/date.h>

#include <algorithm>
#include <cstdio>

namespace {

long long LL(LONGLONG v) {
    return static_cast<long long>(v);
}

constexpr LONGLONG kMs = 10'000;
constexpr LONGLONG kSecond = 1000 * kMs;
constexpr LONGLONG kMinute = 60 * kSecond;
constexpr LONGLONG kHour = 60 * kMinute;
constexpr LONGLONG kDay = 24 * kHour;
// Days from 1 January 1601 to 1 January 1970.
constexpr LONGLONG kDaysTo1970 = 134'774;
// Ticks generated for one step at most: more would never fit on an axis.
constexpr size_t kMostTicks = 4000;
// The narrowest pitch any label could have: steps that would be denser are not tried.
constexpr int kNarrowestPitch = 16;
constexpr double kMinPitch = 60;
// What the corner date needs beside its text: a gap to the plot and a pixel at the edge.
constexpr int kCornerRoom = 4;

using Unit = TimeAxisPlan::Unit;

LONGLONG FloorDiv(LONGLONG a, LONGLONG b) {
    return a / b - ((a % b != 0) && (a < 0) ? 1 : 0);
}

LONGLONG UnitTicks(Unit unit) {
    switch (unit) {
    case Unit::Millisecond:
        return kMs;
    case Unit::Second:
        return kSecond;
    case Unit::Minute:
        return kMinute;
    case Unit::Hour:
        return kHour;
    case Unit::Day:
        return kDay;
    case Unit::Week:
        return 7 * kDay;
    case Unit::Month:
        return 31 * kDay;
    case Unit::Year:
        return 366 * kDay;
    }
    return kDay;
}

// The wall clock (ticks since 1601 of the local clock) of midnight starting a civil date.
LONGLONG WallOf(int year, int month, unsigned day) {
    const int y = year + FloorDiv(month - 1, 12);
    const auto m = static_cast<unsigned>(month - 1 - 12 * FloorDiv(month - 1, 12) + 1);
    const date::sys_days days = date::year(y) / date::month(m) / date::day(day);
    return (days.time_since_epoch().count() + kDaysTo1970) * kDay;
}

// The wall-clock times of the step's ticks from the one at or before wallFirst on, up to the
// first after wallLast.
std::vector<LONGLONG> WallTicks(const TimeAxisPlan::Step& step, LONGLONG wallFirst,
                                LONGLONG wallLast) {
    std::vector<LONGLONG> walls;
    if (step.unit == Unit::Month || step.unit == Unit::Year) {
        const auto days = date::sys_days(date::days(FloorDiv(wallFirst, kDay) - kDaysTo1970));
        const date::year_month_day ymd(days);
        const int months = step.unit == Unit::Month ? step.count : 12 * step.count;
        int index = static_cast<int>(ymd.year()) * 12 + static_cast<int>(unsigned(ymd.month())) - 1;
        index = static_cast<int>(FloorDiv(index, months) * months);
        for (; walls.size() < kMostTicks; index += months) {
            walls.push_back(WallOf(FloorDiv(index, 12), index - 12 * FloorDiv(index, 12) + 1, 1));
            if (walls.back() > wallLast)
                break;
        }
        return walls;
    }
    const LONGLONG length = UnitTicks(step.unit) * step.count;
    // Days and weeks count from 1 January 1601, a Monday, so weeks start on Mondays.
    for (LONGLONG wall = FloorDiv(wallFirst, length) * length; walls.size() < kMostTicks;
         wall += length) {
        walls.push_back(wall);
        if (wall > wallLast)
            break;
    }
    return walls;
}

std::u16string Ascii(const char* text) {
    std::u16string out;
    for (; *text != '\0'; ++text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
    return out;
}

std::u16string DateText(const ZoneClock::Local& l, bool withYear, bool withDay = true) {
    char text[32];
    if (!withDay)
        std::snprintf(text, sizeof text, "%04d-%02u", l.year, l.month);
    else if (withYear)
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", l.year, l.month, l.day);
    else
        std::snprintf(text, sizeof text, "%02u-%02u", l.month, l.day);
    return Ascii(text);
}

// hh:mm, hh:mm:ss or hh:mm:ss.f with `digits` digits of the fraction.
std::u16string ClockText(const ZoneClock::Local& l, bool seconds, int digits) {
    const LONGLONG t = l.timeOfDay;
    char text[40];
    if (!seconds) {
        std::snprintf(text, sizeof text, "%02lld:%02lld", LL(t / kHour), LL(t / kMinute % 60));
    } else if (digits == 0) {
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", LL(t / kHour),
                      LL(t / kMinute % 60), LL(t / kSecond % 60));
    } else {
        LONGLONG fraction = t % kSecond;
        for (int d = 7; d > digits; --d)
            fraction /= 10;
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%0*lld", LL(t / kHour),
                      LL(t / kMinute % 60), LL(t / kSecond % 60), digits, LL(fraction));
    }
    return Ascii(text);
}

int FractionDigits(const TimeAxisPlan::Step& step) {
    if (step.unit != Unit::Millisecond)
        return 0;
    return step.count >= 100 ? 1 : step.count >= 10 ? 2 : 3;
}

int WidthOf(const TimeAxisPlan::Request& request, const std::u16string& text) {
    return request.measure ? request.measure(text) : TimeAxisPlan::EstimatedWidth(text);
}

bool SameDay(const ZoneClock::Local& a, const ZoneClock::Local& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

} // namespace

LONGLONG TimeAxisPlan::Step::Nominal() const {
    return UnitTicks(unit) * count;
}

const std::vector<TimeAxisPlan::Step>& TimeAxisPlan::Steps() {
    static const std::vector<Step> steps = [] {
        std::vector<Step> all;
        const auto add = [&all](Unit unit, std::initializer_list<int> counts) {
            for (int count : counts)
                all.push_back({unit, count});
        };
        add(Unit::Millisecond, {1, 2, 5, 10, 20, 50, 100, 200, 500});
        add(Unit::Second, {1, 2, 5, 10, 15, 30});
        add(Unit::Minute, {1, 2, 5, 10, 15, 30});
        add(Unit::Hour, {1, 2, 3, 6, 12});
        add(Unit::Day, {1, 2});
        add(Unit::Week, {1, 2});
        add(Unit::Month, {1, 2, 3, 6});
        add(Unit::Year, {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000});
        return all;
    }();
    return steps;
}

std::vector<LONGLONG> TimeAxisPlan::TicksOf(const Step& step, LONGLONG first, LONGLONG last,
                                            const ZoneClock& clock) {
    std::vector<LONGLONG> ticks;
    if (last < first)
        return ticks;
    // Wall times run back by as much as the clocks go back within the range.
    const ZoneClock::Local a = clock.ToLocal(first), b = clock.ToLocal(last);
    const LONGLONG margin = 2 * step.Nominal() + (a.offset > b.offset ? a.offset - b.offset : 0);
    const LONGLONG wallFirst = a.wall - margin;
    const LONGLONG wallLast = b.wall + margin;
    // Midnight skipped by a change of the clocks counts as the first instant of that day; a
    // wall time repeated in autumn counts once for days and longer, twice for shorter steps.
    const bool days = step.unit >= Unit::Day;
    for (LONGLONG wall : WallTicks(step, wallFirst, wallLast)) {
        std::vector<LONGLONG> instants = clock.Instants(wall, days);
        if (days && instants.size() > 1)
            instants.resize(1);
        for (LONGLONG t : instants)
            if (t >= first && t <= last)
                ticks.push_back(t);
    }
    std::sort(ticks.begin(), ticks.end());
    ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
    return ticks;
}

int TimeAxisPlan::EstimatedWidth(const std::u16string& text) {
    // From the chart's standard font: about six pixels a digit or letter, three and a half for
    // separators and spaces.
    int halves = 0;
    for (char16_t c : text)
        halves += (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'z') ? 12 : 7;
    return (halves + 1) / 2;
}

void TimeAxisPlan::WriteTexts(const ZoneClock& clock, const Request& request) {
    std::vector<ZoneClock::Local> locals;
    for (const Tick& tick : ticks)
        locals.push_back(clock.ToLocal(tick.time));
    const ZoneClock::Local start = clock.ToLocal(from);
    const bool shortStep = step.unit < Unit::Day;
    // A day's range ends at the next midnight: that last tick reads 24:00 of the day.
    size_t within = locals.size();
    if (shortStep && locals.size() > 2 && locals.back().timeOfDay == 0 &&
        !SameDay(locals.back(), locals[locals.size() - 2]))
        --within;
    bool oneDay = true, oneYear = true;
    for (size_t i = 0; i < locals.size(); ++i) {
        oneDay = oneDay && (i >= within || SameDay(locals[i], locals.front()));
        oneYear = oneYear && locals[i].year == locals.front().year;
    }
    const bool endOfDay = oneDay && within < locals.size();
    // What the labels leave out: in the corner where it fits, else in the first label.
    corner.clear();
    if (!locals.empty() && step.unit <= Unit::Week && (oneYear || (shortStep && oneDay)))
        corner = shortStep && oneDay ? DateText(locals.front(), true)
                                     : DateText(locals.front(), true).substr(0, 4);
    const bool inFirst =
        !corner.empty() && WidthOf(request, corner) + kCornerRoom > request.cornerWidth;
    if (inFirst)
        corner.clear();
    const bool seconds = step.unit <= Unit::Second;
    const int digits = FractionDigits(step);
    for (size_t i = 0; i < ticks.size(); ++i) {
        const ZoneClock::Local& l = locals[i];
        std::u16string& text = ticks[i].text;
        if (step.unit == Unit::Year)
            text = DateText(l, true).substr(0, 4);
        else if (step.unit == Unit::Month)
            text = DateText(l, true, false);
        else if (!shortStep)
            text = DateText(l, !oneYear || (i == 0 && inFirst));
        else if (i == 0 && inFirst)
            text = DateText(l, true) + u" " + ClockText(l, seconds, digits);
        else
            text = (oneDay ? u"" : DateText(l, !oneYear) + u" ") + ClockText(l, seconds, digits);
        if (endOfDay && i == within)
            text = u"24" + text.substr(2);
        // The hour repeated in autumn: its two instants by the zone's abbreviation.
        if (shortStep && l.repeated)
            text += u" " + Ascii(l.abbreviation.c_str());
    }
    // The time box: the date as far as the range needs it, the time to the second.
    const ZoneClock::Local last = clock.ToLocal(to > from ? to - 1 : to);
    std::u16string date = SameDay(start, last)      ? u""
                          : start.year == last.year ? u"%m-%d "
                                                    : u"%Y-%m-%d ";
    scooterFormat = date + u"%H:%M:%S";
    if (digits > 0)
        scooterFormat += u".%" + std::u16string(1, static_cast<char16_t>(u'0' + digits)) + u"f";
    // Where the clocks change in the range, the zone's abbreviation tells the repeated hour's
    // two instants apart.
    bool changes = start.offset != last.offset || start.repeated || last.repeated;
    for (const ZoneClock::Local& l : locals)
        changes = changes || l.repeated || l.offset != start.offset;
    if (changes)
        scooterFormat += u" %Z";
}

// Every label fits beside its neighbours as the chart places them: centred on its tick, moved
// inside the plot at the edges, with the width of two digits or more between them.
bool TimeAxisPlan::Fits(const Request& request, const ZoneClock& clock, bool spaced) {
    WriteTexts(clock, request);
    int widest = 0;
    for (const Tick& tick : ticks)
        widest = std::max(widest, WidthOf(request, tick.text));
    if (widest > request.plotWidth)
        return false;
    const double perTick = static_cast<double>(request.plotWidth) / static_cast<double>(to - from);
    // A narrow plot makes do with the least gap the chart itself keeps between labels.
    const double gap = request.plotWidth < 300 ? 6 : std::max(12, widest / 4);
    const double pitch = std::min(kMinPitch, request.plotWidth / 3.0);
    // Gridlines closer than this make the plot look like graph paper (a short month or a day
    // when the clocks change may come a little closer).
    for (size_t i = 1; spaced && i < ticks.size(); ++i)
        if (static_cast<double>(ticks[i].time - ticks[i - 1].time) * perTick < 0.85 * pitch)
            return false;
    if (spaced && ticks.size() > 1 &&
        static_cast<double>(ticks.back().time - ticks.front().time) * perTick <
            pitch * static_cast<double>(ticks.size() - 1))
        return false;
    double reached = -gap;
    for (const Tick& tick : ticks) {
        const int width = WidthOf(request, tick.text);
        const double x = static_cast<double>(tick.time - from) * perTick;
        const double left = std::clamp(x - width / 2.0, 0.0, double(request.plotWidth - width));
        if (left < reached + gap)
            return false;
        reached = left + width;
    }
    return true;
}

bool TimeAxisPlan::Choose(const Request& request, TimeAxisPlan& plan) {
    const LONGLONG first = request.from.value_or(request.dataFirst);
    const LONGLONG last = request.to.value_or(request.dataLast);
    if (last <= first)
        return false;
    const ZoneClock clock(request.zone);
    const LONGLONG most = std::max(2, request.plotWidth / kNarrowestPitch);
    std::optional<TimeAxisPlan> fallback;
    std::optional<TimeAxisPlan> single; // one round label over the range as it is
    // First with the range reaching out to the ticks around the data (where no end is given)
    // by little; where nothing fits so, with the data's range as it is; then by any amount;
    // last, on a plot too narrow for the gridlines' usual spacing (a given range, with nothing
    // to widen), with labels that merely keep clear of each other.
    for (int pass = 0; pass < 4; ++pass) {
        if (pass > 0 && pass < 3 && request.from && request.to)
            continue; // nothing to widen
        const bool widen = pass != 1;
        const bool spaced = pass != 3;
        for (const Step& step : Steps()) {
            if ((last - first) / step.Nominal() > most)
                continue;
            TimeAxisPlan candidate;
            candidate.step = step;
            candidate.from = first;
            candidate.to = last;
            if (widen && !request.from) {
                const std::vector<LONGLONG> before =
                    TicksOf(step, first - 2 * step.Nominal(), first, clock);
                candidate.from = before.empty() ? first : before.back();
            }
            if (widen && !request.to) {
                const std::vector<LONGLONG> after =
                    TicksOf(step, last, last + 2 * step.Nominal(), clock);
                candidate.to = after.empty() ? last : after.front();
            }
            for (LONGLONG t : TicksOf(step, candidate.from, candidate.to, clock))
                candidate.ticks.push_back({t, {}});
            // A range grown by more than a quarter to a tick at each end shows more empty axis
            // than data.
            if (pass == 0 && candidate.ticks.size() < 3 &&
                static_cast<double>(candidate.to - candidate.from) >
                    1.25 * static_cast<double>(last - first) + 1)
                continue;
            if (!candidate.Fits(request, clock, spaced))
                continue;
            if (candidate.ticks.size() >= 2) {
                plan = std::move(candidate);
                return true;
            }
            if (!single && candidate.ticks.size() == 1 && candidate.from == first &&
                candidate.to == last)
                single = candidate;
            if (!fallback && !candidate.ticks.empty() && !widen)
                fallback = std::move(candidate);
        }
    }
    if (fallback) {
        plan = std::move(*fallback);
        return true;
    }
    // Nothing round fits: the range alone, its ends labelled, each at the whole millisecond
    // inside it that its label reads (and a date keeps exactly); a range within one millisecond
    // gets the one it holds, or its middle.
    plan = TimeAxisPlan();
    plan.from = first;
    plan.to = last;
    plan.step = Steps().front(); // the labels to the millisecond
    const LONGLONG start = -FloorDiv(-first, kMs) * kMs, end = FloorDiv(last, kMs) * kMs;
    if (start < end)
        plan.ticks = {{start, {}}, {end, {}}};
    else
        plan.ticks = {{start == end ? start : first + (last - first) / 2, {}}};
    if (!plan.Fits(request, clock)) { // not even both: one round label, or the start alone
        if (single) {
            plan = std::move(*single);
            return true;
        }
        plan.ticks.resize(1);
    }
    plan.WriteTexts(clock, request);
    return true;
}
