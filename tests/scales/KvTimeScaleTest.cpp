// The time scale: both forms of every time kept in step through the shared converter, the base
// rules, events, status codes, late-bound access, and working without the time service.
#include "scales/KvTimeScale.h"

#include "RecordingScaleSink.h"
#include "kvsamples/KvSampleTypes.h"
#include "kvtime/KvTimeModule.h"
#include "kvtime/KvTimeShared.h"
#include "platform/ole/AfxOle.h"
#include "platform/ole/COleVariant.h"
#include "platform/win/Platform.h"
#include "plotvia/ComApi.h"
#include "plotvia/OleAuto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// 1 January 2000 00:00 UTC and the same instant as a date.
constexpr LONGLONG kY2k = 125911584000000000LL;
// An OLE date counts days from 30 December 1899 with the time of day as the fraction, so kY2kDate
// + 0.25 is 06:00 and pairs with kY2k + 6 * kHour.
constexpr DATE kY2kDate = 36526.0;
// A FILETIME tick is 100 ns: 3600 s * 10 000 000 ticks. Hence 24 * kHour in ticks equals 1.0 as a
// date.
constexpr LONGLONG kHour = 36'000'000'000LL;

// Fixes the clock at 06:00 and compares object and converter counts before and after each test, so
// a leaked reference fails the test that caused it. SetUp does not create the scale, because one
// test has to revoke the class factories first.
class KvTimeScaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearRecordedMessageBoxes();
        KvTimeModule::RegisterClassFactories();
        SetCoFileTimeNowHook([] { return TicksToFileTime(kY2k + 6 * kHour); });
        // The baselines have to be read before Create, which raises both counts.
        m_live = CCmdTarget::GetLiveObjectCount();
        m_holders = KvTimeShared::ConverterHolders();
    }
    void TearDown() override {
        // The scale has to go before the counts are compared below, or it would be reported as a
        // leak itself.
        if (scale != nullptr)
            Destroy();
        SetCoFileTimeNowHook(nullptr);
        // Restores the factories that WorksWithoutTheTimeService revokes.
        KvTimeModule::RegisterClassFactories();
        EXPECT_EQ(CCmdTarget::GetLiveObjectCount(), m_live);
        EXPECT_EQ(KvTimeShared::ConverterHolders(), m_holders);
    }
    void Create() {
        scale = new KvTimeScale;
        api = scale->GetChartTimeScale();
        // FALSE asks for a connection that does not count a reference on the sink, which is a
        // fixture member and not a heap object. Destroy must pass the same flag and the cookie
        // stored here.
        ASSERT_TRUE(AfxConnectionAdvise(api, IID_IKvChartScaleEvents, &sink, FALSE, &m_cookie));
    }
    // Unadvise comes first because api is only usable while the scale lives. ExternalRelease then
    // gives up the reference that came with new, and the null pointer keeps TearDown from
    // destroying twice.
    void Destroy() {
        EXPECT_TRUE(AfxConnectionUnadvise(api, IID_IKvChartScaleEvents, &sink, FALSE, m_cookie));
        scale->ExternalRelease();
        scale = nullptr;
    }
    // The type of the getter's out parameter selects among the three Get overloads. The starting
    // value -1 is a date no test expects, so a getter that returns S_OK without writing is
    // noticed.
    DATE Get(HRESULT (IKvChartTimeScale::*getter)(DATE*)) {
        DATE value = -1;
        EXPECT_EQ((api->*getter)(&value), S_OK);
        return value;
    }
    // Returns ticks rather than the structure, so expectations can be written as sums of kY2k and
    // kHour.
    LONGLONG Get(HRESULT (IKvChartTimeScale::*getter)(FILETIME*)) {
        FILETIME value{};
        EXPECT_EQ((api->*getter)(&value), S_OK);
        return FileTimeToTicks(value);
    }
    VARIANT_BOOL Get(HRESULT (IKvChartTimeScale::*getter)(VARIANT_BOOL*)) {
        // 99 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so an output left unwritten
        // matches neither.
        VARIANT_BOOL value = 99;
        EXPECT_EQ((api->*getter)(&value), S_OK);
        return value;
    }

    KvTimeScale* scale = nullptr;
    IKvChartTimeScale* api = nullptr;
    RecordingScaleSink sink;

