// Converts wall-clock times of the process's time zone (TZ) to UTC file times.
//
// Wall-clock times that the zone skips (spring forward) are taken with the offset before the
// change, so they land just after it. Wall-clock times that occur twice (the hour repeated when
// clocks go back) are read in order: the first occurrence (the earlier instant, still summer
// time) unless that would lie before the previous time converted, then the second. The zone's
// offsets are looked up once per quarter hour of wall-clock time and cached; each converter
// keeps its own cache, so converters on different threads never share state.
#pragma once

#include "plotvia/OleTypes.h"

class KvLocalZone {
public:
    // UTC ticks of wall-clock ticks. previous is the UTC time of the sample before (it decides
    // which occurrence a repeated time is); pass LLONG_MIN when there is none.
    LONGLONG ToUtc(LONGLONG wallTicks, LONGLONG previous);
    // True when the wall-clock time occurs twice, so ToUtc depends on previous.
    bool IsRepeated(LONGLONG wallTicks);

private:
    struct Candidates {
        LONGLONG early = 0; // UTC seconds of the first occurrence (or the only one)
        LONGLONG late = 0;  // UTC seconds of the second occurrence; == early when there is one
    };
    static Candidates Resolve(LONGLONG wallSeconds);
    static LONGLONG OffsetAt(LONGLONG utcSeconds);
    // The candidates of wallSeconds from the cache of its quarter hour: every time in it has
    // the same offsets when both ends of it have them (changes are months apart). Otherwise,
    // near the edge of a change, each time is resolved on its own.
    Candidates Lookup(LONGLONG wallSeconds);

    LONGLONG m_slot = 0;
    LONGLONG m_earlyOffset = 0; // wall minus UTC of the first occurrence
    LONGLONG m_lateOffset = 0;  // and of the second
    bool m_uniform = false;     // every time in the slot has these offsets
    bool m_valid = false;
};
