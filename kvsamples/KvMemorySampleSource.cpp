/*
 * Keeps the samples of one source as records in time order inside a reference-counted block, and
 * serves them through COM interfaces and a dispatch table for scripts. Samples either extend the
 * block in place (Append, AppendRecords) or arrive in a new block that Replace puts in its stead;
 * readers may hold a block through ShareSamples, so records they can see are changed only after
 * Writable. Lookups by time are binary searches and depend on the order that the filling methods
 * establish. m_minValue and m_maxValue are brought up to date with the records before an event
 * tells the listeners. The nested interface classes check arguments, call the source through
 * Outer() and turn results into HRESULTs.
 */
#include "kvsamples/KvMemorySampleSource.h"

#include "kvsamples/KvCsvParallel.h"
#include "kvsamples/KvCsvReader.h"
#include "platform/ole/AfxOle.h"
#include "platform/ole/COleObjectFactory.h"
#include "platform/ole/DispTable.h"
#include "platform/sys/Locale.h"
#include "platform/sys/WideText.h"
#include "plotvia/OleAuto.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

namespace {

// Clients may store dispatch ids, so a member has to keep its number and a new one needs a number
// not used yet. The two halves of a property share an id, as with 2 for Decimals. A Quality left
// out arrives as -1 and is stored like that.
const CDispInterface kvMemorySampleSourceTable(
    IID_IKvMemorySampleSource, u"IKvMemorySampleSource",
    {
        DispGet(1, u"Count", &IKvMemorySampleSource::get_Count),
        DispGet(2, u"Decimals", &IKvMemorySampleSource::get_Decimals),
        DispPut(2, u"Decimals", &IKvMemorySampleSource::put_Decimals),
        DispGet(3, u"Unit", &IKvMemorySampleSource::get_Unit),
        DispPut(3, u"Unit", &IKvMemorySampleSource::put_Unit),
        DispMethod(4, u"Add", &IKvMemorySampleSource::Add,
                   {DispArg(u"Time").Type(VT_DATE), u"Value", DispOptional(u"Quality", -1)}),
        DispMethod(5, u"AddFileTime", &IKvMemorySampleSource::AddFileTime,
                   {u"FileTime", u"Value", DispOptional(u"Quality", -1)})
            .Hidden(),
        DispMethod(6, u"Clear", &IKvMemorySampleSource::Clear),
        DispMethod(7, u"ValueAt", &IKvMemorySampleSource::ValueAt,
                   {DispArg(u"Time").Type(VT_DATE),
                    DispOptional(u"Interpolate", true).Type(VT_BOOL)}),
        DispMethod(8, u"PositionForTime", &IKvMemorySampleSource::PositionForTime,
                   {DispArg(u"Time").Type(VT_DATE)}),
        DispGet(9, u"MinValue", &IKvMemorySampleSource::get_MinValue),
        DispGet(10, u"MaxValue", &IKvMemorySampleSource::get_MaxValue),
        DispMethod(11, u"FormatValue", &IKvMemorySampleSource::FormatValue, {u"Value"}),
        DispMethod(12, u"LoadCsv", &IKvMemorySampleSource::LoadCsv, {u"Path", u"Tag"}),
        DispGet(13, u"LastError", &IKvMemorySampleSource::get_LastError),
        DispGet(14, u"SampleTime", &IKvMemorySampleSource::get_SampleTime, {u"Position"})
            .Type(VT_DATE),
        DispGet(15, u"SampleValue", &IKvMemorySampleSource::get_SampleValue, {u"Position"}),
        DispGet(16, u"SampleQuality", &IKvMemorySampleSource::get_SampleQuality, {u"Position"}),
    });

// Automation dates as UTC instants, rounded to the millisecond. Before 30 December 1899 the
// whole part counts days backwards and the fraction forwards into that day.
bool DateToTicks(DATE date, LONGLONG& ticks) {
    // NaN and infinities go first, as they cannot be converted to integers. The lower limit is the
    // day on which ticks begin, so the result is not negative.
    if (!std::isfinite(date) || date < -static_cast<double>(KV_DAYS_1601_TO_1899) ||
        date > 2958466.0)
        return false;
    // -1.25 splits into day -1 and fraction 0.25, which is 29 December 1899 at 06:00, not 18:00 on
    // the day before. A fraction that rounds up to 86400000 ms carries into the next day by the
    // plain addition below.
    const double whole = std::trunc(date);
    const double fraction = std::fabs(date - whole);
    const auto ms = static_cast<LONGLONG>(std::llround(fraction * 86400000.0));
    ticks = (static_cast<LONGLONG>(whole) + KV_DAYS_1601_TO_1899) * KV_TICKS_PER_DAY + ms * 10000;
    return true;
}

DATE TicksToDate(LONGLONG ticks) {
    // Rounds towards minus infinity, where plain division would round towards zero: tick -1
    // belongs to day -1, and the time within the day stays non-negative.
    const LONGLONG day =
        ticks >= 0 ? ticks / KV_TICKS_PER_DAY : (ticks - KV_TICKS_PER_DAY + 1) / KV_TICKS_PER_DAY;
    const LONGLONG within = ticks - day * KV_TICKS_PER_DAY;
    const double whole = static_cast<double>(day - KV_DAYS_1601_TO_1899);
    const double fraction = static_cast<double>(within) / static_cast<double>(KV_TICKS_PER_DAY);
    // The reverse of DateToTicks: for days before zero the fraction is subtracted, so day -1 at
    // 06:00 becomes -1.25.
    return whole >= 0 ? whole + fraction : whole - fraction;
}

bool ToNumber(const VARIANT& value, double& out) {
    VARIANT copy{};
    VariantInit(&copy);
    // Empty must be refused before the conversion, which would turn it into 0 and make a missing
    // value look like a measured one.
    if (value.vt == VT_EMPTY || value.vt == VT_NULL ||
        FAILED(VariantChangeType(&copy, &value, 0, VT_R8)))
        return false;
    out = copy.dblVal;
    // Infinities and NaN are not accepted as numbers, because they would spoil the value range and
    // interpolation. out may hold one of them when false is returned.
    return std::isfinite(out);
}

KvSample MakeSample(LONGLONG time, const VARIANT& value, LONG quality) {
    KvSample s;
    s.time = time;
    s.valid = ToNumber(value, s.value);
    // ToNumber may have left an infinity or NaN here; a sample without a value carries 0.
    if (!s.valid)
        s.value = 0.0;
    s.quality = quality;
    return s;
}

bool Earlier(const KvSample& a, const KvSample& b) {
    return a.time < b.time;
}

// The argument order is the one std::lower_bound calls with: record first, then time. It finds the
// first record at or after a time.
bool RecordBefore(const tagSampleStruct& record, LONGLONG time) {
    return record.time < time;
}

// The mirrored order that std::upper_bound needs; it finds the first record after a time, hence
// the place behind records of equal time.
bool TimeBefore(LONGLONG time, const tagSampleStruct& record) {
    return time < record.time;
}

} // namespace

