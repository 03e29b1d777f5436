/*
 * Tests an in-memory sample source that keeps its records ordered by time and is used through
 * COM-style interfaces. A fixture creates the source, owns its one reference and, after releasing
 * it, compares the count of live objects with the count taken at the start, so a reference left
 * behind fails the test. Table-driven tests that need a fresh source per case create and release
 * it themselves. Changes are mostly made on the implementing object, reached with FromIDispatch,
 * while results are read back through the interfaces, shared blocks, change events or late-bound
 * calls. The order of release matters: extra interfaces, blocks and event connections go before
 * the fixture's final check.
 */
#include "kvsamples/KvMemorySampleSource.h"

#include "platform/ole/AfxOle.h"
#include "platform/ole/COleObjectFactory.h"
#include "platform/sys/Locale.h"
#include "platform/sys/RegistryStore.h"
#include "platform/sys/WideText.h"
#include "plotvia/ComApi.h"
#include "plotvia/OleAuto.h"

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace {

constexpr LONGLONG kSecond = KV_TICKS_PER_SECOND;

KvSample Good(LONGLONG t, double v) {
    return KvSample{t, v, KV_QUALITY_GOOD, true};
}
// The 0.0 is only a filler: an invalid sample must not take part in the value range, which the
// test with a single Bad sample shows by getting the no-data pair instead of 0.
KvSample Bad(LONGLONG t) {
    return KvSample{t, 0.0, KV_QUALITY_BAD, false};
}

class KvMemorySampleSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        // Taken per test instead of expecting zero, so objects that were already alive do not
        // count against this test.
        m_liveAtStart = CCmdTarget::GetLiveObjectCount();
    }
    void TearDown() override {
        // Stays null in tests that create their own sources, so there may be nothing to release.
        if (m_source)
            m_source->Release();
        // Undone here and not in the test, so that it also happens after a failed ASSERT has left
        // the test early. Otherwise the German comma could reach a later test that expects "0.00".
        SetLocaleOverride(nullptr);
        // Must follow the Release above; before it, the fixture's own source would still be
        // counted.
        EXPECT_EQ(m_liveAtStart, CCmdTarget::GetLiveObjectCount());
    }
    // Returns a borrowed pointer: m_source holds the reference and TearDown releases it, so a test
    // must not. Call it once per test, as a second call overwrites m_source. EXPECT is used
    // because ASSERT macros need a function that returns void.
    IKvSampleSource* Make(std::vector<KvSample> samples) {
        EXPECT_EQ(S_OK, KvMemorySampleSource::Create(std::move(samples), &m_source));
        return m_source;
    }

    IKvSampleSource* m_source = nullptr;
    long m_liveAtStart = 0;
};

TEST_F(KvMemorySampleSourceTest, SampleForTimeSteppedAndInterpolated) {
    // At time 15, halfway from 10 to 20, interpolation gives 1.0 + (3.0 - 1.0) * 0.5 = 2.0. The
    // invalid sample at 30 splits the line: 25 holds the 3.0 from time 20, and 35 has no value
    // although a valid sample follows at 40.
    IKvSampleSource* s = Make({Good(10, 1.0), Good(20, 3.0), Bad(30), Good(40, 5.0)});
    struct Case {
        LONGLONG time;
        VARIANT_BOOL interpolate;
        // S_FALSE means that no sample lies at or before the time. Time 35 does have one, an
        // invalid one, so it answers S_OK and reports the lack of a value through isValid.
        HRESULT hr;
        bool valid;
        double value;
    } cases[] = {
        {5, VARIANT_TRUE, S_FALSE, false, 0}, // before the first sample
        {10, VARIANT_TRUE, S_OK, true, 1.0},  // on a sample
        {15, VARIANT_FALSE, S_OK, true, 1.0}, // stepped holds the earlier value
        {15, VARIANT_TRUE, S_OK, true, 2.0},  // interpolated
        {25, VARIANT_TRUE, S_OK, true, 3.0},  // towards an invalid sample: held
        {35, VARIANT_TRUE, S_OK, false, 0},   // after an invalid sample: no value
        {45, VARIANT_TRUE, S_OK, true, 5.0},  // after the last: held
    };
    for (const Case& c : cases) {
        tagSampleStruct r{};
        EXPECT_EQ(c.hr, s->GetSampleForTime(c.time, c.interpolate, &r)) << c.time;
        // The record carries the time that was asked for, not that of the sample behind the value:
        // a stepped read at 15 takes its value from time 10 but says 15. This holds for S_FALSE as
        // well.
        EXPECT_EQ(c.time, r.time);
        EXPECT_EQ(c.valid, r.isValid != 0) << c.time;
        if (c.valid) {
            EXPECT_EQ(VT_R8, r.value.vt);
            EXPECT_DOUBLE_EQ(c.value, r.value.dblVal) << c.time;
        } else {
            EXPECT_EQ(VT_EMPTY, r.value.vt);
        }
    }
}

