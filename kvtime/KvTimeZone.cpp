/*
 * Turns file times into wall-clock fields by way of the C library. ToWallClock first has the zone
 * name checked, then splits the time into whole seconds and leftover ticks, and Convert fills the
 * fields for UTC, the local zone or a named one. Named zones work by changing TZ for the whole
 * process during the call, so no other thread may rely on local time meanwhile.
 */
#include "kvtime/KvTimeZone.h"

#include "kvtime/KvTimeCalc.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace {

std::string ZoneDirectory() {
    const char* dir = std::getenv("TZDIR");
    // An empty TZDIR counts as unset.
    return dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo";
}

// Zone names are relative paths of plain words: "America/Argentina/Buenos_Aires", "Etc/GMT+5".
bool IsZoneName(const std::string& zone) {
    if (zone.empty() || zone.size() > 255 || zone.front() == '/' || zone.back() == '/')
        return false;
    for (char c : zone)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' ||
              c == '+'))
            return false;
    return zone.find("//") == std::string::npos && zone.find("..") == std::string::npos;
}

bool Convert(time_t seconds, const std::string& zone, KvTimeZone::WallClock& clock) {
    std::tm fields{};
    if (zone == "UTC") {
        if (gmtime_r(&seconds, &fields) == nullptr)
            return false;
    } else if (zone.empty()) {
        if (localtime_r(&seconds, &fields) == nullptr)
            return false;
    } else {
        // Lives to the end of this branch, so the abbreviation is copied before the destructor
        // restores TZ and reloads the zone data.
        KvTimeZone::ScopedProcessZone scoped(zone);
        if (localtime_r(&seconds, &fields) == nullptr)
            return false;
        // The abbreviation lives in the C library's zone data; keep a copy of our own.
        clock.abbreviation = fields.tm_zone != nullptr ? fields.tm_zone : "";
    }
    if (zone == "UTC")
        clock.abbreviation = "UTC";
    else if (zone.empty())
        clock.abbreviation = fields.tm_zone != nullptr ? fields.tm_zone : "";
    clock.offsetSeconds = fields.tm_gmtoff;
    clock.fields = fields;
    clock.fields.tm_zone = nullptr; // points at clock.abbreviation when formatting
    return true;
}

} // namespace

bool KvTimeZone::IsKnown(const std::string& zone) {
    if (zone.empty() || zone == "UTC")
        return true;
    // The zone last found, so that formatting many times does not open the file each time.
    static std::string lastFound;
    // Only successful lookups are remembered; an unknown name is checked again each time.
    if (zone == lastFound)
        return true;
    if (!IsZoneName(zone))
        return false;
    std::ifstream file(ZoneDirectory() + "/" + zone, std::ios::binary);
    char magic[4] = {};
    // A name such as "Europe" passes the spelling check but is a directory, so the read fails and
    // it is refused.
    if (!file.read(magic, 4) || std::string(magic, 4) != "TZif")
        return false;
    lastFound = zone;
    return true;
}

bool KvTimeZone::ToWallClock(LONGLONG fileTime, const std::string& zone, WallClock& clock) {
    if (fileTime < 0 || !IsKnown(zone))
        return false;
    // For example, 116,444,736,005,000,000 gives 11,644,473,600 whole seconds and 5,000,000 ticks:
    // Unix second 0 plus half a second. Times before 1970 give negative seconds, while the ticks
    // stay non-negative because negative file times are refused above.
    const LONGLONG whole = fileTime / KvTimeCalc::TicksPerSecond;
    // Filled separately so that a failed conversion leaves the caller's clock untouched.
    WallClock result;
    result.ticks = static_cast<int>(fileTime % KvTimeCalc::TicksPerSecond);
    if (!Convert(static_cast<time_t>(whole - KvTimeCalc::UnixEpochSeconds), zone, result))
        return false;
    clock = std::move(result);
    return true;
}

bool KvTimeZone::OffsetSeconds(LONGLONG fileTime, const std::string& zone, long& offset) {
    WallClock clock;
    if (!ToWallClock(fileTime, zone, clock))
        return false;
    offset = clock.offsetSeconds;
    return true;
}

KvTimeZone::ScopedProcessZone::ScopedProcessZone(const std::string& zone) {
    if (zone.empty())
        return;
    // The old value is copied because setenv may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("TZ"))
        m_old = old;
    // "UTC" is in the database too; the colon makes the C library read the database's file.
    setenv("TZ", (":" + zone).c_str(), 1);
    // localtime_r is not required to notice a changed TZ by itself, so tzset is called after each
    // change.
    tzset();
    m_changed = true;
}

KvTimeZone::ScopedProcessZone::~ScopedProcessZone() {
    if (!m_changed)
        return;
    // An unset TZ is removed again rather than set to empty, since an empty TZ does not mean the
    // system's zone. Nested scopes must end in reverse order for the first value to return.
    if (m_old)
        setenv("TZ", m_old->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