// ---- construction -----------------------------------------------------------------------------
KvMemorySampleSource::KvMemorySampleSource() {
    // Counts this object among those that keep the server in use; the destructor takes the count
    // back.
    AfxOleLockApp();
    AddInterface<IKvMemorySampleSource>(&m_xMemorySource);
    // IKvMemorySampleSource is a dispatch interface itself, so a query for IDispatch gets the same
    // pointer.
    AddInterface<IDispatch>(&m_xMemorySource);
    AddInterface<IKvSampleSource>(&m_xSampleSource);
    AddInterface<IKvSampleBulkRead>(&m_xBulkRead);
    AddInterface<IKvSampleShare>(&m_xShare);
    EnableConnections();
    AddConnectionPoint(&m_xEventsPoint);
}

KvMemorySampleSource::~KvMemorySampleSource() {
    m_xEventsPoint.UnadviseAll();
    // Gives up only the source's own reference: a block that readers still hold lives on after the
    // source.
    m_block->ExternalRelease();
    AfxOleUnlockApp();
}

HRESULT KvMemorySampleSource::CreateFilled(const std::function<void(KvMemorySampleSource&)>& fill,
                                           IKvSampleSource** ppSource) {
    if (!ppSource)
        return E_POINTER;
    *ppSource = nullptr;
    // A new source starts with one reference. If filling runs out of memory that reference is
    // released, which destroys the half-filled object, and the caller's pointer stays null.
    auto* source = new (std::nothrow) KvMemorySampleSource;
    if (!source)
        return E_OUTOFMEMORY;
    try {
        fill(*source);
    } catch (const std::bad_alloc&) {
        source->ExternalRelease();
        return E_OUTOFMEMORY;
    }
    *ppSource = source->SampleSource(); // the creator's reference passes to the caller
    return S_OK;
}

HRESULT KvMemorySampleSource::Create(std::vector<KvSample> samples, IKvSampleSource** ppSource) {
    return CreateFilled([&](KvMemorySampleSource& s) { s.Assign(std::move(samples)); }, ppSource);
}

HRESULT KvMemorySampleSource::CreateForTag(KvTagSamples&& tag, IKvSampleSource** ppSource) {
    return CreateFilled(
        [&](KvMemorySampleSource& s) {
            // The unit is read while tag is still whole, before it is handed over to Adopt.
            s.SetUnit(WideFromUtf8(tag.unit));
            s.Adopt(std::move(tag));
        },
        ppSource);
}