private:
    long m_live = 0;
    long m_holders = 0;
    DWORD m_cookie = 0;
};

using I = IKvChartTimeScale;

} // namespace

TEST_F(KvTimeScaleTest, NewScaleHoldsTheCreationTimeEverywhere) {
    Create();
    // Exactly 1 means the scale took one hold on the shared converter and that nothing held it
    // beforehand.
    EXPECT_EQ(KvTimeShared::ConverterHolders(), 1);
    const LONGLONG now = kY2k + 6 * kHour;
    for (auto getter : {&I::get_StartFileTime, &I::get_StopFileTime, &I::get_BaseFileTime})
        EXPECT_EQ(Get(getter), now);
    // 6 of 24 hours is 0.25, which a double holds exactly, so comparing with EXPECT_EQ is sound.
    for (auto getter : {&I::get_StartTime, &I::get_StopTime, &I::get_BaseTime})
        EXPECT_EQ(Get(getter), kY2kDate + 0.25);
    EXPECT_EQ(Get(&I::get_UseStartAsBase), VARIANT_TRUE);
    EXPECT_EQ(Get(&I::get_IsVisible), VARIANT_TRUE);
    EXPECT_EQ(Get(&I::get_ShowRelative), VARIANT_FALSE);
    EXPECT_EQ(scale->GetEffectiveBaseFileTime(), now);
}

TEST_F(KvTimeScaleTest, RangeIsKeptInBothFormsWhicheverWasSet) {
    Create();
    ASSERT_EQ(api->SetTimeRange(kY2kDate + 1.5, kY2kDate), S_OK); // start after stop: accepted
    EXPECT_EQ(sink.Take(), "V");
    // 1.5 days are 36 hours. The later start stays the start: the two ends are neither swapped nor
    // clamped.
    EXPECT_EQ(scale->GetStartFileTime(), kY2k + 36 * kHour);
    EXPECT_EQ(scale->GetStopFileTime(), kY2k);
    EXPECT_EQ(Get(&I::get_StartTime), kY2kDate + 1.5);

    ASSERT_EQ(api->SetFileTimeRange(TicksToFileTime(kY2k - 12 * kHour), TicksToFileTime(kY2k)),
              S_OK);
    EXPECT_EQ(sink.Take(), "V");
    EXPECT_EQ(Get(&I::get_StartTime), kY2kDate - 0.5);
    EXPECT_EQ(Get(&I::get_StopTime), kY2kDate);
    EXPECT_EQ(Get(&I::get_StartFileTime), kY2k - 12 * kHour);

    ASSERT_EQ(scale->SetFileTimeRange(kY2k, kY2k + kHour), S_OK); // the owners' form
    EXPECT_EQ(sink.Take(), "V");
    // 1.0 / 24 has no exact binary form, so this passes only if the conversion from ticks yields
    // the very same double as this expression.
    EXPECT_EQ(scale->GetStopDate(), kY2kDate + 1.0 / 24);
}

TEST_F(KvTimeScaleTest, BaseFollowsStartUntilSetOrFixed) {
    Create();
    api->SetTimeRange(kY2kDate, kY2kDate + 1);
    // Setting a base also switches UseStartAsBase off, as the check two lines down shows.
    ASSERT_EQ(api->put_BaseTime(kY2kDate + 0.5), S_OK);
    EXPECT_EQ(Get(&I::get_BaseFileTime), kY2k + 12 * kHour);
    EXPECT_EQ(Get(&I::get_UseStartAsBase), VARIANT_FALSE);
    ASSERT_EQ(api->put_UseStartAsBase(VARIANT_TRUE), S_OK);
    EXPECT_EQ(Get(&I::get_BaseTime), Get(&I::get_StartTime));
    EXPECT_EQ(scale->GetEffectiveBaseFileTime(), kY2k);

    // Fixing the base without an explicit one takes the current start in both forms.
    ASSERT_EQ(api->put_UseStartAsBase(VARIANT_FALSE), S_OK);
    // Moving the start by three days shows that the base is now a stored value. It is the start at
    // the time of fixing, not the 12:00 base set earlier, which following the start had discarded.
    api->SetTimeRange(kY2kDate + 3, kY2kDate + 4);
    EXPECT_EQ(Get(&I::get_BaseTime), kY2kDate);
    EXPECT_EQ(Get(&I::get_BaseFileTime), kY2k);

    ASSERT_EQ(api->put_BaseFileTime(TicksToFileTime(kY2k + 6 * kHour)), S_OK);
    EXPECT_EQ(Get(&I::get_BaseTime), kY2kDate + 0.25);
    // Fixing an explicit base keeps it, not the start.
    ASSERT_EQ(api->put_UseStartAsBase(VARIANT_FALSE), S_OK);
    EXPECT_EQ(Get(&I::get_BaseFileTime), kY2k + 6 * kHour);
    // One letter per setter call in order: V for the two SetTimeRange calls, D for the five base
    // calls. The getters in between add nothing.
    EXPECT_EQ(sink.Take(), "VDDDVDD");
}

