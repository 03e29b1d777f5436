// Time zones by name, for the texts of the time service and for tools that lay out times on a
// clock. "" is the process's local zone (the TZ environment variable, else the system's),
// "UTC" is universal time, and any other name is a zone of the system's zone database, such as
// "Europe/Berlin" (looked up under TZDIR, else /usr/share/zoneinfo).
//
// A named zone is consulted by pointing TZ at it for the length of one conversion, so the
// conversions belong on one thread (the user-interface thread, like the rest of the chart).
#pragma once

#include "plotvia/WinTypes.h"

#include <ctime>
#include <optional>
#include <string>

class KvTimeZone {
public:
    // The wall clock of one instant in one zone.
    struct WallClock {
        std::tm fields{};         // as localtime_r fills them
        std::string abbreviation; // "CET", "UTC", ...
        long offsetSeconds = 0;   // east of UTC
        int ticks = 0;            // 100-ns ticks past fields' second (0 .. 9,999,999)
    };

    // True for "", "UTC" and the names of zones in the zone database. A name is only looked up
    // inside the database: absolute paths and ".." are refused.
    static bool IsKnown(const std::string& zone);
    // The wall clock of the file time (100-ns ticks since 1601, UTC) in the zone. False for a
    // negative file time, an unknown zone or a time the C library cannot convert.
    static bool ToWallClock(LONGLONG fileTime, const std::string& zone, WallClock& clock);
    // Seconds east of UTC in the zone at that instant; false as for ToWallClock.
    static bool OffsetSeconds(LONGLONG fileTime, const std::string& zone, long& offset);

    // Makes a known zone the process's local zone (TZ) while it lives, then puts back what was
    // there; "" leaves the local zone as it is. For code that reads local times through the C
    // library.
    class ScopedProcessZone {
    public:
        explicit ScopedProcessZone(const std::string& zone);
        ~ScopedProcessZone();
        ScopedProcessZone(const ScopedProcessZone&) = delete;
        ScopedProcessZone& operator=(const ScopedProcessZone&) = delete;

    private:
        bool m_changed = false;
        std::optional<std::string> m_old;
    };
};
