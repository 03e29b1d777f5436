// Outages of a tag's source: where two of its samples lie further apart than its data can span,
// the trend's line breaks there, as it does at a sample without a value, instead of drawing a
// plateau or a ramp across the time nothing was recorded. The break is a sample without a value
// placed one typical interval after the last sample before the outage; a stepped line first
// holds that sample's value until then.
//
// The rule: Automatic takes an outage where the spacing exceeds five typical intervals (the
// median spacing of the tag's samples); a duration takes one where it exceeds that; None takes
// none.
#pragma once

#include "kvsamples/KvSampleTypes.h"

class TrendGaps {
public:
    static constexpr LONGLONG kAutomatic = -1; // rules as ChartOptions::gaps holds them
    static constexpr LONGLONG kNone = 0;
    static constexpr int kTypicalIntervals = 5;

    // The median spacing of consecutive samples (taken over at most 65 536 of them, spread
    // through the data); 0 with fewer than two samples.
    static LONGLONG TypicalInterval(const KvSampleRecords& records);
    // The spacing beyond which the rule sees an outage; 0 for none.
    static LONGLONG Threshold(const KvSampleRecords& records, LONGLONG rule);

    // The records Break adds carry this in reserved3 (which the chart never reads), so that what
    // describes a trend's samples can leave them out.
    static constexpr LONG kAddedMark = 0x50415347; // "GSAP"
    static bool IsAdded(const tagSampleStruct& record) { return record.reserved3 == kAddedMark; }

private:
    // The records of a break after sample: its value held until then on a stepped line, and a
    // sample without a value, hold after it.
    static void PutBreak(KvSampleRecords& out, const tagSampleStruct& sample, LONGLONG hold,
                         bool stepped);

public:
    struct Result {
        std::size_t gaps = 0;  // outages that broke the line
        std::size_t added = 0; // records added for them (one, or two on a stepped line)
    };
    // Breaks the tag's line at every outage between two samples with values.
    static Result Break(KvTagSamples& tag, LONGLONG rule, bool stepped);
    // The same with the typical interval of all the tag's samples, for records that are a part
    // of them (a range shown): a part of a sample or two has no typical interval of its own but
    // the outage it lies at.
    static Result Break(KvTagSamples& tag, LONGLONG rule, bool stepped, LONGLONG typical);
    // The outages Break would break the line at, without changing the records.
    static std::size_t Outages(const KvSampleRecords& records, LONGLONG rule);
    // For samples that come after a tag's last one (live data): breaks the line at an outage
    // between last (the last sample held, or null) and the first of added, or among added, as
    // Break would; threshold and typical as Threshold and TypicalInterval give them for the
    // samples held.
    static Result BreakAppended(const tagSampleStruct* last, KvSampleRecords& added,
                                LONGLONG threshold, LONGLONG typical, bool stepped);
};
