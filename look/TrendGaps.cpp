/*
 * Finds pauses between neighbouring samples that have values and inserts records there that
 * interrupt the line. A rule becomes a threshold, given directly or as a multiple of the median
 * spacing, and a threshold of 0 leaves the records alone. Break scans first and rebuilds the list
 * when an outage turns up; BreakAppended copies in one pass, carrying the previous sample along.
 * Both place their records through PutBreak.
 */
#include "look/TrendGaps.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t kMostSpacings = 65536;

} // namespace

LONGLONG TrendGaps::TypicalInterval(const KvSampleRecords& records) {
    if (records.size() < 2)
        return 0;
    const std::size_t n = records.size() - 1;
    // Keeps the count within kMostSpacings: 200,000 spacings give a stride of 4 and 50,000 taken,
    // each still between direct neighbours.
    const std::size_t stride = n / kMostSpacings + 1;
    std::vector<LONGLONG> spacings;
    spacings.reserve(n / stride + 1);
    for (std::size_t i = 0; i < n; i += stride)
        spacings.push_back(records[i + 1].time - records[i].time);
    // The upper middle one for an even count. Spacings of 10, 10 and 500 give 10, so a lone outage
    // does not stretch the result.
    const auto middle = spacings.begin() + static_cast<std::ptrdiff_t>(spacings.size() / 2);
    std::nth_element(spacings.begin(), middle, spacings.end());
    return *middle;
}

LONGLONG TrendGaps::Threshold(const KvSampleRecords& records, LONGLONG rule) {
    // kAutomatic is negative itself, so it is told apart before the clamp turns other negative
    // rules into 0.
    if (rule != kAutomatic)
        return std::max<LONGLONG>(rule, 0);
    const LONGLONG typical = TypicalInterval(records);
    return typical > 0 ? typical * kTypicalIntervals : 0;
}

void TrendGaps::PutBreak(KvSampleRecords& out, const tagSampleStruct& sample, LONGLONG hold,
                         bool stepped) {
    tagSampleStruct held = sample;
    held.time += hold;
    held.reserved3 = kAddedMark;
    const VARTYPE vt = held.value.vt; // copied by value: a number only
    // Both records share one time, so the held value has to go in first: the step runs up to that
    // time and the missing value ends it there. Values of other types get the empty record alone.
    if (stepped && (vt == VT_R8 || vt == VT_R4 || vt == VT_I4 || vt == VT_I2))
        out.push_back(held);
    tagSampleStruct none{};
    none.time = held.time;
    none.value.vt = VT_EMPTY;
    none.quality = KV_QUALITY_BAD;
    none.isValid = VARIANT_FALSE;
    none.reserved3 = kAddedMark;
    out.push_back(none);
}

TrendGaps::Result TrendGaps::BreakAppended(const tagSampleStruct* last, KvSampleRecords& added,
                                           LONGLONG threshold, LONGLONG typical, bool stepped) {
    Result result;
    if (threshold <= 0 || added.empty())
        return result;
    // Never more than threshold, which the spacing exceeds, so the break lands before the next
    // sample: with threshold 6 and typical 10 it comes 4 after the last one, the next sample at
    // least 7 after.
    const LONGLONG hold = std::min(typical > 0 ? typical : threshold, threshold / 2 + 1);
    KvSampleRecords broken;
    broken.reserve(added.size() + 2);
    for (const tagSampleStruct& record : added) {
        if (last != nullptr && last->isValid && record.isValid &&
            record.time - last->time > threshold) {
            PutBreak(broken, *last, hold, stepped);
            ++result.gaps;
        }
        broken.push_back(record);
        // Samples without a value move last on too, so no outage is measured across one. last now
        // points into added, which must stay unchanged until the loop ends.
        last = &record;
    }
    result.added = broken.size() - added.size();
    if (result.added > 0)
        added = std::move(broken);
    return result;
}

namespace {

// The samples with a value followed by one more than threshold later.
template <class Visit>
void EachOutage(const KvSampleRecords& records, LONGLONG threshold, Visit visit) {
    for (std::size_t i = 0; i + 1 < records.size(); ++i)
        if (records[i].isValid && records[i + 1].isValid &&
            records[i + 1].time - records[i].time > threshold)
            visit(i);
}

} // namespace

std::size_t TrendGaps::Outages(const KvSampleRecords& records, LONGLONG rule) {
    const LONGLONG threshold = Threshold(records, rule);
    std::size_t n = 0;
    if (threshold > 0)
        EachOutage(records, threshold, [&](std::size_t) { ++n; });
    return n;
}

TrendGaps::Result TrendGaps::Break(KvTagSamples& tag, LONGLONG rule, bool stepped) {
    return Break(tag, rule, stepped, TypicalInterval(tag.records));
}

TrendGaps::Result TrendGaps::Break(KvTagSamples& tag, LONGLONG rule, bool stepped,
                                   LONGLONG typical) {
    Result result;
    KvSampleRecords& records = tag.records;
    // Threshold would take the median of these records, which may be only a part; the typical
    // passed in counts instead.
    const LONGLONG threshold = rule != kAutomatic ? std::max<LONGLONG>(rule, 0)
                               : typical > 0      ? typical * kTypicalIntervals
                                                  : 0;
    if (threshold <= 0)
        return result;
    // The break comes one typical interval after the sample, or halfway when the rule's duration
    // is shorter than that.
    const LONGLONG hold = std::min(typical > 0 ? typical : threshold, threshold / 2 + 1);
    std::vector<std::size_t> before; // samples followed by an outage
    EachOutage(records, threshold, [&](std::size_t i) { before.push_back(i); });
    if (before.empty())
        return result;
    KvSampleRecords broken(KvBulkAllocator<tagSampleStruct>(false));
    broken.reserve(records.size() + before.size() * (stepped ? 2 : 1));
    std::size_t next = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        broken.push_back(records[i]);
        // before is ascending, so one cursor is enough; testing for its end first keeps
        // before[next] in range.
        if (next == before.size() || before[next] != i)
            continue;
        ++next;
        PutBreak(broken, records[i], hold, stepped);
    }
    result.gaps = before.size();
    // Taken before the move, while records still has its old size.
    result.added = broken.size() - records.size();
    records = std::move(broken);
    return result;
}