TEST_F(KvMemorySampleSourceTest, PositionsCountsAndRange) {
    // After sorting the order is 10, 20, 30 (bad), 30 (good): samples of equal time keep the order
    // in which they were given. GetItem counts from 1 and GetSample from 0, so the same record has
    // two different numbers.
    IKvSampleSource* s = Make({Good(20, 2.0), Good(10, -1.0), Bad(30), Good(30, 7.0)});
    LONG n = 0;
    s->GetCount(&n);
    ASSERT_EQ(4, n);
    tagSampleStruct r{};
    ASSERT_EQ(S_OK, s->GetItem(1, &r)); // sorted on creation
    EXPECT_EQ(10, r.time);
    EXPECT_EQ(E_INVALIDARG, s->GetItem(0, &r));
    // Taking 1 from the smallest LONG to get a zero-based index would overflow, so the range has
    // to be judged without relying on that subtraction.
    EXPECT_EQ(E_INVALIDARG, s->GetItem(std::numeric_limits<LONG>::min(), &r));
    // With four samples the last zero-based index is 3, so 4 is the first one outside.
    EXPECT_EQ(E_INVALIDARG, s->GetSample(4, &r));
    ASSERT_EQ(S_OK, s->GetSample(2, &r));
    EXPECT_EQ(0, r.isValid);
    EXPECT_EQ(KV_QUALITY_BAD, r.quality);

    // Positions count from 1 and name the nearest sample. Time 14 is 4 away from 10 and 6 away
    // from 20, giving 1, while 16 gives 2. Times outside the samples go to the ends: 0 gives the
    // first, and 99 gives 4, the last of the two samples at 30.
    const std::pair<LONGLONG, LONG> positions[] = {{0, 1},  {14, 1}, {15, 1} /* tie: earlier */,
                                                   {16, 2}, {29, 3}, {30, 3} /* first of equals */,
                                                   {99, 4}};
    for (auto [time, expected] : positions) {
        LONG p = -1;
        s->GetPositionForTime(time, &p);
        EXPECT_EQ(expected, p) << time;
    }
    double lo = 0, hi = 0;
    s->GetMinValue(&lo);
    s->GetMaxValue(&hi);
    EXPECT_EQ(-1.0, lo);
    EXPECT_EQ(7.0, hi);
}

// Covers two kinds of emptiness: a source whose one sample has no valid value, and then a source
// with no samples at all.
TEST_F(KvMemorySampleSourceTest, EmptySourceAnswersNoData) {
    IKvSampleSource* s = Make({Bad(10)});
    double lo = 0, hi = 0;
    s->GetMinValue(&lo);
    s->GetMaxValue(&hi);
    EXPECT_EQ(DBL_MAX, lo); // no valid value: the pair that stands for no data
    EXPECT_EQ(-DBL_MAX, hi);
    // ClearSamples is called on the implementing object, so the interface pointer is turned back
    // into it. The result is not released here; the fixture's single reference keeps the object
    // alive.
    auto* object = static_cast<KvMemorySampleSource*>(CCmdTarget::FromIDispatch(s));
    ASSERT_NE(nullptr, object);
    object->ClearSamples();
    LONG p = -1;
    s->GetPositionForTime(5, &p);
    // Positions start at 1, which leaves 0 free to say that there is no sample.
    EXPECT_EQ(0, p);
    tagSampleStruct r{};
    EXPECT_EQ(S_FALSE, s->GetSampleForTime(5, VARIANT_TRUE, &r));
    EXPECT_EQ(E_POINTER, s->GetCount(nullptr));
}

TEST_F(KvMemorySampleSourceTest, BulkReadHandsOutWhatGetSampleDoes) {
    IKvSampleSource* s = Make({Good(10, 1.5), Bad(20), Good(30, -4.0)});
    IKvSampleBulkRead* bulk = nullptr;
    // The second interface brings a reference of its own. It is released at the end of the test,
    // or the live count in TearDown would not match.
    ASSERT_EQ(S_OK, s->QueryInterface(IID_IKvSampleBulkRead, reinterpret_cast<void**>(&bulk)));
    tagSampleStruct many[3] = {};
    ASSERT_EQ(S_OK, bulk->GetSamples(0, 3, many));
    for (LONG i = 0; i < 3; ++i) {
        tagSampleStruct one{};
        s->GetSample(i, &one);
        // Compares whole records byte by byte, including the unused parts of the VARIANT, so both
        // read paths have to leave identical bytes. Both targets start zeroed for that reason.
        EXPECT_EQ(0, std::memcmp(&one, &many[i], sizeof one)) << i;
    }
    tagSampleStruct last{};
    EXPECT_EQ(S_OK, bulk->GetSamples(2, 1, &last));
    EXPECT_EQ(30, last.time);
    // A range that does not fit is refused whole and not shortened: a negative start, four records
    // where there are three, a start just past the last index 2, and a negative count.
    const std::pair<LONG, LONG> outside[] = {{-1, 1}, {0, 4}, {3, 1}, {1, -1}};
    for (auto [first, count] : outside) {
        tagSampleStruct untouched{};
        // A marker value: if it is still 77 after the refused call, the time in the caller's
        // record was not written.
        untouched.time = 77;
        EXPECT_EQ(E_INVALIDARG, bulk->GetSamples(first, count, &untouched)) << first;
        EXPECT_EQ(77, untouched.time);
    }
    EXPECT_EQ(E_POINTER, bulk->GetSamples(0, 1, nullptr));
    bulk->Release();
}

