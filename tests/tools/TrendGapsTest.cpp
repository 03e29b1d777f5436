// Where the look breaks a trend's line for an outage of its data, and what it adds for the break.
#include "look/TrendGaps.h"

#include <gtest/gtest.h>

namespace {

// Builds synthetic one-minute sample series with chosen holes, runs TrendGaps::Break on them and
// checks which spacings count as outages and which records are inserted. Break edits the series in
// place, so the checks compare the record list before and after the call, and IsAdded tells
// inserted records from original ones. The last test checks the median spacing and the automatic
// threshold derived from it.
constexpr LONGLONG kMinute = 60 * KV_TICKS_PER_SECOND;

// Samples every minute from minute 0 to last, leaving out those in holes; values are minutes.
KvTagSamples Minutes(int last, std::vector<std::pair<int, int>> holes, int badAt = -1) {
    KvTagSamples tag;
    for (int m = 0; m <= last; ++m) {
        bool inHole = false;
        // Holes are half-open: {120, 300} drops minutes 120 to 299, so the neighbours left are 119
        // and 300, 181 minutes apart.
        for (const auto& [from, to] : holes)
            inHole |= m >= from && m < to;
        if (inHole)
            continue;
        tagSampleStruct r{};
        r.time = m * kMinute;
        // The default badAt of -1 matches no minute, so every sample is then good.
        r.value.vt = m == badAt ? VT_EMPTY : VT_R8;
        r.value.dblVal = m;
        r.quality = m == badAt ? KV_QUALITY_BAD : KV_QUALITY_GOOD;
        r.isValid = m == badAt ? VARIANT_FALSE : VARIANT_TRUE;
        tag.records.push_back(r);
    }
    return tag;
}

TEST(TrendGaps, AnOutageBreaksTheLineOnceAfterOneTypicalInterval) {
    struct Case {
        const char* what;
        KvTagSamples tag;
        LONGLONG rule;
        // A spacing must exceed the limit, not just reach it: {120, 124} leaves 119 to 124,
        // exactly five minutes and no gap, while {120, 125} leaves six and breaks.
        std::size_t gaps;
    } cases[] = {
        {"a 3-hour outage, automatic", Minutes(600, {{120, 300}}), TrendGaps::kAutomatic, 1},
        {"two outages", Minutes(600, {{120, 300}, {400, 410}}), TrendGaps::kAutomatic, 2},
        {"five intervals are no outage", Minutes(600, {{120, 124}}), TrendGaps::kAutomatic, 0},
        {"shorter than the rule's duration", Minutes(600, {{120, 300}}), 4 * 60 * kMinute, 0},
        {"longer than the rule's duration", Minutes(600, {{120, 125}}), 5 * kMinute, 1},
        {"never", Minutes(600, {{120, 300}}), TrendGaps::kNone, 0},
        {"a bad sample before it breaks the line already", Minutes(600, {{120, 300}}, 119),
         TrendGaps::kAutomatic, 0},
        {"one sample", Minutes(0, {}), TrendGaps::kAutomatic, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool stepped : {false, true}) {
            // Each pass needs a fresh copy, since Break inserts into the series it is given.
            KvTagSamples tag = c.tag;
            const std::size_t before = tag.records.size();
            const TrendGaps::Result result = TrendGaps::Break(tag, c.rule, stepped);
            EXPECT_EQ(result.gaps, c.gaps);
            // A stepped line gets two records per gap, the held value and the empty one; otherwise
            // only the empty one is added.
            EXPECT_EQ(result.added, c.gaps * (stepped ? 2 : 1));
            ASSERT_EQ(tag.records.size(), before + result.added);
            std::size_t added = 0;
            for (std::size_t i = 0; i < tag.records.size(); ++i) {
                const tagSampleStruct& r = tag.records[i];
                if (i > 0) {
                    // Equal times are allowed because the two records of a stepped break share one
                    // instant.
                    EXPECT_GE(r.time, tag.records[i - 1].time);
                }
                added += TrendGaps::IsAdded(r) ? 1 : 0;
            }
            EXPECT_EQ(added, result.added);
        }
    }
    // The break of the 3-hour outage: one minute after the last sample before it; a stepped
    // line first holds that sample's value until then.
    KvTagSamples tag = Minutes(600, {{120, 300}});
    ASSERT_EQ(TrendGaps::Break(tag, TrendGaps::kAutomatic, true).gaps, 1u);
    // Minutes 0 to 119 fill indexes 0 to 119, so the inserted pair lands at 120 and 121 and minute
    // 300 moves to 122.
    const tagSampleStruct& held = tag.records[120];
    const tagSampleStruct& none = tag.records[121];
    EXPECT_EQ(held.time, 120 * kMinute);
    EXPECT_TRUE(held.isValid);
    EXPECT_EQ(held.value.dblVal, 119.0);
    EXPECT_EQ(none.time, 120 * kMinute);
    EXPECT_FALSE(none.isValid);
    EXPECT_EQ(none.value.vt, VT_EMPTY);
    EXPECT_EQ(tag.records[122].time, 300 * kMinute);
}

TEST(TrendGaps, TheTypicalIntervalIsTheMedianSpacing) {
    // Samples 0 to 9 and 40 to 100 give 69 spacings of one minute and one of 31; the median
    // ignores the long one, which a mean would not.
    KvTagSamples tag = Minutes(100, {{10, 40}});
    EXPECT_EQ(TrendGaps::TypicalInterval(tag.records), kMinute);
    EXPECT_EQ(TrendGaps::Threshold(tag.records, TrendGaps::kAutomatic), 5 * kMinute);
    // A single sample has no spacing to measure, so the interval is 0.
    EXPECT_EQ(TrendGaps::TypicalInterval(Minutes(0, {}).records), 0);
}

} // namespace
