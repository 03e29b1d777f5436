#include "kvsamples/KvLocalZone.h"

#include "kvsamples/KvSampleTypes.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr LONGLONG kUnixEpochTicks = 116444736000000000LL; // 1 January 1970 as a file time
constexpr LONGLONG kSlotSeconds = 900;
constexpr LONGLONG kHalfDay = 43200;

LONGLONG FloorDiv(LONGLONG a, LONGLONG b) {
    return a / b - (a % b != 0 && a < 0);
}

} // namespace

LONGLONG KvLocalZone::OffsetAt(LONGLONG utcSeconds) {
    const auto t = static_cast<std::time_t>(utcSeconds);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr)
        return 0;
    return tm.tm_gmtoff;
}

// The offsets half a day before and after are the ones on either side of a change near this
// time; each gives a candidate instant, which counts when the zone really has that offset then.
KvLocalZone::Candidates KvLocalZone::Resolve(LONGLONG wallSeconds) {
    const LONGLONG before = OffsetAt(wallSeconds - kHalfDay);
    const LONGLONG after = OffsetAt(wallSeconds + kHalfDay);
    const LONGLONG first = wallSeconds - before;
    if (before == after)
        return {first, first};
    const LONGLONG second = wallSeconds - after;
    const bool firstHolds = OffsetAt(first) == before;
    const bool secondHolds = OffsetAt(second) == after;
    if (firstHolds && secondHolds)
        return {std::min(first, second), std::max(first, second)};
    if (secondHolds)
        return {second, second};
    return {first, first}; // the one that holds, or a skipped time read with the earlier offset
}

KvLocalZone::Candidates KvLocalZone::Lookup(LONGLONG wallSeconds) {
    const LONGLONG slot = FloorDiv(wallSeconds, kSlotSeconds);
    if (!m_valid || slot != m_slot) {
        const LONGLONG start = slot * kSlotSeconds;
        const LONGLONG end = start + kSlotSeconds - 1;
        const Candidates a = Resolve(start);
        const Candidates b = Resolve(end);
        m_slot = slot;
        m_valid = true;
        m_earlyOffset = start - a.early;
        m_lateOffset = start - a.late;
        m_uniform = end - b.early == m_earlyOffset && end - b.late == m_lateOffset;
    }
    if (!m_uniform)
        return Resolve(wallSeconds);
    return {wallSeconds - m_earlyOffset, wallSeconds - m_lateOffset};
}

LONGLONG KvLocalZone::ToUtc(LONGLONG wallTicks, LONGLONG previous) {
    const LONGLONG seconds = FloorDiv(wallTicks - kUnixEpochTicks, KV_TICKS_PER_SECOND);
    const Candidates c = Lookup(seconds);
    const LONGLONG early = wallTicks - (seconds - c.early) * KV_TICKS_PER_SECOND;
    if (c.early == c.late || early >= previous)
        return early;
    return wallTicks - (seconds - c.late) * KV_TICKS_PER_SECOND;
}

bool KvLocalZone::IsRepeated(LONGLONG wallTicks) {
    const Candidates c = Lookup(FloorDiv(wallTicks - kUnixEpochTicks, KV_TICKS_PER_SECOND));
    return c.early != c.late;
}