// A large read from an offset: every record must be the one GetSample hands out.
TEST_F(KvMemorySampleSourceTest, LargeBulkReadMatchesGetSample) {
    // Every thirteenth sample, starting with index 0, is invalid, so the bulk read has to handle
    // both kinds throughout. One sample more than is read allows a start at 1 that still ends
    // exactly on the last record: 1 + 300000 = 300001.
    std::vector<KvSample> samples;
    for (LONGLONG i = 0; i < 300001; ++i)
        samples.push_back(i % 13 == 0 ? Bad(i * kSecond) : Good(i * kSecond, i * 0.5));
    IKvSampleSource* s = Make(std::move(samples));
    IKvSampleBulkRead* bulk = nullptr;
    ASSERT_EQ(S_OK, s->QueryInterface(IID_IKvSampleBulkRead, reinterpret_cast<void**>(&bulk)));
    std::vector<tagSampleStruct> many(300000);
    ASSERT_EQ(S_OK, bulk->GetSamples(1, 300000, many.data()));
    bulk->Release();
    for (LONG i = 0; i < 300000; ++i) {
        tagSampleStruct one{};
        s->GetSample(i + 1, &one);
        // ASSERT stops at the first difference; EXPECT could print up to 300000 messages.
        ASSERT_EQ(0, std::memcmp(&one, &many[static_cast<size_t>(i)], sizeof one)) << i;
    }
}

// A reader holding the source's block keeps the records it was given, whatever the host does
// with the source afterwards; the source itself shows the change.
TEST_F(KvMemorySampleSourceTest, ASharedBlockNeverChanges) {
    // Each case starts from three samples at 10, 20 and 30 and makes one change. countAfter is
    // what the source must then report, while the block taken before the change must still report
    // three.
    struct Case {
        const char* change;
        void (*apply)(KvMemorySampleSource&);
        LONG countAfter;
    } cases[] = {
        {"append at the end", [](KvMemorySampleSource& m) { m.Append(Good(50, 7.0)); }, 4},
        {"insert before the first", [](KvMemorySampleSource& m) { m.Append(Good(5, 7.0)); }, 4},
        {"assign", [](KvMemorySampleSource& m) { m.Assign({Good(1, 7.0)}); }, 1},
        {"assign records in place",
         [](KvMemorySampleSource& m) {
             // Replaces the three samples with two zeroed records, so the source shrinks while a
             // reader still holds the longer block.
             m.AssignRecords(2, [](tagSampleStruct* r, std::size_t, std::size_t) {
                 r[0] = r[1] = tagSampleStruct{};
                 return true;
             });
         },
         2},
        {"clear", [](KvMemorySampleSource& m) { m.ClearSamples(); }, 0},
        {"add by the automation interface",
         [](KvMemorySampleSource& m) {
             VARIANT v{};
             v.vt = VT_R8;
             v.dblVal = 7.0;
             m.MemorySource()->AddFileTime(60, v, -1);
         },
         4},
    };
    // A new source for each case keeps the changes from adding up. It is held in a local, so the
    // loop releases it and m_source stays null.
    for (const Case& c : cases) {
        IKvSampleSource* s = nullptr;
        ASSERT_EQ(S_OK, KvMemorySampleSource::Create({Good(10, 1.5), Bad(20), Good(30, -4.0)}, &s));
        IKvSampleShare* share = nullptr;
        ASSERT_EQ(S_OK, s->QueryInterface(IID_IKvSampleShare, reinterpret_cast<void**>(&share)));
        IKvSampleBlock* block = nullptr;
        ASSERT_EQ(S_OK, share->ShareSamples(&block));
        const tagSampleStruct* records = nullptr;
        LONG held = 0;
        ASSERT_EQ(S_OK, block->GetRecords(&records, &held));
        ASSERT_EQ(3, held);
        // A real copy is needed: comparing the block's memory with itself after the change would
        // not show that it had been overwritten.
        std::vector<tagSampleStruct> before(records, records + held);

        c.apply(*static_cast<KvMemorySampleSource*>(CCmdTarget::FromIDispatch(s)));

        LONG count = 0;
        s->GetCount(&count);
        EXPECT_EQ(c.countAfter, count) << c.change;
        // Asked again after the change, because a block that took part in the growth could report
        // a new pointer or a larger count.
        ASSERT_EQ(S_OK, block->GetRecords(&records, &held));
        ASSERT_EQ(3, held) << c.change;
        EXPECT_EQ(0, std::memcmp(before.data(), records, sizeof(tagSampleStruct) * 3)) << c.change;
        EXPECT_EQ(E_POINTER, share->ShareSamples(nullptr));
        EXPECT_EQ(E_POINTER, block->GetRecords(nullptr, &held));
        // The block, the share interface and the source each hold a reference taken in this pass,
        // and all three have to go before TearDown compares the live count.
        block->Release();
        share->Release();
        s->Release();
    }
}

