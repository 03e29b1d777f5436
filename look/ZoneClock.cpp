/*
 * Converts between UTC file times and a zone's wall clock with the date library. File times count
 * 100-ns ticks from 1601 and the library counts from 1970, so values are shifted by kEpochTicks on
 * the way in and out. The constructor resolves the zone once into a pointer that the const methods
 * share; when it is null they work as UTC with offset 0.
 */
#include "look/ZoneClock.h"

#include <date/tz.h>

#include <chrono>
#include <cstdlib>

namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
// 1 January 1601 to 1 January 1970.
constexpr LONGLONG kEpochTicks = 11'644'473'600LL * 10'000'000LL;

const date::time_zone* Find(const std::string& name) {
    try {
        return date::locate_zone(name);
    } catch (const std::exception&) {
        return nullptr;
    }
}

const date::time_zone* Resolve(const std::string& zone) {
    // A zone asked for by name has no fallback: an unknown name, or one shaped like a path, gives
    // null, which Known() reports. TZ and the system zone fall back to UTC instead.
    if (!zone.empty())
        return zone.find("..") == std::string::npos && zone.front() != '/' ? Find(zone) : nullptr;
    if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
        std::string name = *tz == ':' ? tz + 1 : tz;
        if (const date::time_zone* found = name.empty() ? nullptr : Find(name))
            return found;
        return Find("UTC");
    }
    try {
        return date::current_zone();
    } catch (const std::exception&) {
        return Find("UTC");
    }
}

date::sys_time<Ticks> Sys(LONGLONG fileTime) {
    return date::sys_time<Ticks>(Ticks(fileTime - kEpochTicks));
}

LONGLONG FileTime(date::sys_time<Ticks> t) {
    return t.time_since_epoch().count() + kEpochTicks;
}

} // namespace

ZoneClock::ZoneClock(const std::string& zone) : m_zone(Resolve(zone)) {}

std::string ZoneClock::Name() const {
    return m_zone != nullptr ? std::string(m_zone->name()) : "UTC";
}

ZoneClock::Local ZoneClock::ToLocal(LONGLONG fileTime) const {
    Local local;
    LONGLONG offset = 0;
    if (m_zone != nullptr) {
        const date::sys_info info = m_zone->get_info(Sys(fileTime));
        offset = std::chrono::duration_cast<Ticks>(info.offset).count();
        local.abbreviation = info.abbrev;
    } else {
        local.abbreviation = "UTC";
    }
    local.offset = offset;
    local.wall = fileTime + offset;
    const auto wall = date::local_time<Ticks>(Ticks(local.wall - kEpochTicks));
    // Floor, not truncation, keeps the time of day non-negative before 1970: the tick just before
    // it belongs to 31 December 1969.
    const auto days = date::floor<date::days>(wall);
    const date::year_month_day ymd(days);
    local.year = static_cast<int>(ymd.year());
    local.month = static_cast<unsigned>(ymd.month());
    local.day = static_cast<unsigned>(ymd.day());
    local.weekday = date::weekday(days).c_encoding();
    local.timeOfDay = (wall - days).count();
    if (m_zone != nullptr)
        local.repeated = m_zone->get_info(wall).result == date::local_info::ambiguous;
    return local;
}

std::vector<LONGLONG> ZoneClock::Instants(LONGLONG wall, bool firstAfterGap) const {
    if (m_zone == nullptr)
        return {wall};
    const auto local = date::local_time<Ticks>(Ticks(wall - kEpochTicks));
    const date::local_info info = m_zone->get_info(local);
    const auto at = [&](const date::sys_info& i) {
        return wall - std::chrono::duration_cast<Ticks>(i.offset).count();
    };
    switch (info.result) {
    case date::local_info::unique:
        return {at(info.first)};
    case date::local_info::ambiguous:
        // The first offset is the one before the change, so the order ascends: 02:30 in Berlin's
        // autumn hour is 00:30 UTC at +2 h, then 01:30 UTC at +1 h.
        return {at(info.first), at(info.second)};
    default:
        // Any time in the gap gives the same instant: 02:30 in Berlin's spring gap becomes 01:00
        // UTC, when the clock shows 03:00.
        if (firstAfterGap)
            return {FileTime(date::sys_time<Ticks>(info.second.begin))};
        return {};
    }
}
