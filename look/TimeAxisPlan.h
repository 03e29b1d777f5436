// The time axis of a chart laid out on the calendar of the zone it is read in: the shown range
// and the ticks, each a gridline and a label at a round wall-clock instant of that zone (every
// 3 hours from local midnight, every local midnight, the first of every month ...), with the
// texts the step needs. Steps count in the zone's wall-clock fields, so days of 23 or 25 hours
// keep their labels on the round hours, the hour skipped in spring has no tick, and the hour
// repeated in autumn has two, told apart by the zone's abbreviation.
#pragma once

#include "plotvia/WinTypes.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class ZoneClock;

class TimeAxisPlan {
public:
    struct Request {
        LONGLONG dataFirst = 0; // file times of the first and last sample
        LONGLONG dataLast = 0;
        std::optional<LONGLONG> from; // given by the user: kept exactly
        std::optional<LONGLONG> to;
        std::string zone;    // as KvTimeZone names it: "" local time, "UTC", "Europe/Berlin"
        int plotWidth = 690; // pixels the labels share
        // Pixels free left of the plot, under the value axes, for the part of the date the
        // labels leave out; where it does not fit the first label holds it.
        int cornerWidth = 0;
        // The width of a label's text in pixels; an estimate from the standard font without.
        std::function<int(const std::u16string&)> measure;
    };
    // A calendar step: count units.
    enum class Unit { Millisecond, Second, Minute, Hour, Day, Week, Month, Year };
    struct Step {
        Unit unit = Unit::Hour;
        int count = 1;
        LONGLONG Nominal() const; // its length in ticks (a month as 31 days, a year as 366)
    };
    struct Tick {
        LONGLONG time = 0; // file time
        std::u16string text;
    };

    LONGLONG from = 0;
    LONGLONG to = 0;
    Step step;
    // Ascending, inside from .. to. The labels leave out what they share: the date within one
    // day, the year within one year. That part is the corner text, or where the corner has no
    // room, the first label holds it too.
    std::vector<Tick> ticks;
    std::u16string corner;
    // How a scooter's time box reads the instants of this range (for the time service,
    // KvTimeFormat): the date as far as the range needs it, the time to the second, and the
    // fraction where the step has one.
    std::u16string scooterFormat;

    // The plan for the request. Without a given end the data's range is widened to the ticks
    // around it; a given end is kept exactly. False when the range would be empty (a given end
    // not after the other one).
    static bool Choose(const Request& request, TimeAxisPlan& plan);

    // The steps tried, shortest first.
    static const std::vector<Step>& Steps();
    // The ticks of the step inside first .. last in the zone.
    static std::vector<LONGLONG> TicksOf(const Step& step, LONGLONG first, LONGLONG last,
                                         const ZoneClock& clock);
    // The width in pixels a label takes in the chart's standard font (an estimate).
    static int EstimatedWidth(const std::u16string& text);

private:
    // spaced: also the gridlines' usual spacing, not only labels clear of each other.
    bool Fits(const Request& request, const ZoneClock& clock, bool spaced = true);
    void WriteTexts(const ZoneClock& clock, const Request& request);
};