TEST_F(KvMemorySampleSourceTest, RangeFollowsAddedAndClearedSamples) {
    IKvSampleSource* s = Make({Good(10, 2.0)});
    auto* object = static_cast<KvMemorySampleSource*>(CCmdTarget::FromIDispatch(s));
    ASSERT_NE(nullptr, object);
    // Reads both ends afresh on each call, so every check below sees the range as it stands after
    // the preceding change.
    auto range = [s] {
        double lo = 0, hi = 0;
        s->GetMinValue(&lo);
        s->GetMaxValue(&hi);
        return std::pair(lo, hi);
    };
    // Starting from 2.0, the samples add -3.0, an invalid one that must not count, and 9.0, which
    // gives (-3.0, 9.0).
    object->Append(Good(5, -3.0)); // inserted before the first
    object->Append(Bad(40));
    object->Append(Good(50, 9.0));
    EXPECT_EQ(std::pair(-3.0, 9.0), range());
    object->ClearSamples();
    EXPECT_EQ(std::pair(DBL_MAX, -DBL_MAX), range());
    // After a clear the range has to start over: keeping the old ends would give (-3.0, 9.0) here
    // instead of (1.0, 1.0).
    object->Append(Good(60, 1.0));
    EXPECT_EQ(std::pair(1.0, 1.0), range());
    // Assign replaces the samples, so the 1.0 of the sample at 60 must drop out of the range.
    object->Assign({Good(1, 4.0), Good(2, 5.0)});
    EXPECT_EQ(std::pair(4.0, 5.0), range());
}

// Records written in place: sorted by time (stable), ranged over their valid values; a fill that
// gives up leaves the samples as they were.
TEST_F(KvMemorySampleSourceTest, RecordsAssignedInPlace) {
    IKvSampleSource* s = Make({Good(10, 2.0)});
    auto* object = static_cast<KvMemorySampleSource*>(CCmdTarget::FromIDispatch(s));
    // Written in the order 30, 20 (no value), 20 (-6.0), 40, these must end as 20 (no value), 20
    // (-6.0), 30, 40, with a range from -6.0 to 8.0.
    const struct {
        LONGLONG time;
        double value; // NaN: no value
    } columns[] = {{30, 1.0}, {20, NAN}, {20, -6.0}, {40, 8.0}};
    ASSERT_TRUE(
        object->AssignRecords(4, [&](tagSampleStruct* records, std::size_t first, std::size_t n) {
            // Four records arrive in a single run: first is the index of the run's first record in
            // the whole set, and n the number of records to write in this call.
            EXPECT_EQ((std::pair<std::size_t, std::size_t>(0, 4)), std::pair(first, n));
            for (const auto& c : columns) {
                *records = tagSampleStruct{};
                records->time = c.time;
                records->isValid = std::isnan(c.value) ? VARIANT_FALSE : VARIANT_TRUE;
                records->quality = std::isnan(c.value) ? KV_QUALITY_BAD : KV_QUALITY_GOOD;
                if (!std::isnan(c.value)) {
                    records->value.vt = VT_R8;
                    records->value.dblVal = c.value;
                }
                ++records;
            }
            return true;
        }));
    const KvSampleRecords& records = object->Records();
    ASSERT_EQ(4u, records.size());
    EXPECT_EQ((std::vector<LONGLONG>{20, 20, 30, 40}),
              (std::vector<LONGLONG>{records[0].time, records[1].time, records[2].time,
                                     records[3].time}));
    EXPECT_EQ(VARIANT_FALSE, records[0].isValid); // of equal times, the first written stays first
    EXPECT_EQ(-6.0, records[1].value.dblVal);
    double lo = 0, hi = 0;
    s->GetMinValue(&lo);
    s->GetMaxValue(&hi);
    EXPECT_EQ(std::pair(-6.0, 8.0), std::pair(lo, hi));

    // Many records come in runs; order and range are judged across them.
    constexpr std::size_t kMany = 20000;
    // Record 8192 gets time 1 and the others twice their index, so sorting has to move it between
    // times 0 and 2, to index 1. The values equal the index except for the last, which is -1.0, so
    // the minimum lies in the last run and the maximum is 19998, from the record before it.
    ASSERT_TRUE(
        object->AssignRecords(kMany, [](tagSampleStruct* run, std::size_t first, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) {
                // The run pointer is relative but the times are absolute: using i alone would
                // start the times again in each run.
                const auto at = static_cast<LONGLONG>(first + i);
                run[i] = tagSampleStruct{};
                run[i].time = first + i == 8192 ? 1 : 2 * at; // out of order where a run begins
                run[i].isValid = VARIANT_TRUE;
                run[i].value.vt = VT_R8;
                run[i].value.dblVal = first + i == kMany - 1 ? -1.0 : static_cast<double>(at);
            }
            return true;
        }));
    const KvSampleRecords& many = object->Records();
    EXPECT_TRUE(std::is_sorted(many.begin(), many.end(),
                               [](const auto& a, const auto& b) { return a.time < b.time; }));
    EXPECT_EQ(1, many[1].time);
    s->GetMinValue(&lo);
    s->GetMaxValue(&hi);
    EXPECT_EQ(std::pair(-1.0, static_cast<double>(kMany - 2)), std::pair(lo, hi));

    // A fill can give up by returning false, which AssignRecords passes on, or by throwing, which
    // it lets through to the caller. Either way the 20000 samples from before must remain, as the
    // count below shows.
    EXPECT_FALSE(
        object->AssignRecords(2, [](tagSampleStruct*, std::size_t, std::size_t) { return false; }));
    EXPECT_THROW(
        object->AssignRecords(
            2, [](tagSampleStruct*, std::size_t, std::size_t) -> bool { throw std::bad_alloc(); }),
        std::bad_alloc);
    LONG count = 0;
    s->GetCount(&count);
    EXPECT_EQ(static_cast<LONG>(kMany), count);
}

