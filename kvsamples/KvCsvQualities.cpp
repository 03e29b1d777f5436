/*
 * Turns quality cells into record qualities in two passes, because what a number means depends on
 * the convention chosen for the whole file. Parsing stores a raw value with its kind and feeds the
 * detector; settling then classifies the numbers and rebuilds each affected tag's range.
 */
#include "kvsamples/KvCsvQualities.h"

#include <algorithm>

bool KvCsvQualities::ParseCell(std::string_view text, LONG& raw, Kind& kind,
                               KvQuality::Detector& detector) {
    KvQuality::Severity severity{};
    if (KvQuality::FromWord(text, severity)) {
        // A word's severity is already known, so it is stored as a fixed value that Settle maps
        // back without Classify.
        raw = severity == KvQuality::Severity::Good        ? KV_QUALITY_GOOD
              : severity == KvQuality::Severity::Uncertain ? KvQuality::kUncertainWord
                                                           : KvQuality::kBadWord;
        kind = kWord;
        detector.AddWord();
        return true;
    }
    if (!KvQuality::ParseNumber(text, raw))
        return false;
    kind = kNumber;
    detector.Add(raw);
    return true;
}

void KvCsvQualities::Settle(std::vector<KvTagSamples>& tags, const std::vector<char>& withQuality,
                            KvQuality::Convention convention, bool uncertainAsBad) {
    for (std::size_t t = 0; t < tags.size() && t < withQuality.size(); ++t) {
        if (!withQuality[t])
            continue;
        KvTagSamples& tag = tags[t];
        // Rebuilt from records still valid after marking; with none, minValue stays above
        // maxValue.
        tag.minValue = DBL_MAX;
        tag.maxValue = -DBL_MAX;
        for (tagSampleStruct& r : tag.records) {
            const bool hasValue = r.isValid != 0;
            const LONG kind = r.reserved1;
            // Settle works once per parse: a second call would find kNone and mark nothing.
            r.reserved1 = 0;
            // An empty cell matches neither branch, keeping the parser's quality and validity.
            if (kind == kNumber) {
                KvQuality::Mark(r, r.quality, KvQuality::Classify(r.quality, convention), hasValue,
                                uncertainAsBad);
            } else if (kind == kWord) {
                const KvQuality::Severity severity =
                    r.quality == KV_QUALITY_GOOD             ? KvQuality::Severity::Good
                    : r.quality == KvQuality::kUncertainWord ? KvQuality::Severity::Uncertain
                                                             : KvQuality::Severity::Bad;
                KvQuality::Mark(r, r.quality, severity, hasValue, uncertainAsBad);
            }
            if (r.isValid) {
                tag.minValue = std::min(tag.minValue, r.value.dblVal);
                tag.maxValue = std::max(tag.maxValue, r.value.dblVal);
            }
        }
    }
}