COleObjectFactory& KvMemorySampleSource::Factory() {
    // Made on the first call and then shared by later ones.
    static COleObjectFactory factory(
        CLSID_KvMemorySampleSource, u"Norvane.SampleSource.1", u"KvMemorySampleSource Object",
        [] { return static_cast<CCmdTarget*>(new KvMemorySampleSource); });
    return factory;
}

// ---- filling -----------------------------------------------------------------------------------
KvSampleRecords& KvMemorySampleSource::Writable() {
    // The block may be a different one afterwards, so references and iterators into Records()
    // taken before this call must not be used after it.
    m_block = m_block->Unshared();
    return m_block->Records();
}

// A new block takes the place of the current one, which readers may still hold.
void KvMemorySampleSource::Replace(KvSampleBlock* block) {
    m_block->ExternalRelease();
    // Takes over the creator's reference to the block. The range is emptied with it, so callers
    // set or widen the range after Replace, not before.
    m_block = block;
    m_minValue = DBL_MAX;
    m_maxValue = -DBL_MAX;
}

void KvMemorySampleSource::Append(const KvSample& sample) {
    tagSampleStruct record;
    ToRecord(sample, record);
    const KvSampleRecords& held = m_block->Records();
    // A sample with the same time as the last one still counts as in order and goes behind it.
    if (held.empty() || held.back().time <= sample.time) {
        // Grown may supply another block, so held must not be used from here on.
        m_block = m_block->Grown(1); // readers keep the records they hold
        m_block->Records().push_back(record);
        Widen(sample);
        FireAppended(m_block->Records().size() - 1, 1);
        return;
    }
    // A late sample goes behind those of equal time: with 10, 20, 20, 30 held, another 20 lands at
    // index 3. Later positions shift, so listeners are told that the samples changed, not that
    // some were appended.
    KvSampleRecords& records = Writable();
    records.insert(std::upper_bound(records.begin(), records.end(), sample.time, TimeBefore),
                   record);
    Widen(sample);
    FireChanged();
}

bool KvMemorySampleSource::AppendRecords(std::size_t count, const RecordFill& fill) {
    if (count == 0)
        return true;
    // The grown block becomes the source's at once, even if filling fails later. Failure then only
    // means cutting it back to the held records and restoring the range.
    KvSampleBlock* block = m_block->Grown(count);
    m_block = block;
    KvSampleRecords& records = block->Records();
    const std::size_t held = records.size();
    const double lo = m_minValue, hi = m_maxValue;
    bool sorted = true;
    try {
        records.resize(held + count); // fill writes each new element
        // The new records are checked against the last held one as well as among themselves, so
        // sorted means that the whole block is in order.
        if (!FillRuns(records, held, count, fill, sorted)) {
            records.resize(held);
            m_minValue = lo;
            m_maxValue = hi;
            return false;
        }
    } catch (...) {
        records.resize(held); // never more than the block held: nothing is allocated
        m_minValue = lo;
        m_maxValue = hi;
        throw;
    }
    if (sorted) {
        FireAppended(held, count);
        return true;
    }
    // Late records: the records of readers must stay as they were, so the merge is made in a
    // block of the source's own.
    KvSampleRecords late(records.begin() + static_cast<std::ptrdiff_t>(held), records.end());
    // Cut back first, so that Writable deals with the held records alone and shared readers do not
    // see the new ones half merged.
    records.resize(held);
    KvSampleRecords& own = Writable();
    own.insert(own.end(), late.begin(), late.end());
    // A stable sort keeps held records before new ones of the same time, and new ones in the order
    // they came.
    std::stable_sort(
        own.begin(), own.end(),
        [](const tagSampleStruct& a, const tagSampleStruct& b) { return a.time < b.time; });
    FireChanged();
    return true;
}

void KvMemorySampleSource::Assign(std::vector<KvSample> samples) {
    // The new block gets its full size before the old one is let go, so running out of memory here
    // loses nothing.
    auto* block = new KvSampleBlock;
    try {
        block->Records().resize(samples.size()); // each element is written below
    } catch (...) {
        block->ExternalRelease(); // the samples held stay as they were
        throw;
    }
    Replace(block);
    // Samples almost always come in time order: the order is checked while they are copied, in
    // one pass over them, and only out-of-order ones are sorted and copied again.
    if (!CopyInOrder(samples, block->Records())) {
        std::stable_sort(samples.begin(), samples.end(), Earlier);
        // The first copy has widened the range already; the second copy builds it again from the
        // start.
        m_minValue = DBL_MAX;
        m_maxValue = -DBL_MAX;
        CopyInOrder(samples, block->Records());
    }
    FireChanged();
}