// What a connected reader hears: "appended" with the first new index and the count for
// samples at the end, "changed" for anything else.
class EventLog : public IKvSampleSourceEvents {
public:
    std::vector<std::string> heard;
    // Hands out the pointer without counting, since the log lives on the stack and its scope
    // decides how long it exists. It must therefore be disconnected before it goes out of scope.
    HRESULT QueryInterface(REFIID iid, void** ppv) override {
        *ppv = iid == IID_IUnknown || iid == IID_IKvSampleSourceEvents ? this : nullptr;
        return *ppv != nullptr ? S_OK : E_NOINTERFACE;
    }
    // Fixed numbers in place of a count: Release never reports zero and nothing is deleted.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT SamplesAppended(LONG first, LONG count) override {
        heard.push_back("appended " + std::to_string(first) + " " + std::to_string(count));
        return S_OK;
    }
    HRESULT SamplesChanged() override {
        heard.push_back("changed");
        return S_OK;
    }
};

// Writes one valid record per time, with the time as its value. It needs at least n times and
// takes no starting index, so it suits fills small enough to arrive in one run.
bool FillTimes(tagSampleStruct* records, std::size_t n, std::vector<LONGLONG> times) {
    for (std::size_t i = 0; i < n; ++i) {
        records[i] = tagSampleStruct{};
        records[i].time = times[i];
        records[i].isValid = VARIANT_TRUE;
        records[i].value.vt = VT_R8;
        records[i].value.dblVal = static_cast<double>(times[i]);
    }
    return true;
}

