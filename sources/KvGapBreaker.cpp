/*
 * Decides when two samples lie too far apart and puts a record without a value between them. Make
 * condenses sampled spacings into a Rule, Between applies it to one pair, and Insert runs Between
 * over a whole vector. The Rule carries all that passes between these steps.
 */
#include "sources/KvGapBreaker.h"

#include <algorithm>

std::size_t KvGapBreaker::Stride(std::size_t count) {
    // 65536 samples give 65535 / 65536 + 1 = 1, so each spacing counts; 65537 give 2, every other
    // one.
    return count < 2 ? 1 : (count - 1) / kMostSpacings + 1;
}

KvGapBreaker::Rule KvGapBreaker::Make(LONGLONG rule, std::vector<LONGLONG> spacings, bool stepped) {
    Rule r;
    r.stepped = stepped;
    LONGLONG typical = 0;
    if (!spacings.empty()) {
        const auto middle = spacings.begin() + static_cast<std::ptrdiff_t>(spacings.size() / 2);
        std::nth_element(spacings.begin(), middle, spacings.end());
        typical = *middle;
    }
    r.threshold = rule == kAutomatic ? (typical > 0 ? typical * kTypicalIntervals : 0)
                                     : std::max<LONGLONG>(rule, 0);
    // The hold is at least 1 and at most the threshold, so a break falls strictly inside the gap:
    // a typical 10 with a set threshold of 12 gives min(10, 7) = 7.
    if (r.threshold > 0)
        r.hold = std::min(typical > 0 ? typical : r.threshold, r.threshold / 2 + 1);
    return r;
}

int KvGapBreaker::Between(const Rule& rule, const tagSampleStruct& before,
                          const tagSampleStruct& after, tagSampleStruct out[2]) {
    if (!rule.Active() || !before.isValid || !after.isValid ||
        after.time - before.time <= rule.threshold)
        return 0;
    int n = 0;
    tagSampleStruct held = before;
    held.time += rule.hold;
    const VARTYPE vt = held.value.vt;
    if (rule.stepped && (vt == VT_R8 || vt == VT_R4 || vt == VT_I4 || vt == VT_I2))
        out[n++] = held;
    tagSampleStruct none{};
    none.time = held.time;
    none.value.vt = VT_EMPTY;
    none.quality = KV_QUALITY_BAD;
    none.isValid = VARIANT_FALSE;
    out[n++] = none;
    return n;
}

void KvGapBreaker::Insert(const Rule& rule, KvSampleRecords& records) {
    if (!rule.Active() || records.size() < 2)
        return;
    KvSampleRecords broken;
    broken.reserve(records.size());
    tagSampleStruct between[2];
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0) {
            // Pairs come from the untouched records, so an inserted break is never measured
            // itself.
            const int n = Between(rule, records[i - 1], records[i], between);
            broken.insert(broken.end(), between, between + n);
        }
        broken.push_back(records[i]);
    }
    records.swap(broken);
}
