// Outages in a table's data break the line as the chart look breaks a file's (TrendGaps): where
// two consecutive samples with values lie further apart than the threshold, a sample without a
// value follows the first of them one hold later, on a stepped line preceded by its value held
// until then. The threshold and the hold come from the tag's typical interval (the median of
// spacings taken at evenly spread positions of the samples shown), as the look takes them.
#pragma once

#include "kvsamples/KvSampleTypes.h"

#include <cstddef>
#include <vector>

class KvGapBreaker {
public:
    static constexpr LONGLONG kAutomatic = -1; // the look's rules: automatic, none, a duration
    static constexpr LONGLONG kNone = 0;
    static constexpr int kTypicalIntervals = 5;
    static constexpr std::size_t kMostSpacings = 65536;

    struct Rule {
        LONGLONG threshold = 0; // 0: no outages
        LONGLONG hold = 0;
        bool stepped = false;
        bool Active() const { return threshold > 0; }
    };

    // Which spacings the typical interval is taken from, for count samples: those after the
    // samples at 0, Stride, 2 Stride, ...
    static std::size_t Stride(std::size_t count);
    // The rule for a rule of the look's options, from the sampled spacings (in any order).
    static Rule Make(LONGLONG rule, std::vector<LONGLONG> spacings, bool stepped);
    // The samples that go between before and after (read in that order): none, the one
    // without a value, or the held value and it. Returns how many were written to out.
    static int Between(const Rule& rule, const tagSampleStruct& before,
                       const tagSampleStruct& after, tagSampleStruct out[2]);
    // Records with the breaks inserted, for samples read in time order.
    static void Insert(const Rule& rule, KvSampleRecords& records);
};
