// The wall clock of one time zone, for laying a time axis out on the calendar: an instant's
// local date and time, and the instants at which a local time occurs (none in the hour skipped
// in spring, two in the hour repeated in autumn). Zones are named as KvTimeZone names them: ""
// is the process's local zone (TZ, else the system's), "UTC", or a name of the zone database.
// Reads the system's zone database once for the whole process.
#pragma once

#include "plotvia/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace date {
class time_zone;
}

class ZoneClock {
public:
    // Local fields of an instant: the date, the time of day in 100-ns ticks, the zone's
    // abbreviation and offset then.
    struct Local {
        int year = 1601;
        unsigned month = 1;   // 1..12
        unsigned day = 1;     // 1..31
        unsigned weekday = 0; // 0 Sunday .. 6 Saturday
        LONGLONG timeOfDay = 0;
        LONGLONG offset = 0; // ticks east of UTC
        std::string abbreviation;
        bool repeated = false; // the wall time occurs twice (the autumn hour)
        // Ticks of the local wall time since 1 January 1601 (the file time it would be in UTC).
        LONGLONG wall = 0;
    };

    // False from Known() for a zone the database does not have (the clock is then UTC's).
    explicit ZoneClock(const std::string& zone);
    bool Known() const { return m_zone != nullptr; }
    // The zone's name in the database ("Europe/Berlin", "UTC").
    std::string Name() const;

    Local ToLocal(LONGLONG fileTime) const;
    // The instants (file times, ascending) whose wall time is `wall` (ticks since 1601 of the
    // local clock): one, two in a repeated hour, none in a skipped one. With firstAfterGap a
    // skipped wall time gives the instant the clocks jumped at instead.
    std::vector<LONGLONG> Instants(LONGLONG wall, bool firstAfterGap = false) const;

private:
    const date::time_zone* m_zone = nullptr;
};