TEST_F(KvMemorySampleSourceTest, ConnectedReadersHearOfEveryChange) {
    struct Case {
        const char* change;
        std::function<void(KvMemorySampleSource&)> apply;
        // The expected events joined with ", ". Because the whole text is compared, a repeated or
        // additional event fails as surely as a missing one.
        std::string heard;
        std::vector<LONGLONG> times;
    } cases[] = {
        {"a sample at the end",
         [](KvMemorySampleSource& m) { m.Append(Good(40, 1.0)); },
         "appended 3 1",
         {10, 20, 30, 40}},
        {"a sample of the last time",
         [](KvMemorySampleSource& m) { m.Append(Bad(30)); },
         "appended 3 1",
         {10, 20, 30, 30}},
        {"a sample before the end",
         [](KvMemorySampleSource& m) { m.Append(Good(15, 1.0)); },
         "changed",
         {10, 15, 20, 30}},
        {"records at the end",
         [](KvMemorySampleSource& m) {
             // Both times lie after the last sample at 30, so one event covers the pair: first new
             // index 3, count 2.
             m.AppendRecords(2, [](tagSampleStruct* r, std::size_t, std::size_t n) {
                 return FillTimes(r, n, {35, 50});
             });
         },
         "appended 3 2",
         {10, 20, 30, 35, 50}},
        {"records of which one is late",
         [](KvMemorySampleSource& m) {
             m.AppendRecords(2, [](tagSampleStruct* r, std::size_t, std::size_t n) {
                 // Time 40 alone would be an append, but 25 belongs before the existing 30. One
                 // late record turns the whole batch into a change, and it is sorted into place.
                 return FillTimes(r, n, {40, 25});
             });
         },
         "changed",
         {10, 20, 25, 30, 40}},
        {"records that are not written",
         [](KvMemorySampleSource& m) {
             // A fill that gives up leaves the samples alone, so readers must hear nothing.
             m.AppendRecords(2, [](tagSampleStruct*, std::size_t, std::size_t) { return false; });
         },
         "",
         {10, 20, 30}},
        {"assign", [](KvMemorySampleSource& m) { m.Assign({Good(5, 1.0)}); }, "changed", {5}},
        {"clear", [](KvMemorySampleSource& m) { m.ClearSamples(); }, "changed", {}},
        {"add by the automation interface",
         [](KvMemorySampleSource& m) {
             VARIANT v{};
             v.vt = VT_R8;
             v.dblVal = 7.0;
             m.MemorySource()->AddFileTime(60, v, -1);
         },
         "appended 3 1",
         {10, 20, 30, 60}},
    };
    for (const Case& c : cases) {
        IKvSampleSource* s = nullptr;
        ASSERT_EQ(S_OK, KvMemorySampleSource::Create({Good(10, 1.0), Bad(20), Good(30, 2.0)}, &s));
        auto& memory = *static_cast<KvMemorySampleSource*>(CCmdTarget::FromIDispatch(s));
        EventLog log;
        DWORD cookie = 0;
        // Connected only after creation, so the initial three samples are not part of what is
        // heard. FALSE asks for no reference to be counted on the log, which fits its stack
        // lifetime.
        ASSERT_TRUE(AfxConnectionAdvise(s, IID_IKvSampleSourceEvents, &log, FALSE, &cookie));
        c.apply(memory);
        std::string heard;
        for (const std::string& h : log.heard)
            heard += (heard.empty() ? "" : ", ") + h;
        EXPECT_EQ(heard, c.heard) << c.change;
        std::vector<LONGLONG> times;
        for (const tagSampleStruct& r : memory.Records())
            times.push_back(r.time);
        EXPECT_EQ(times, c.times) << c.change;
        // Uses the same FALSE and the cookie from the connect call, and runs while both the log
        // and the source still exist.
        AfxConnectionUnadvise(s, IID_IKvSampleSourceEvents, &log, FALSE, cookie);
        s->Release();
    }
}

// Samples at the end leave a reader's records where they are: once the source has moved to a
// block with room (the first time it grows while shared), a reader's block grows in place,
// and the records it was given stay as they were.
TEST_F(KvMemorySampleSourceTest, ASharedBlockGrowsInPlaceWhileItHasRoom) {
    IKvSampleSource* s = Make({Good(10, 1.0), Good(20, 2.0)});
    auto& memory = *static_cast<KvMemorySampleSource*>(CCmdTarget::FromIDispatch(s));
    IKvSampleShare* share = nullptr;
    ASSERT_EQ(S_OK, s->QueryInterface(IID_IKvSampleShare, reinterpret_cast<void**>(&share)));
    // Returns the block with a reference that the caller must release, even when the source hands
    // out the same block again. The records pointer belongs to the block and is to be used only
    // while that reference is held.
    auto borrow = [&](const tagSampleStruct*& records, LONG& held) {
        IKvSampleBlock* block = nullptr;
        EXPECT_EQ(S_OK, share->ShareSamples(&block));
        EXPECT_EQ(S_OK, block->GetRecords(&records, &held));
        return block;
    };
    const tagSampleStruct* first = nullptr;
    LONG held = 0;
    IKvSampleBlock* a = borrow(first, held);
    memory.Append(Good(30, 3.0)); // no room: a new block with room to grow
    const tagSampleStruct* second = nullptr;
    IKvSampleBlock* b = borrow(second, held);
    // Comparing the addresses means something because a is still held: had it been released, a new
    // block could have been given the same address.
    EXPECT_NE(a, b);
    EXPECT_EQ(held, 3);
    memory.Append(Good(40, 4.0)); // in place
    const tagSampleStruct* third = nullptr;
    IKvSampleBlock* c = borrow(third, held);
    EXPECT_EQ(b, c);
    // The same address as before the append: a reader that took the records at second can go on
    // using them while the source grows.
    EXPECT_EQ(second, third);
    EXPECT_EQ(held, 4);
    EXPECT_EQ(third[2].value.dblVal, 3.0);
    EXPECT_EQ(first[1].value.dblVal, 2.0); // the first block is as it was
    // b and c are the same block but were borrowed twice, so it has to be released twice.
    for (IKvSampleBlock* block : {a, b, c})
        block->Release();

    // A large block filled by a host's columns has room from the start: the first append
    // moves none of its records.
    const std::size_t n = std::size_t{1} << 18;
    // Fills 262144 records with the times 0 to n - 1, so the sample appended below at time n falls
    // at the end and needs no reordering.
    ASSERT_TRUE(memory.AssignRecords(
        n,
        [](tagSampleStruct* records, std::size_t firstIndex, std::size_t count) {
            for (std::size_t k = 0; k < count; ++k) {
                records[k] = tagSampleStruct{};
                records[k].time = static_cast<LONGLONG>(firstIndex + k);
                records[k].quality = KV_QUALITY_GOOD;
                records[k].isValid = VARIANT_TRUE;
                records[k].value.vt = VT_R8;
                records[k].value.dblVal = 1.0;
            }
            return true;
        },
        true));
    IKvSampleBlock* loaded = borrow(first, held);
    memory.Append(Good(static_cast<LONGLONG>(n), 2.0));
    IKvSampleBlock* appended = borrow(second, held);
    EXPECT_EQ(loaded, appended);
    EXPECT_EQ(first, second);
    EXPECT_EQ(held, static_cast<LONG>(n + 1));
    loaded->Release();
    appended->Release();
    share->Release();
}