// Copies all samples even after finding one out of order, so the value range is complete whatever
// the result. records must already have the size of samples.
bool KvMemorySampleSource::CopyInOrder(const std::vector<KvSample>& samples,
                                       KvSampleRecords& records) {
    bool ordered = true;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        ordered &= i == 0 || samples[i - 1].time <= samples[i].time;
        ToRecord(samples[i], records[i]);
        Widen(samples[i]);
    }
    return ordered;
}

bool KvMemorySampleSource::FillRuns(KvSampleRecords& records, std::size_t from, std::size_t count,
                                    const RecordFill& fill, bool& sorted) {
    // Filled and checked a run at a time, so that the check reads records still in the cache:
    // at 10^7 records a second pass over memory costs as much as the filling.
    constexpr std::size_t kRun = 8192;
    // Worked on in locals and stored only after the last run, so a fill that returns false leaves
    // the members as they were.
    double lo = m_minValue;
    double hi = m_maxValue;
    for (std::size_t done = 0; done < count; done += kRun) {
        // The last run takes the rest: 20000 records are filled as 8192, 8192 and 3616.
        const std::size_t n = std::min(kRun, count - done);
        tagSampleStruct* run = records.data() + from + done;
        if (!fill(run, done, n))
            return false;
        // run[-1] is the last record of the run before or, in the first run, the last one held.
        // With no record before it the first is compared with itself, which passes.
        LONGLONG previous = from + done > 0 ? run[-1].time : run[0].time;
        for (std::size_t i = 0; i < n; ++i) {
            sorted = sorted && previous <= run[i].time;
            previous = run[i].time;
            // A record without a value may hold anything in dblVal as far as this check knows, so
            // it must not touch the range.
            if (run[i].isValid != VARIANT_FALSE) {
                lo = std::min(lo, run[i].value.dblVal);
                hi = std::max(hi, run[i].value.dblVal);
            }
        }
    }
    m_minValue = lo;
    m_maxValue = hi;
    return true;
}

namespace {

// What one thread of AssignRecords found in its part of the records.
struct FilledPart {
    // The part covers the records from begin up to but not including end. Each thread writes to
    // its own part only, so no lock is needed.
    std::size_t begin = 0;
    std::size_t end = 0;
    double lo = DBL_MAX;
    double hi = -DBL_MAX;
    bool sorted = true;
    bool filled = true;
    // An exception leaving a thread's function would end the process, so it is kept here and
    // thrown again by the thread that joins.
    std::exception_ptr error;
};

// Fills and checks the records [part.begin, part.end) a run at a time, so that the check reads
// records still in the cache: at 10^7 records a second pass over memory costs as much as the
// filling.
void FillPartOf(tagSampleStruct* records, FilledPart& part,
                const KvMemorySampleSource::RecordFill& fill) {
    constexpr std::size_t kRun = 8192;
    try {
        for (std::size_t first = part.begin; first < part.end; first += kRun) {
            const std::size_t n = std::min(kRun, part.end - first);
            tagSampleStruct* run = records + first;
            // In a parallel load fill is called from several threads at once, for separate ranges;
            // first is the index in the whole load, not in the part.
            if (!fill(run, first, n)) {
                part.filled = false;
                return;
            }
            // Looks back only within the part. The record before part.begin belongs to another
            // thread and may not be written yet; AssignRecords compares across the borders after
            // joining.
            LONGLONG previous = first > part.begin ? run[-1].time : run[0].time;
            for (std::size_t i = 0; i < n; ++i) {
                part.sorted = part.sorted && previous <= run[i].time;
                previous = run[i].time;
                if (run[i].isValid != VARIANT_FALSE) {
                    part.lo = std::min(part.lo, run[i].value.dblVal);
                    part.hi = std::max(part.hi, run[i].value.dblVal);
                }
            }
        }
    } catch (...) {
        part.error = std::current_exception();
    }
}

} // namespace

