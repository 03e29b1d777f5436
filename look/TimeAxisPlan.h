// The time axis of a chart laid out on the clock: the shown range, the number of grid divisions
// and the text of the labels, chosen so that gridlines and labels fall on pleasant instants of
// the zone the chart is read in (every 3 hours, every 15 minutes, every day ...).
#pragma once

#include "plotvia/WinTypes.h"

#include <optional>
#include <string>
#include <vector>

class TimeAxisPlan {
public:
    struct Request {
        LONGLONG dataFirst = 0; // file times of the first and last sample
        LONGLONG dataLast = 0;
        std::optional<LONGLONG> from; // given by the user: kept exactly
        std::optional<LONGLONG> to;
        std::string zone;    // as KvTimeZone names it: "" local time, "UTC", "Europe/Berlin"
        int plotWidth = 690; // pixels the labels share
    };

    LONGLONG from = 0;
    LONGLONG to = 0;
    int divisions = 8;          // grid divisions along the time axis, one label at each end
    std::u16string labelFormat; // for the time service (KvTimeFormat)
    // The part of the date the labels leave out, to be shown once beside the axis: the date
    // within one day, the year across days of one year; empty when the labels hold it all.
    std::u16string dateFormat;

    // The plan for the request. Without a given end the data's range is widened to whole steps;
    // a given end is kept, and the steps are counted from it. False when the range would be
    // empty (a given end not after the other one).
    static bool Choose(const Request& request, TimeAxisPlan& plan);

    // The pleasant steps, shortest first, in 100-ns ticks.
    static const std::vector<LONGLONG>& Steps();
    // How labels read at that step: the time of day within one day, with the date across days,
    // the date alone for steps of days; seconds and their fractions only where the step has them.
    static std::u16string FormatFor(LONGLONG step, bool withinOneDay, bool withinOneYear);
};