TEST_F(KvMemorySampleSourceTest, FormatValueUsesDecimalsUnitAndLocale) {
    // Formatting depends on the source's settings and the value passed in, so no samples are
    // needed.
    IKvSampleSource* s = Make({});
    IKvMemorySampleSource* m = nullptr;
    ASSERT_EQ(S_OK, PlvQueryInterface(s, &m));
    m->put_Decimals(1);
    BSTR unit = SysAllocString(u"bar");
    m->put_Unit(unit);
    // Freed before the value is formatted, so "bar" can only appear in the text if the source has
    // kept a copy of its own.
    SysFreeString(unit);
    SetLocaleOverride("de_DE");
    VARIANT v{};
    v.vt = VT_R8;
    v.dblVal = 12.46;
    BSTR text = nullptr;
    ASSERT_EQ(S_OK, s->FormatValue(v, &text));
    // One decimal rounds 12.46 to 12.5, the German locale writes it with a comma, and the unit
    // follows after a space.
    EXPECT_EQ(u"12,5 bar", BstrToU16(text));
    SysFreeString(text);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"n/a");
    EXPECT_EQ(DISP_E_TYPEMISMATCH, s->FormatValue(v, &text));
    VariantClear(&v);
    EXPECT_EQ(E_INVALIDARG, m->put_Decimals(16));
    m->Release();
}

// A value that rounds to zero is written without a sign: an axis label at zero, computed as
// -0.3 + 3 x 0.1, reads "0.00", never "-0.00".
TEST_F(KvMemorySampleSourceTest, ZeroHasNoSign) {
    IKvSampleSource* s = Make({});
    // Neither decimals nor unit are set, so the default of two decimals without a unit applies.
    // The sign has to be decided after rounding: -0.004 becomes zero and loses it, while -0.006
    // becomes -0.01 and keeps it.
    const std::pair<double, const char16_t*> cases[] = {{-1e-17, u"0.00"},
                                                        {-0.0, u"0.00"},
                                                        {-0.004, u"0.00"},
                                                        {-0.006, u"-0.01"},
                                                        {-2.0, u"-2.00"}};
    for (const auto& [value, expected] : cases) {
        VARIANT v{};
        v.vt = VT_R8;
        v.dblVal = value;
        BSTR text = nullptr;
        ASSERT_EQ(S_OK, s->FormatValue(v, &text));
        EXPECT_EQ(expected, BstrToU16(text)) << value;
        SysFreeString(text);
    }
}