bool KvMemorySampleSource::AssignRecords(std::size_t count, const RecordFill& fill, bool parallel) {
    // Below this many records a thread of its own costs more than it fills.
    constexpr std::size_t kParallelFrom = std::size_t{1} << 17;
    const std::size_t threads =
        parallel && count >= kParallelFrom ? KvCsvParallel::Threads(0) : std::size_t{1};
    auto* block = new KvSampleBlock;
    double lo = DBL_MAX;
    double hi = -DBL_MAX;
    try {
        KvSampleRecords& records = block->Records();
        if (threads > 1) {
            // Left to the writing threads to fault in, in huge pages where the system has them.
            KvSampleRecords fresh{KvBulkAllocator<tagSampleStruct>(false)};
            // With room for half as many again, which costs no memory until appended samples
            // take it: the first append after a load then moves no records.
            try {
                // 200000 records get room for 300000. If that much cannot be had, room for the
                // exact count is tried before the load fails.
                fresh.reserve(count + count / 2);
            } catch (const std::bad_alloc&) {
                fresh.reserve(count);
            }
            fresh.resize(count);
            records.swap(fresh);
        } else {
            records.resize(count); // fill writes each element
        }
        std::vector<FilledPart> parts(threads);
        for (std::size_t t = 0; t < threads; ++t) {
            // Multiplying before dividing makes the parts meet without gaps or overlap: 10 records
            // on 4 threads are split at 0, 2, 5, 7 and 10.
            parts[t].begin = count * t / threads;
            parts[t].end = count * (t + 1) / threads;
        }
        std::vector<std::thread> helpers;
        for (std::size_t t = 1; t < threads; ++t)
            helpers.emplace_back(FillPartOf, records.data(), std::ref(parts[t]), std::cref(fill));
        // The calling thread fills the first part itself; with one thread that is the whole load,
        // and no helper is started.
        FillPartOf(records.data(), parts[0], fill);
        // The parts may be read only after the join, when no helper writes to them any more.
        for (std::thread& helper : helpers)
            helper.join();
        bool sorted = true;
        for (const FilledPart& part : parts) {
            if (part.error)
                std::rethrow_exception(part.error);
            if (!part.filled) {
                block->ExternalRelease(); // the samples held stay as they were
                return false;
            }
            // Closes the gap the threads left: the last record of one part against the first of
            // the next. An empty part has no first record to compare.
            sorted = sorted && part.sorted &&
                     (part.begin == 0 || part.begin == part.end ||
                      records[part.begin - 1].time <= records[part.begin].time);
            lo = std::min(lo, part.lo);
            hi = std::max(hi, part.hi);
        }
        if (!sorted)
            std::stable_sort(
                records.begin(), records.end(),
                [](const tagSampleStruct& a, const tagSampleStruct& b) { return a.time < b.time; });
    } catch (...) {
        block->ExternalRelease(); // the samples held stay as they were
        throw;
    }
    // The old samples give way only now that the new ones are complete and sorted. Replace empties
    // the range, so lo and hi are stored after it.
    Replace(block);
    m_minValue = lo;
    m_maxValue = hi;
    FireChanged();
    return true;
}

// Swaps the record vector in, so no record is copied. Neither order nor range is checked here: the
// caller must pass records in time order with the range that belongs to them.
void KvMemorySampleSource::Adopt(KvTagSamples&& tag) {
    auto* block = new KvSampleBlock;
    block->Records().swap(tag.records);
    Replace(block);
    m_minValue = tag.minValue;
    m_maxValue = tag.maxValue;
    FireChanged();
}

// ---- reading -----------------------------------------------------------------------------------
bool KvMemorySampleSource::SampleForTime(LONGLONG time, bool interpolate, KvSample& out) const {
    out = KvSample{time, 0.0, KV_QUALITY_BAD, false};
    const KvSampleRecords& records = Records();
    // Finds the first record after time, so the one before it is the last at or before time; among
    // equal times the last one counts.
    const auto after = std::upper_bound(records.begin(), records.end(), time, TimeBefore);
    if (after == records.begin())
        return false; // before the first sample, or no samples
    const KvSample left = FromRecord(*(after - 1));
    out = left;
    out.time = time;
    // The left sample's value holds when there is nothing to interpolate with: after the last
    // sample, at an exact hit, or when either neighbour has no value.
    if (!interpolate || after == records.end() || left.time == time || !left.valid ||
        !after->isValid)
        return true;
    const KvSample right = FromRecord(*after);
    // Never zero: the left record lies before time and the right one after it.
    const double span = static_cast<double>(right.time - left.time);
    const double part = static_cast<double>(time - left.time) / span;
    // Between 10 at time 100 and 20 at time 200, time 125 gives part 0.25 and the value 12.5.
    out.value = left.value + (right.value - left.value) * part;
    // The result is good only when both neighbours are; otherwise it takes the quality that is not
    // good, the left one first.
    if (left.quality == KV_QUALITY_GOOD)
        out.quality = right.quality;
    return true;
}

LONG KvMemorySampleSource::PositionForTime(LONGLONG time) const {
    const KvSampleRecords& records = Records();
    // Positions count from 1, so 0 is free to mean that there are no samples.
    if (records.empty())
        return 0;
    const auto at = std::lower_bound(records.begin(), records.end(), time, RecordBefore);
    if (at == records.begin())
        return 1;
    if (at == records.end())
        return static_cast<LONG>(records.size());
    // Ties go to the earlier sample; of equal times, the first.
    const auto before = at - 1;
    const bool earlier = (time - before->time) <= (at->time - time);
    const LONGLONG chosen = earlier ? before->time : at->time;
    // With times 10, 20, 20, 30, time 24 is nearer to 20 and the search goes back to the first of
    // the two, position 2. Time 15 is a tie and gives position 1.
    const auto first = std::lower_bound(records.begin(), records.end(), chosen, RecordBefore);
    return static_cast<LONG>(first - records.begin()) + 1;
}

