/*
 * Drives a trend and a collection of trends through their COM interfaces, with no chart behind
 * them, and reads the effect back from the interface or from the C++ object. Every test starts on
 * an in-memory registry and makes its own objects. References are counted by hand: TearDown
 * compares the number of live objects with the number before the test, so one reference too many,
 * in the test or in the tested code, fails it. The sample tests follow one path: a source goes
 * through InitFromSamples into the trend's records, its data range and its axis text.
 */
#include "trends/KvTrend.h"
#include "scales/KvScale.h"

#include "../plots/SampleFixtures.h"
#include "kvsamples/KvMemorySampleSource.h"
#include "platform/sys/Registry.h"
#include "platform/sys/RegistryStore.h"
#include "platform/sys/WideText.h"
#include "plots/KvTrendMarkers.h"
#include "trends/KvRegistryOption.h"
#include "trends/KvTrends.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Objects a test makes must be gone when its body ends, because TearDown runs after the locals of
// the body are destroyed and then counts.
class TrendTest : public ::testing::Test {
protected:
    void SetUp() override { RegistryStore::Instance().UseMemory(); }
    void TearDown() override { EXPECT_EQ(CCmdTarget::GetLiveObjectCount(), liveAtStart); }

    // Stores a text value under the current user's key. The ASSERT leaves only this helper, so
    // after a failed key creation the calling test still runs on.
    static void SetOption(const char16_t* key, const char16_t* name, const char16_t* text) {
        HKEY hKey = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &hKey, nullptr),
                  ERROR_SUCCESS);
        std::u16string value(text);
        // The size is in bytes and includes the terminating zero: "-1" is stored as (2 + 1) * 2 =
        // 6 bytes.
        RegSetValueExW(hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * 2));
        RegCloseKey(hKey);
    }

    // Taken when the fixture is constructed, before SetUp and anew for each test, so an object
    // leaked by one test is not charged to the next.
    long liveAtStart = CCmdTarget::GetLiveObjectCount();
};

