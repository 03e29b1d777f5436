// The sample record a sample source hands out, and the file-time helpers around it.
#pragma once

#include "kvsamples/KvBulkAllocator.h"
#include "platform/ole/OleTypes.h"

#include <cfloat>
#include <cstddef>
#include <string>
#include <vector>

// One sample: time stamp, value and quality. 40 bytes, laid out as sample sources and their
// readers expect it.
struct tagSampleStruct {
    LONGLONG time;        // file time: 100-nanosecond ticks since 1 January 1601 (UTC)
    VARIANT value;        // the value; empty or null when there is none
    LONG reserved1;       // not used
    LONG quality;         // -1 for good quality
    VARIANT_BOOL isValid; // non-zero when value holds a usable number
    SHORT reserved2;      // not used
    LONG reserved3;       // not used
};
static_assert(sizeof(VARIANT) == 16, "the sample record holds a 16-byte variant");
static_assert(sizeof(tagSampleStruct) == 40);
static_assert(offsetof(tagSampleStruct, time) == 0);
static_assert(offsetof(tagSampleStruct, value) == 8);
static_assert(offsetof(tagSampleStruct, quality) == 28);
static_assert(offsetof(tagSampleStruct, isValid) == 32);

// Quality of a good sample.
constexpr LONG KV_QUALITY_GOOD = -1;
// Quality given to a sample without a usable value when its source names none.
constexpr LONG KV_QUALITY_BAD = 0;

// The file-time record of two 32-bit halves (low half first) and the 64-bit tick count.
inline LONGLONG FileTimeToTicks(const FILETIME& ft) {
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) |
                                 ft.dwLowDateTime);
}
inline FILETIME TicksToFileTime(LONGLONG ticks) {
    const auto u = static_cast<ULONGLONG>(ticks);
    return FILETIME{static_cast<DWORD>(u & 0xFFFFFFFFu), static_cast<DWORD>(u >> 32)};
}

// Ticks per second and per day, and the days from the file-time origin to the date origin.
constexpr LONGLONG KV_TICKS_PER_SECOND = 10000000;
constexpr LONGLONG KV_TICKS_PER_DAY = 86400 * KV_TICKS_PER_SECOND;
constexpr LONGLONG KV_DAYS_1601_TO_1899 = 109205; // 1 January 1601 to 30 December 1899

// A sample as plain data, for code that reads samples without the automation interfaces.
struct KvSample {
    LONGLONG time = 0;  // file time
    double value = 0.0; // meaningful when valid
    LONG quality = KV_QUALITY_GOOD;
    bool valid = false;
};

// Sample records in one block of memory, as a source shares them with its readers.
using KvSampleRecords = std::vector<tagSampleStruct, KvBulkAllocator<tagSampleStruct>>;

// The samples of one tag as read from a file: records ordered by time, ready to be shared
// without a copy. A record's value is a number (VT_R8) or empty; isValid says whether the chart
// may use it (a number of good quality).
struct KvTagSamples {
    std::string name;
    std::string unit; // empty when the file names none
    KvSampleRecords records;
    // Smallest and largest value of the valid records; DBL_MAX and -DBL_MAX without one.
    double minValue = DBL_MAX;
    double maxValue = -DBL_MAX;
};