double KvMemorySampleSource::MinValue() const {
    // DBL_MAX while no sample has a value, with -DBL_MAX as the maximum; a minimum above the
    // maximum thus means an empty range.
    return m_minValue;
}

double KvMemorySampleSource::MaxValue() const {
    return m_maxValue;
}

// The value range is kept up to date as samples come, so a reader asking for it does not walk
// all samples each time.
void KvMemorySampleSource::Widen(const KvSample& s) {
    // The range only grows here. That is enough because held samples are not removed singly: they
    // go with their block, and Replace starts the range again.
    if (s.valid && s.value < m_minValue)
        m_minValue = s.value;
    if (s.valid && s.value > m_maxValue)
        m_maxValue = s.value;
}

void KvMemorySampleSource::ClearSamples() {
    // A new empty block instead of erasing records, so readers of the old one keep theirs. If it
    // cannot be allocated, the samples stay.
    Replace(new KvSampleBlock);
    FireChanged();
}

// first is an index from 0, unlike the positions from 1 used elsewhere. Listeners may rely on
// earlier records being where they were.
void KvMemorySampleSource::FireAppended(std::size_t first, std::size_t count) {
    m_xEventsPoint.Notify<IKvSampleSourceEvents>([&](IKvSampleSourceEvents* sink) {
        sink->SamplesAppended(static_cast<LONG>(first), static_cast<LONG>(count));
    });
}

// For changes after which earlier indexes no longer hold: a listener has to read the samples
// again.
void KvMemorySampleSource::FireChanged() {
    m_xEventsPoint.Notify<IKvSampleSourceEvents>(
        [](IKvSampleSourceEvents* sink) { sink->SamplesChanged(); });
}

bool KvMemorySampleSource::FormatNumber(const VARIANT& value, std::u16string& text) const {
    double number = 0;
    if (!ToNumber(value, number))
        return false;
    // Large enough for any finite double: up to 309 digits before the point, a sign, the point, 15
    // decimals and the terminating zero.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(m_decimals), number);
    // A value that rounds to zero has no sign: "-0.00" would be read as a negative number.
    if (buffer[0] == '-' && std::strspn(buffer + 1, "0.") == std::strlen(buffer + 1))
        std::memmove(buffer, buffer + 1, std::strlen(buffer));
    // The point stays as the separator if the locale lookup fails. The separator can be longer
    // than one character, so it is inserted as a string.
    WCHAR decimal[8] = {u'.', 0};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8);
    text.clear();
    for (const char* p = buffer; *p; ++p)
        text += *p == '.' ? std::u16string(decimal) : std::u16string(1, static_cast<char16_t>(*p));
    if (!m_unit.empty())
        text += u" " + m_unit;
    return true;
}

void KvMemorySampleSource::ToRecord(const KvSample& sample, tagSampleStruct& record) {
    record = tagSampleStruct{}; // all zero: the value is empty
    record.time = sample.time;
    // Without a value the variant stays VT_EMPTY, which tells readers of the record the same as
    // isValid does.
    if (sample.valid) {
        record.value.vt = VT_R8;
        record.value.dblVal = sample.value;
    }
    record.quality = sample.quality;
    record.isValid = sample.valid ? VARIANT_TRUE : VARIANT_FALSE;
}

KvSample KvMemorySampleSource::FromRecord(const tagSampleStruct& record) {
    const bool valid = record.isValid != VARIANT_FALSE;
    return KvSample{record.time, valid ? record.value.dblVal : 0.0, record.quality, valid};
}

// ---- IKvSampleSource ---------------------------------------------------------------------------
HRESULT KvMemorySampleSource::XSampleSource::GetCount(LONG* pCount) {
    if (!pCount)
        return E_POINTER;
    *pCount = static_cast<LONG>(Outer()->Records().size());
    return S_OK;
}

HRESULT KvMemorySampleSource::XSampleSource::GetItem(LONG position, tagSampleStruct* pSample) {
    // Turns a position from 1 into an index from 0. Anything below 1 becomes -1, which GetSample
    // refuses, and the subtraction cannot overflow for the smallest LONG.
    return GetSample(position >= 1 ? position - 1 : -1, pSample);
}

HRESULT KvMemorySampleSource::XSampleSource::GetSample(LONG index, tagSampleStruct* pSample) {
    if (!pSample)
        return E_POINTER;
    const KvSampleRecords& records = Outer()->Records();
    if (index < 0 || static_cast<std::size_t>(index) >= records.size())
        return E_INVALIDARG;
    *pSample = records[static_cast<std::size_t>(index)]; // a number or empty: no deep copy
    return S_OK;
}