TEST_F(TrendTest, NewTrendDefaults) {
    KvTrend* trend = new KvTrend;
    IKvTrend* t = trend->GetTrendInterface();
    // Each output starts at a value other than the expected default, so a getter that returns
    // without writing is caught.
    OLE_COLOR color = 0;
    LONG style = -1, width = -1;
    VARIANT_BOOL stepped = 1, visible = 0, info = 0, selected = 1, extrapolate = 1;
    t->get_ForeColor(&color);
    t->get_LineStyle(&style);
    t->get_LineWidth(&width);
    t->get_Stepped(&stepped);
    t->get_IsVisible(&visible);
    t->get_ShowsInfo(&info);
    t->get_IsSelected(&selected);
    t->get_Extrapolate(&extrapolate);
    EXPECT_EQ(color, 0x2000000u);
    EXPECT_EQ(style, 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(stepped, VARIANT_FALSE);
    EXPECT_EQ(visible, VARIANT_TRUE);
    EXPECT_EQ(info, VARIANT_TRUE);
    EXPECT_EQ(selected, VARIANT_FALSE);
    EXPECT_EQ(extrapolate, VARIANT_FALSE);
    // A non-null start value shows that the failing getter itself writes null. The pointer must
    // not be used as an object.
    IDispatch* chart = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(t->get_Chart(&chart), E_NOINTERFACE);
    EXPECT_EQ(chart, nullptr);
    EXPECT_EQ(t->get_ColorScheme(&chart), E_NOTIMPL);
    EXPECT_EQ(t->get_Extrapolate(nullptr), E_POINTER);
    EXPECT_EQ(t->get_ScooterBubbleLabel(nullptr), E_POINTER);
    // Gives back the reference that came with new; without this the live count in TearDown would
    // be one too high.
    trend->ExternalRelease();
}

TEST_F(TrendTest, ExtrapolateCountsOnlyMinusOneAsTrue) {
    KvTrend* trend = new KvTrend;
    IKvTrend* t = trend->GetTrendInterface();
    // VARIANT_TRUE is -1, so a caller that passes the C-style 1 gets false, as does 2.
    const struct {
        VARIANT_BOOL put;
        VARIANT_BOOL read;
    } cases[] = {{1, VARIANT_FALSE}, {-1, VARIANT_TRUE}, {0, VARIANT_FALSE}, {2, VARIANT_FALSE}};
    for (const auto& c : cases) {
        // 7 is neither of the two possible results, so the getter has to overwrite it.
        VARIANT_BOOL v = 7;
        t->put_Extrapolate(c.put);
        t->get_Extrapolate(&v);
        EXPECT_EQ(v, c.read) << c.put;
        // The property also has to reach the plot, where extendToNow carries it. The registry
        // option in the next test is checked on extendToInvalid, a different flag.
        EXPECT_EQ(trend->GetTimePlot().extendToNow != FALSE, c.read == VARIANT_TRUE);
    }
    trend->ExternalRelease();
}

TEST_F(TrendTest, RegistryOptionIsTrueOnlyForTheTextMinusOne) {
    // A leading space does not matter, so " -1" counts as true, while "1" and "yes" both give
    // false.
    const struct {
        const char16_t* text;
        bool expected;
    } cases[] = {{u"-1", true}, {u"1", false}, {u"0", false}, {u" -1", true}, {u"yes", false}};
    for (const auto& c : cases) {
        // The value is written before the trend is made, and every case makes a new trend: the
        // option is expected to show without any further call.
        SetOption(KvRegistryOption::kSamplingKey, u"ExtrapolateToInvalid", c.text);
        KvTrend* trend = new KvTrend;
        EXPECT_EQ(trend->IsExtrapolating(), c.expected) << Utf8FromWide(c.text);
        EXPECT_EQ(trend->GetTimePlot().extendToInvalid, c.expected);
        trend->ExternalRelease();
    }
    // The name is compared exactly, letter case included.
    RegistryStore::Instance().UseMemory();
    // The text is the one that gave true above, so a false result comes from the lower-case name
    // and not from the value.
    SetOption(KvRegistryOption::kSamplingKey, u"extrapolatetoinvalid", u"-1");
    EXPECT_FALSE(KvRegistryOption::Read(KvRegistryOption::kSamplingKey,
                                        KvRegistryOption::kExtrapolateValue));
}

TEST_F(TrendTest, SamplesAreCopiedAndClearDataKeepsTheSource) {
    // The middle sample is invalid and holds 0. The expected minimum of 1.5 shows that invalid
    // samples stay in the records but out of the data range.
    CountingSource source({{1000, 1.5, true}, {2000, 0, false}, {3000, 2.5, true}});
    KvTrend* trend = new KvTrend;
    IKvTrend* t = trend->GetTrendInterface();
    EXPECT_EQ(t->InitFromSamples(&source), S_OK);
    ASSERT_EQ(trend->GetSamples().size(), 3u);
    EXPECT_EQ(trend->GetSamples()[2].value.dblVal, 2.5);
    EXPECT_EQ(trend->GetDataMin(), 1.5);
    EXPECT_EQ(trend->GetDataMax(), 2.5);
    // 12.25 is exact in binary, so this is a true tie between 12.2 and 12.3, and the test pins the
    // lower one.
    EXPECT_EQ(trend->FormatAxisValue(12.25), u"12.2");
    // A reload of the same size reads the changed samples into the same records.
    source.samples[2].value.dblVal = 3.5;
    EXPECT_EQ(t->InitFromSamples(&source), S_OK);
    ASSERT_EQ(trend->GetSamples().size(), 3u);
    EXPECT_EQ(trend->GetSamples()[2].value.dblVal, 3.5);
    EXPECT_EQ(trend->GetSamples()[1].isValid, VARIANT_FALSE);
    // ClearData leaves both the source and the three records in place. Loading a null source is
    // what empties the trend, after which axis values format to an empty text.
    t->ClearData();
    EXPECT_EQ(trend->GetSource(), &source);
    EXPECT_EQ(trend->GetSamples().size(), 3u);
    EXPECT_EQ(t->InitFromSamples(nullptr), S_OK);
    EXPECT_TRUE(trend->GetSamples().empty());
    EXPECT_EQ(trend->GetSource(), nullptr);
    EXPECT_EQ(trend->FormatAxisValue(1.0), u"");
    // The source is a local object, so the trend has to drop its reference before the body ends.
    EXPECT_EQ(source.refs, 1u) << "the trend gave its reference back";
    trend->ExternalRelease();
}

// A source claiming more samples than memory can hold: the load fails with E_OUTOFMEMORY,
// reads nothing and leaves the trend without samples and with the no-data range.
TEST_F(TrendTest, ACountBeyondMemoryFailsTheLoad) {
    // Only the count is false; the single row behind it stays, so a load that started reading
    // would show up in reads.
    struct HugeSource : CountingSource {
        using CountingSource::CountingSource;
        HRESULT GetCount(LONG* n) override {
            *n = 0x7FFFFFFF; // 86 GB of records
            return S_OK;
        }
    } source({{1000, 1.5, true}});
    KvTrend* trend = new KvTrend;
    IKvTrend* t = trend->GetTrendInterface();
    EXPECT_EQ(t->InitFromSamples(&source), E_OUTOFMEMORY);
    EXPECT_TRUE(trend->GetSamples().empty());
    // No reads means the memory is requested before the first sample is fetched.
    EXPECT_EQ(source.reads, 0);
    // The no-data range is inverted, with the largest double as minimum and its negative as
    // maximum, so minimum > maximum tells it from the range of real samples.
    EXPECT_EQ(trend->GetDataMin(), 1.7976931348623157e308);
    EXPECT_EQ(trend->GetDataMax(), -1.7976931348623157e308);
    trend->ExternalRelease();
}

// The memory source lends its records instead of a copy and tells the trend of every change: a
// sample at the end is taken on its own, one inserted before the end has the trend read again.
TEST_F(TrendTest, AMemorySourceIsSharedAndFollowed) {
    IKvSampleSource* source = nullptr;
    ASSERT_EQ(KvMemorySampleSource::Create({{1000, 1.5, -1, true}, {2000, 0, 0, false}}, &source),
              S_OK);
    // Borrowed from source without a reference of its own, which is why only source is released at
    // the end.
    auto* memory = static_cast<KvMemorySampleSource*>(CCmdTarget::FromIDispatch(source));
    KvTrend* trend = new KvTrend;
    IKvTrend* t = trend->GetTrendInterface();
    EXPECT_EQ(t->InitFromSamples(source), S_OK);
    EXPECT_TRUE(trend->GetSamples().IsShared());
    EXPECT_TRUE(trend->FollowsSource());
    // 3000 lies after the last time, 2000, so this is the append at the end.
    memory->Append({3000, 2.5, -1, true});
    ASSERT_EQ(trend->GetSamples().size(), 3u);
    EXPECT_EQ(trend->GetSamples()[2].value.dblVal, 2.5);
    EXPECT_EQ(trend->GetDataMax(), 2.5);
    // 500 lies before the first time, so the record goes to index 0, the others move up by one and
    // the maximum rises from 2.5 to 9.0.
    memory->Append({500, 9.0, -1, true});
    ASSERT_EQ(trend->GetSamples().size(), 4u);
    EXPECT_EQ(trend->GetSamples()[0].time, 500);
    EXPECT_EQ(trend->GetDataMax(), 9.0);
    EXPECT_TRUE(trend->GetSamples().IsShared());
    // The trend goes first; the release below can reach zero only when the trend holds nothing on
    // the source any more.
    trend->ExternalRelease();
    EXPECT_EQ(source->Release(), 0u); // the trend let go of its connection too
}

TEST_F(TrendTest, ComputeAutoscaleRangeThroughTheInterface) {
    KvTrend* trend = new KvTrend;
    double lo = 99, hi = 99;
    // Equal ends would give a range of no height. 5 to 5 opens to 3 to 7, two on either side of
    // the value.
    EXPECT_EQ(trend->GetTrendInterface()->ComputeAutoscaleRange(5, 5, 4, &lo, &hi), S_OK);
    EXPECT_EQ(lo, 3);
    EXPECT_EQ(hi, 7);
    EXPECT_EQ(trend->GetTrendInterface()->ComputeAutoscaleRange(5, 5, 4, nullptr, &hi), E_POINTER);
    trend->ExternalRelease();
}

TEST_F(TrendTest, MarkersSurviveTheTrend) {
    KvTrend* trend = new KvTrend;
    IKvTrendMarkers* markers = nullptr;
    ASSERT_EQ(trend->GetTrendInterface()->get_Markers(&markers), S_OK);
    markers->put_Style(20);
    // The markers are still referenced here and must keep their style without the test's reference
    // to the trend. Releasing them below has to free whatever they kept alive.
    trend->ExternalRelease();
    LONG style = 0;
    EXPECT_EQ(markers->get_Style(&style), S_OK);
    EXPECT_EQ(style, 20);
    markers->Release();
}

// ---- the collection without a chart ---------------------------------------------------------

struct Collection {
    KvTrends* trends = new KvTrends;
    // Borrowed from trends, with no reference taken, so it is valid only as long as the
    // collection.
    IKvTrends* it = trends->GetTrendsInterface();
    ~Collection() { trends->ExternalRelease(); }
    // Positions count from 1, and the position must exist, since the trend is used without looking
    // at the result of Item.
    LONG HandleAt(LONG position) {
        IKvTrend* t = nullptr;
        it->Item(position, &t);
        LONG h = 0;
        t->get_Handle(&h);
        t->Release();
        return h;
    }
    // The reference handed out is released at once; the collection keeps the trend by its own.
    void Add(LONG handle) {
        IKvTrend* t = nullptr;
        ASSERT_EQ(it->Add(handle, &t), S_OK);
        t->Release();
    }
};

TEST_F(TrendTest, HandlesGivenOrGenerated) {
    Collection c;
    // Handle 0 asks the collection to generate one, nonzero and different for each trend. A given
    // handle is taken as it is, even twice: both trends with 7 stay, at positions 3 and 4.
    c.Add(0);
    c.Add(0);
    c.Add(7);
    c.Add(7);
    EXPECT_NE(c.HandleAt(1), 0);
    EXPECT_NE(c.HandleAt(1), c.HandleAt(2));
    IKvTrend* byHandle = nullptr;
    IKvTrend* third = nullptr;
    ASSERT_EQ(c.it->ItemByHandle(7, &byHandle), S_OK);
    c.it->Item(3, &third);
    EXPECT_EQ(byHandle, third) << "the first trend with the handle";
    byHandle->Release();
    third->Release();
    IKvTrend* none = reinterpret_cast<IKvTrend*>(1);
    EXPECT_EQ(c.it->ItemByHandle(8, &none), E_POINTER);
    EXPECT_EQ(none, nullptr);
}

TEST_F(TrendTest, MasterFollowsAddAndRemove) {
    Collection c;
    IKvTrend* master = nullptr;
    EXPECT_EQ(c.it->get_Master(&master), E_FAIL);
    c.Add(1);
    c.Add(2);
    c.it->get_Master(&master);
    LONG h = 0;
    master->get_Handle(&h);
    master->Release();
    EXPECT_EQ(h, 1);
    // Remove takes a position, not a handle. Trend 2 then moves up to position 1 and becomes
    // master, so the same call further down removes it.
    c.it->Remove(1);
    c.it->get_Master(&master);
    master->get_Handle(&h);
    master->Release();
    EXPECT_EQ(h, 2);
    c.it->Remove(1);
    // master still holds the old pointer here, so the null checked next has to be written by the
    // failing call.
    EXPECT_EQ(c.it->get_Master(&master), E_FAIL);
    EXPECT_EQ(master, nullptr);
}

TEST_F(TrendTest, BadPositionsGiveEPointerAndNoObject) {
    Collection c;
    c.Add(1);
    c.Add(2);
    // With two trends the valid positions are 1 and 2; 0 and 3 are their direct neighbours. The
    // smallest LONG would overflow if 1 were subtracted before the range check.
    for (LONG index : {LONG{0}, LONG{3}, LONG{-1}, std::numeric_limits<LONG>::min()}) {
        IKvTrend* t = reinterpret_cast<IKvTrend*>(1);
        EXPECT_EQ(c.it->Item(index, &t), E_POINTER) << index;
        EXPECT_EQ(t, nullptr);
        EXPECT_EQ(c.it->Remove(index), E_POINTER);
    }
    EXPECT_EQ(c.it->RemoveByHandle(9), E_POINTER);
    EXPECT_EQ(c.it->MoveByHandle(9, 1), E_POINTER);
}

TEST_F(TrendTest, MoveByHandleReorders) {
    Collection c;
    for (LONG h : {1, 2, 3, 4})
        c.Add(h);
    // The cases run on one collection, each from the order the last one left: 1234, then 3124,
    // 1243, 1243, 2431. Positions outside 1 to 4 succeed here, unlike in Item and Remove, and 99
    // puts the trend last.
    const struct {
        LONG handle, position;
        std::vector<LONG> order;
    } cases[] = {
        {3, 1, {3, 1, 2, 4}}, {3, 4, {1, 2, 4, 3}}, {1, 0, {1, 2, 4, 3}}, {1, 99, {2, 4, 3, 1}}};
    for (const auto& m : cases) {
        EXPECT_EQ(c.it->MoveByHandle(m.handle, m.position), S_OK);
        std::vector<LONG> order;
        for (LONG i = 1; i <= 4; ++i)
            order.push_back(c.HandleAt(i));
        EXPECT_EQ(order, m.order) << m.handle << " to " << m.position;
    }
}

TEST_F(TrendTest, RemoveByHandleEmptiesThePlotRemoveByPositionDoesNot) {
    CountingSource source({{1000, 1, true}, {2000, 2, true}});
    Collection c;
    c.Add(1);
    c.Add(2);
    // GetAt counts from 0, the interface from 1.
    KvTrend* first = c.trends->GetAt(0);
    KvTrend* second = c.trends->GetAt(1);
    // The extra references keep both trends alive after removal, so that their plots can still be
    // examined.
    first->ExternalAddRef();
    second->ExternalAddRef();
    for (KvTrend* t : {first, second})
        t->GetTimePlot().BuildPlot(&source);
    // Handle 1 is the first trend. Once it is gone the second stands at position 1, so the next
    // line removes that one.
    c.it->RemoveByHandle(1);
    c.it->Remove(1);
    EXPECT_TRUE(first->GetTimePlot().GetPolylines().empty());
    EXPECT_FALSE(second->GetTimePlot().GetPolylines().empty());
    first->ExternalRelease();
    second->ExternalRelease();
}

TEST_F(TrendTest, MasterOfAnotherCollectionIsRefused) {
    Collection a, b;
    a.Add(1);
    b.Add(2);
    IKvTrend* foreign = nullptr;
    b.it->Item(1, &foreign);
    // A trend of another collection gets the same answer as a null pointer.
    EXPECT_EQ(a.it->put_Master(foreign), E_POINTER);
    EXPECT_EQ(a.it->put_Master(nullptr), E_POINTER);
    foreign->Release();
}

} // namespace

TEST_F(TrendTest, AScaleOfATrendGivenItselfAsItsRangeIsStillReleased) {
    // Trends.Add, then the new trend's value scale given itself as start: the scale must not keep
    // a reference to itself, or it outlives its trend (TearDown counts the live objects).
    KvTrends* trends = new KvTrends;
    IKvTrend* t = nullptr;
    ASSERT_EQ(trends->GetTrendsInterface()->Add(0, &t), S_OK);
    IKvChartScale* scale = nullptr;
    ASSERT_EQ(t->get_ValueScale(&scale), S_OK);
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_DISPATCH;
    // Stored without a reference and not cleared later, so the variant adds nothing to the scale's
    // count.
    self.pdispVal = scale;
    VARIANT one;
    VariantInit(&one);
    one.vt = VT_I4;
    one.lVal = 1;
    // The stop value is a plain number, so the refusal concerns the object given as start.
    EXPECT_EQ(scale->SetRange(self, one), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(scale->put_Base(self), DISP_E_TYPEMISMATCH);
    scale->Release();
    t->Release();
    trends->ExternalRelease();
}