TEST_F(KvMemorySampleSourceTest, DrivenByNameThroughItsFactory) {
    // Runs before the lookup below so that the class is known by its ProgID when it is asked for.
    KvMemorySampleSource::Factory();
    CLSID clsid{};
    ASSERT_EQ(S_OK, CLSIDFromProgID(u"Norvane.SampleSource.1", &clsid));
    IDispatch* d = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&d)));
    // Calls a member the way a script does: looks up the id for the name, packs the arguments and
    // returns what Invoke answers. The arguments come by value, so the caller can list them in
    // reading order.
    const auto call = [d](const char16_t* name, WORD flags, std::vector<VARIANT> args,
                          VARIANT* result) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = 0;
        EXPECT_EQ(S_OK, d->GetIDsOfNames(IID_NULL, names, 1, 0, &id)) << Utf8FromWide(name);
        // DISPPARAMS holds the arguments last to first.
        std::reverse(args.begin(), args.end());
        DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        DISPID put = DISPID_PROPERTYPUT;
        if (flags == DISPATCH_PROPERTYPUT) {
            // A property put has to pass its new value as an argument named DISPID_PROPERTYPUT.
            params.rgdispidNamedArgs = &put;
            params.cNamedArgs = 1;
        }
        return d->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, nullptr);
    };
    const auto date = [](double d) {
        VARIANT v{};
        v.vt = VT_DATE;
        v.date = d;
        return v;
    };
    const auto number = [](double x) {
        VARIANT v{};
        v.vt = VT_R8;
        v.dblVal = x;
        return v;
    };
    VARIANT result{};
    // The name is found as "add" and as "Add", so case does not matter. The later time is added
    // first: sorted, the samples are 46083.0 with 4.0 and 46083.5 with 10.0, and 46083.25 lies
    // halfway, at 4.0 + 6.0 * 0.5 = 7.0.
    EXPECT_EQ(S_OK, call(u"add", DISPATCH_METHOD, {date(46083.5), number(10.0)}, nullptr));
    EXPECT_EQ(S_OK, call(u"Add", DISPATCH_METHOD, {date(46083.0), number(4.0)}, nullptr));
    ASSERT_EQ(S_OK, call(u"Count", DISPATCH_PROPERTYGET, {}, &result));
    EXPECT_EQ(VT_I4, result.vt);
    EXPECT_EQ(2, result.lVal);
    ASSERT_EQ(S_OK, call(u"ValueAt", DISPATCH_METHOD, {date(46083.25)}, &result));
    EXPECT_DOUBLE_EQ(7.0, result.dblVal); // interpolated by default
    // The index is sent as a double and has to be converted. Counting from 1, it names the
    // earliest sample, not the one added first.
    ASSERT_EQ(S_OK, call(u"SampleTime", DISPATCH_PROPERTYGET, {number(1)}, &result));
    EXPECT_EQ(VT_DATE, result.vt);
    EXPECT_DOUBLE_EQ(46083.0, result.date);
    // A real file time needs 64 bits: it arrives whole, whether sent as VT_I8 or as a double.
    VARIANT fileTime{};
    fileTime.vt = VT_I8;
    fileTime.llVal = 134000000000000000LL; // 2025-08-18 14:13:20 UTC
    EXPECT_EQ(S_OK, call(u"AddFileTime", DISPATCH_METHOD, {fileTime, number(5.0)}, nullptr));
    // A double near 1.34e17 can hold only multiples of 16; this sum is one, so nothing is lost.
    // The 1e9 ticks of 100 ns are 100 seconds, which the check of the second sample below adds as
    // 100.0 / 86400 days.
    EXPECT_EQ(S_OK, call(u"AddFileTime", DISPATCH_METHOD,
                         {number(134000000000000000.0 + 1e9), number(6.0)}, nullptr));
    ASSERT_EQ(S_OK, call(u"Count", DISPATCH_PROPERTYGET, {}, &result));
    EXPECT_EQ(4, result.lVal);
    ASSERT_EQ(S_OK,
              call(u"SampleTime", DISPATCH_PROPERTYGET, {number(1)}, &result)); // the earliest
    // Both file times fall before day 46083, so they become samples 1 and 2. The fraction is
    // 14:13:20, or 51200 / 86400 = 0.5926 of a day.
    EXPECT_NEAR(45887.592592592592, result.date, 1e-9);
    ASSERT_EQ(S_OK, call(u"SampleTime", DISPATCH_PROPERTYGET, {number(2)}, &result));
    EXPECT_NEAR(45887.592592592592 + 100.0 / 86400, result.date, 1e-9);
    // Looks the name up directly, since the call helper expects every lookup to succeed.
    EXPECT_EQ(DISP_E_UNKNOWNNAME, [&] {
        LPOLESTR names[] = {const_cast<LPOLESTR>(u"Nope")};
        DISPID id = 0;
        return d->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    }());
    d->Release();
}

TEST_F(KvMemorySampleSourceTest, LoadsOneColumnOfACsvFile) {
    const std::string path = ::testing::TempDir() + "kvsamples_load.csv";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is loaded. Column B has no value in the second row.
    std::ofstream(path) << "time,A,B\n2026-03-02T00:00:00Z,1,2\n2026-03-02T00:00:01Z,3,\n";
    IKvSampleSource* s = Make({});
    IKvMemorySampleSource* m = nullptr;
    ASSERT_EQ(S_OK, PlvQueryInterface(s, &m));
    BSTR file = SysAllocStringUtf8(path);
    BSTR tag = SysAllocString(u"B");
    LONG count = 0;
    EXPECT_EQ(S_OK, m->LoadCsv(file, tag, &count));
    // The empty cell still counts as a sample: both rows are loaded, and the second, number 2
    // counting from 1, has bad quality.
    EXPECT_EQ(2, count);
    LONG quality = 0;
    m->get_SampleQuality(2, &quality);
    EXPECT_EQ(KV_QUALITY_BAD, quality);
    SysFreeString(tag);
    tag = SysAllocString(u"C");
    EXPECT_EQ(E_INVALIDARG, m->LoadCsv(file, tag, &count));
    BSTR error = nullptr;
    m->get_LastError(&error);
    // The message gives the file, the line of the header and the columns that can be chosen; the
    // time column is not among them.
    EXPECT_EQ(path + ":1: unknown column \"C\"; the columns are A, B", BstrToUtf8(error));
    for (BSTR b : {file, tag, error})
        SysFreeString(b);
    m->Release();
    std::remove(path.c_str());
}

} // namespace