HRESULT KvMemorySampleSource::XBulkRead::GetSamples(LONG first, LONG count,
                                                    tagSampleStruct* pSamples) {
    if (!pSamples)
        return E_POINTER;
    const KvSampleRecords& records = Outer()->Records();
    // Negative numbers are refused before the casts, which would make them huge. Adding as size_t
    // avoids an overflow of LONG; a count of 0 is allowed even right behind the last record.
    if (first < 0 || count < 0 ||
        static_cast<std::size_t>(first) + static_cast<std::size_t>(count) > records.size())
        return E_INVALIDARG;
    std::copy_n(records.data() + first, count, pSamples);
    return S_OK;
}

// Gives out the block itself instead of a copy, with a reference that the caller must release. The
// block stays alive for that caller even after the source moves to another one.
HRESULT KvMemorySampleSource::XShare::ShareSamples(IKvSampleBlock** ppBlock) {
    if (!ppBlock)
        return E_POINTER;
    *ppBlock = Outer()->m_block->Interface();
    (*ppBlock)->AddRef();
    return S_OK;
}

HRESULT KvMemorySampleSource::XSampleSource::GetSampleForTime(LONGLONG time,
                                                              VARIANT_BOOL interpolate,
                                                              tagSampleStruct* pSample) {
    if (!pSample)
        return E_POINTER;
    KvSample s;
    const bool found = Outer()->SampleForTime(time, interpolate != 0, s);
    // Written even when nothing is found: the caller then gets S_FALSE and a record with the time
    // asked for, no value and bad quality.
    ToRecord(s, *pSample);
    return found ? S_OK : S_FALSE;
}

HRESULT KvMemorySampleSource::XSampleSource::GetPositionForTime(LONGLONG time, LONG* pPosition) {
    if (!pPosition)
        return E_POINTER;
    *pPosition = Outer()->PositionForTime(time);
    return S_OK;
}

HRESULT KvMemorySampleSource::XSampleSource::GetMinValue(double* pValue) {
    if (!pValue)
        return E_POINTER;
    *pValue = Outer()->MinValue();
    return S_OK;
}

HRESULT KvMemorySampleSource::XSampleSource::GetMaxValue(double* pValue) {
    if (!pValue)
        return E_POINTER;
    *pValue = Outer()->MaxValue();
    return S_OK;
}

HRESULT KvMemorySampleSource::XSampleSource::FormatValue(VARIANT value, BSTR* pText) {
    if (!pText)
        return E_POINTER;
    *pText = nullptr;
    std::u16string text;
    // Empty, null and anything that does not convert to a finite number are type mismatches, and
    // the text stays null.
    if (!Outer()->FormatNumber(value, text))
        return DISP_E_TYPEMISMATCH;
    *pText = SysAllocStringU16(text);
    return *pText ? S_OK : E_OUTOFMEMORY;
}

// ---- IKvMemorySampleSource ---------------------------------------------------------------------
HRESULT KvMemorySampleSource::XMemorySource::get_Count(LONG* pCount) {
    return Outer()->m_xSampleSource.GetCount(pCount);
}

HRESULT KvMemorySampleSource::XMemorySource::get_Decimals(LONG* pDecimals) {
    if (!pDecimals)
        return E_POINTER;
    *pDecimals = Outer()->m_decimals;
    return S_OK;
}

HRESULT KvMemorySampleSource::XMemorySource::put_Decimals(LONG decimals) {
    // FormatNumber passes this to snprintf and its buffer counts on the limit of 15.
    if (decimals < 0 || decimals > 15)
        return E_INVALIDARG;
    Outer()->m_decimals = decimals;
    return S_OK;
}

HRESULT KvMemorySampleSource::XMemorySource::get_Unit(BSTR* pUnit) {
    if (!pUnit)
        return E_POINTER;
    *pUnit = SysAllocStringU16(Outer()->m_unit);
    return *pUnit ? S_OK : E_OUTOFMEMORY;
}

HRESULT KvMemorySampleSource::XMemorySource::put_Unit(BSTR unit) {
    Outer()->m_unit = BstrToU16(unit);
    return S_OK;
}

HRESULT KvMemorySampleSource::XMemorySource::Add(DATE time, VARIANT value, LONG quality) {
    LONGLONG ticks = 0;
    // Times given as dates are rounded to the millisecond; AddFileTime takes ticks as they are, to
    // 100 ns.
    if (!DateToTicks(time, ticks))
        return E_INVALIDARG;
    return AddFileTime(ticks, value, quality);
}