TEST_F(KvTimeScaleTest, DisplaySwitchesFireOnlyOnAChangeBaseSettersAlways) {
    Create();
    // The changes are stored as callables so that the loop can run one and take its events before
    // the next. Order matters: the first row relies on ShowRelative starting FALSE, and
    // put_UseStartAsBase(FALSE) finds the flag already cleared by put_BaseTime yet still fires.
    const struct {
        std::function<HRESULT()> change;
        const char* events;
    } steps[] = {
        {[&] { return api->put_ShowRelative(VARIANT_FALSE); }, ""},
        {[&] { return api->put_ShowRelative(VARIANT_TRUE); }, "D"},
        {[&] { return api->put_IsVisible(VARIANT_TRUE); }, ""},
        {[&] { return api->put_IsVisible(0); }, "D"},
        {[&] { return api->put_BaseTime(kY2kDate); }, "D"},
        {[&] { return api->put_BaseTime(kY2kDate); }, "D"},
        {[&] { return api->put_BaseFileTime(TicksToFileTime(kY2k)); }, "D"},
        {[&] { return api->put_UseStartAsBase(VARIANT_FALSE); }, "D"},
        {[&] { return api->put_UseStartAsBase(VARIANT_FALSE); }, "D"},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(step.change(), S_OK);
        EXPECT_EQ(sink.Take(), step.events);
    }
    EXPECT_TRUE(scale->ShowsRelative());
    EXPECT_FALSE(scale->IsVisible());
}