HRESULT KvMemorySampleSource::XMemorySource::AddFileTime(LONGLONG fileTime, VARIANT value,
                                                         LONG quality) {
    // Exceptions must not cross a COM call, so running out of memory is returned as a code. A
    // value that is no number is no error: it is stored as a sample without a value.
    try {
        Outer()->Append(MakeSample(fileTime, value, quality));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT KvMemorySampleSource::XMemorySource::Clear() {
    try {
        Outer()->ClearSamples();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT KvMemorySampleSource::XMemorySource::ValueAt(DATE time, VARIANT_BOOL interpolate,
                                                     VARIANT* pValue) {
    if (!pValue)
        return E_POINTER;
    VariantInit(pValue);
    LONGLONG ticks = 0;
    if (!DateToTicks(time, ticks))
        return E_INVALIDARG;
    KvSample s;
    // No sample at that time, or one without a value, still returns S_OK and leaves the variant
    // empty; scripts test for that instead of catching an error.
    if (Outer()->SampleForTime(ticks, interpolate != 0, s) && s.valid) {
        pValue->vt = VT_R8;
        pValue->dblVal = s.value;
    }
    return S_OK;
}

HRESULT KvMemorySampleSource::XMemorySource::PositionForTime(DATE time, LONG* pPosition) {
    if (!pPosition)
        return E_POINTER;
    LONGLONG ticks = 0;
    if (!DateToTicks(time, ticks))
        return E_INVALIDARG;
    *pPosition = Outer()->PositionForTime(ticks);
    return S_OK;
}

HRESULT KvMemorySampleSource::XMemorySource::get_MinValue(double* pValue) {
    return Outer()->m_xSampleSource.GetMinValue(pValue);
}

HRESULT KvMemorySampleSource::XMemorySource::get_MaxValue(double* pValue) {
    return Outer()->m_xSampleSource.GetMaxValue(pValue);
}

HRESULT KvMemorySampleSource::XMemorySource::FormatValue(VARIANT value, BSTR* pText) {
    return Outer()->m_xSampleSource.FormatValue(value, pText);
}

HRESULT KvMemorySampleSource::XMemorySource::LoadCsv(BSTR path, BSTR tag, LONG* pCount) {
    if (!pCount)
        return E_POINTER;
    *pCount = 0;
    KvCsvReader::Options options;
    // A single tag is asked for, which is why only tags[0] is used below.
    options.tags = {BstrToUtf8(tag)};
    KvCsvReader reader(options);
    std::vector<KvTagSamples> tags;
    try {
        // A failed read leaves the samples and the unit alone and keeps the message for LastError.
        // A tag the file does not have is the caller's mistake and gets a code of its own.
        if (!reader.ReadFile(BstrToUtf8(path), tags)) {
            Outer()->m_lastError = reader.LastError().ToString();
            return reader.LastError().unknownTag ? E_INVALIDARG : E_FAIL;
        }
        Outer()->m_lastError.clear();
        // The unit is set before Adopt fires its event, so listeners that read it then see the new
        // one. A file without a unit leaves the present one in place.
        if (!tags[0].unit.empty())
            Outer()->SetUnit(WideFromUtf8(tags[0].unit));
        Outer()->Adopt(std::move(tags[0]));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    *pCount = static_cast<LONG>(Outer()->Records().size());
    return S_OK;
}

HRESULT KvMemorySampleSource::XMemorySource::get_LastError(BSTR* pText) {
    if (!pText)
        return E_POINTER;
    *pText = SysAllocStringUtf8(Outer()->m_lastError);
    return *pText ? S_OK : E_OUTOFMEMORY;
}

HRESULT KvMemorySampleSource::XMemorySource::get_SampleTime(LONG position, DATE* pTime) {
    if (!pTime)
        return E_POINTER;
    const KvSampleRecords& samples = Outer()->Records();
    // Checked as a LONG before the cast, since 0 or a negative position would turn into a wrong
    // index.
    if (position < 1 || static_cast<std::size_t>(position) > samples.size())
        return E_INVALIDARG;
    *pTime = TicksToDate(samples[static_cast<std::size_t>(position) - 1].time);
    return S_OK;
}

HRESULT KvMemorySampleSource::XMemorySource::get_SampleValue(LONG position, VARIANT* pValue) {
    if (!pValue)
        return E_POINTER;
    VariantInit(pValue);
    tagSampleStruct record{};
    // GetItem checks the position; when it fails, the variant returned is already empty.
    const HRESULT hr = Outer()->m_xSampleSource.GetItem(position, &record);
    if (SUCCEEDED(hr))
        *pValue = record.value; // a number or empty: nothing to copy deeply
    return hr;
}

HRESULT KvMemorySampleSource::XMemorySource::get_SampleQuality(LONG position, LONG* pQuality) {
    if (!pQuality)
        return E_POINTER;
    const KvSampleRecords& samples = Outer()->Records();
    if (position < 1 || static_cast<std::size_t>(position) > samples.size())
        return E_INVALIDARG;
    *pQuality = samples[static_cast<std::size_t>(position) - 1].quality;
    return S_OK;
}