TEST_F(KvTimeScaleTest, TimesOutsideTheFileTimeRangeAreRefusedAndChangeNothing) {
    Create();
    api->SetTimeRange(kY2kDate, kY2kDate + 1);
    api->put_BaseTime(kY2kDate + 0.5);
    // Drops the "VD" of the two set-up calls, so the later Take shows only what the refused calls
    // fired.
    sink.Take();
    // The low half comes first, so this is 0x80000000 * 2^32 = 2^63, one more than a LONGLONG can
    // hold.
    const FILETIME tooLate = {0, 0x80000000u}; // beyond the last signed 64-bit tick
    const FILETIME fine = TicksToFileTime(kY2k);
    struct Case {
        const char* what;
        HRESULT got;
        HRESULT expected;
    };
    // The calls run here, in order, while the array is filled; the loop only compares results.
    // Tick 0, 1 January 1601, is day 36526 - 145731 = -109205, so -200000.0 lies before the range.
    const Case cases[] = {
        {"SetTimeRange NaN start", api->SetTimeRange(std::nan(""), kY2kDate), E_INVALIDARG},
        {"SetTimeRange stop before 1601", api->SetTimeRange(kY2kDate, -200000.0), E_INVALIDARG},
        {"SetFileTimeRange too late", api->SetFileTimeRange(fine, tooLate), E_INVALIDARG},
        {"put_BaseTime infinite", api->put_BaseTime(INFINITY), E_INVALIDARG},
        {"put_BaseFileTime too late", api->put_BaseFileTime(tooLate), E_INVALIDARG},
        {"get_StartTime null", api->get_StartTime(nullptr), E_POINTER},
        {"get_StartFileTime null", api->get_StartFileTime(nullptr), E_POINTER},
        {"get_StopTime null", api->get_StopTime(nullptr), E_POINTER},
        {"get_StopFileTime null", api->get_StopFileTime(nullptr), E_POINTER},
        {"get_BaseTime null", api->get_BaseTime(nullptr), E_POINTER},
        {"get_BaseFileTime null", api->get_BaseFileTime(nullptr), E_POINTER},
        {"get_IsVisible null", api->get_IsVisible(nullptr), E_POINTER},
        {"get_ShowRelative null", api->get_ShowRelative(nullptr), E_POINTER},
        {"get_UseStartAsBase null", api->get_UseStartAsBase(nullptr), E_POINTER},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_EQ(sink.Take(), "");
    EXPECT_EQ(scale->GetStartFileTime(), kY2k);
    // The NaN case passed a valid stop of kY2kDate, so a half-applied range would show here as a
    // stop one day too early.
    EXPECT_EQ(scale->GetStopFileTime(), kY2k + 24 * kHour);
    EXPECT_EQ(Get(&I::get_BaseTime), kY2kDate + 0.5);
    EXPECT_EQ(Get(&I::get_BaseFileTime), kY2k + 12 * kHour);
}

TEST_F(KvTimeScaleTest, LateBoundAccessByName) {
    Create();
    IDispatch* dispatch = api;
    // The first name is the member and the second one of its parameters. The odd casing checks
    // that the lookup ignores case.
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"SETTIMERANGE"), const_cast<LPOLESTR>(u"stopval")};
    DISPID ids[2] = {};
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 2, 0, ids), S_OK);
    EXPECT_EQ(ids[0], 10);

    // SetTimeRange(StopVal := 1 Jan 2000 + 1 day, StartVal := 1 Jan 2000) with named arguments.
    COleVariant args[] = {COleVariant(kY2kDate + 1, VT_DATE), COleVariant(kY2kDate, VT_DATE)};
    // Entry i names the parameter that args[i] fills: ids[1] is StopVal's position and 0 is
    // StartVal's. Unnamed arguments would have to be listed last to first instead.
    DISPID named[] = {ids[1], 0};
    DISPPARAMS params{args, named, 2, 2};
    ASSERT_EQ(
        dispatch->Invoke(10, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(scale->GetStartFileTime(), kY2k);
    EXPECT_EQ(scale->GetStopFileTime(), kY2k + 24 * kHour);

    COleVariant result;
    DISPPARAMS none{};
    ASSERT_EQ(
        dispatch->Invoke(3, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(result.vt, VT_DATE);
    EXPECT_EQ(result.date, kY2kDate + 1);

    // The hidden file-time members answer late-bound callers with the record.
    ASSERT_EQ(
        dispatch->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
        S_OK);
    ASSERT_EQ(result.vt, VT_RECORD);
    EXPECT_EQ(FileTimeToTicks(*static_cast<FILETIME*>(result.pvRecord)), kY2k);

    COleVariant notADate(u"soon");
    DISPPARAMS bad{&notADate, nullptr, 1, 0};
    // A property put must pass its new value as an argument named DISPID_PROPERTYPUT.
    DISPID putId = DISPID_PROPERTYPUT;
    bad.rgdispidNamedArgs = &putId;
    bad.cNamedArgs = 1;
    UINT argErr = 99;
    EXPECT_EQ(
        dispatch->Invoke(5, IID_NULL, 0, DISPATCH_PROPERTYPUT, &bad, nullptr, nullptr, &argErr),
        DISP_E_TYPEMISMATCH);
    // The index refers to the argument array, whose only entry is 0; the initial 99 shows that
    // Invoke really wrote it.
    EXPECT_EQ(argErr, 0u);
    // The single V belongs to the named-argument SetTimeRange; the reads and the failed put fire
    // nothing.
    EXPECT_EQ(sink.Take(), "V");
}

TEST_F(KvTimeScaleTest, WorksWithoutTheTimeService) {
    // Has to precede Create, since SetUp has just registered the factories.
    KvTimeModule::RevokeClassFactories();
    Create();
    ASSERT_EQ(GetRecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(GetRecordedMessageBoxes()[0].text, u"KvTime control not registered");
    EXPECT_EQ(KvTimeShared::ConverterHolders(), 0);
    EXPECT_EQ(Get(&I::get_StartTime), kY2kDate + 0.25);
    ASSERT_EQ(api->SetTimeRange(kY2kDate, kY2kDate + 0.5), S_OK);
    // Both forms still agree with no converter held: half a day is 12 hours.
    EXPECT_EQ(scale->GetStopFileTime(), kY2k + 12 * kHour);
}
