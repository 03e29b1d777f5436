// The time service's objects as a host and the chart reach them: created through the class
// factories, their members' status codes, the per-user setting, and the shared instances.
#include "kvtime/KvTimeModule.h"
#include "kvtime/KvTimeShared.h"
#include "platform/ole/CCmdTarget.h"
#include "platform/sys/RegistryStore.h"
#include "platform/win/Platform.h"
#include "plotvia/ComApi.h"
#include "plotvia/OleAuto.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Gives each test registered class factories and an empty message box record, and compares the
// number of live objects before and after, so a forgotten Release fails the test that forgot it.
class KvTimeService : public ::testing::Test {
protected:
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        ClearRecordedMessageBoxes();
        ASSERT_EQ(KvTimeModule::RegisterClassFactories(), S_OK);
        // Counted after registration, so whatever registering leaves alive is part of the
        // baseline.
        m_liveAtStart = CCmdTarget::GetLiveObjectCount();
    }
    void TearDown() override {
        // A test may have revoked the factories; registering them again lets the next test start
        // from the same state.
        KvTimeModule::RegisterClassFactories();
        EXPECT_EQ(CCmdTarget::GetLiveObjectCount(), m_liveAtStart);
    }
    // The interface id is derived from the template argument, so the id asked for and the type of
    // the returned pointer cannot differ. A failure is recorded without ending the test, because a
    // function that returns a value cannot use ASSERT; callers therefore check for null
    // themselves.
    template <class I> I* Create(const CLSID& clsid) {
        I* p = nullptr;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, PlvIidOf<I>(),
                                   reinterpret_cast<void**>(&p)),
                  S_OK);
        return p;
    }

private:
    long m_liveAtStart = 0;
};

} // namespace

TEST_F(KvTimeService, ConverterIsCreatedByProgIdAndConverts) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Norvane.TimeConverter.1", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_KvTimeConverter);
    IKvTimeConverter* converter = Create<IKvTimeConverter>(clsid);
    ASSERT_NE(converter, nullptr);

    LONGLONG ft = 0;
    ASSERT_EQ(converter->DateToFileTime(36526.25, &ft), S_OK); // 1 January 2000 06:00 UTC
    // Midnight plus the quarter day in 36526.25, which is 6 hours of 36,000,000,000 ticks.
    EXPECT_EQ(ft, 125911584000000000LL + 6 * 36'000'000'000LL);
    DATE date = 0;
    ASSERT_EQ(converter->FileTimeToDate(ft, &date), S_OK);
    // Exact comparison is possible because a quarter has an exact binary form.
    EXPECT_EQ(date, 36526.25);
    BSTR text = nullptr;
    ASSERT_EQ(converter->FormatFileTime(ft, &text), S_OK);
    // The instant falls on a whole second; with milliseconds the default text would have 23
    // characters.
    EXPECT_EQ(SysStringLen(text), 19u); // "YYYY-MM-DD hh:mm:ss" in whatever zone the test runs
    SysFreeString(text);
    converter->Release();
}

TEST_F(KvTimeService, MembersRefuseBadArgumentsAndWriteNothing) {
    IKvTimeConverter* converter = Create<IKvTimeConverter>(CLSID_KvTimeConverter);
    IKvTimeSettings* settings = Create<IKvTimeSettings>(CLSID_KvTimeSettings);
    ASSERT_NE(converter, nullptr);
    ASSERT_NE(settings, nullptr);

    LONGLONG ft = 42;
    DATE date = 42.0;
    BSTR text = reinterpret_cast<BSTR>(&ft); // a sentinel that must survive
    // This pointer is only compared, never read as text or freed, since it points at ft and not at
    // a real BSTR.
    const BSTR sentinel = text;
    struct Case {
        const char* what;
        HRESULT got;
        HRESULT expected;
    };
    // The calls run while the table is being filled, and rows share ft, date and text. The three
    // checks after the loop therefore cover every refused call at once. The date -109206 is one
    // day before 1 January 1601, the first day a file time can express.
    const Case cases[] = {
        {"FormatFileTime null text", converter->FormatFileTime(0, nullptr), E_POINTER},
        {"FormatFileTime negative", converter->FormatFileTime(-1, &text), E_INVALIDARG},
        {"DateToFileTime null out", converter->DateToFileTime(0.0, nullptr), E_POINTER},
        {"DateToFileTime NaN", converter->DateToFileTime(std::nan(""), &ft), E_INVALIDARG},
        {"DateToFileTime before 1601", converter->DateToFileTime(-109206.0, &ft), E_INVALIDARG},
        {"FileTimeToDate null out", converter->FileTimeToDate(0, nullptr), E_POINTER},
        {"FileTimeToDate negative", converter->FileTimeToDate(-5, &date), E_INVALIDARG},
        {"GetElapsedAsHours null out", settings->GetElapsedAsHours(nullptr), E_POINTER},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_EQ(ft, 42);
    EXPECT_EQ(date, 42.0);
    EXPECT_EQ(text, sentinel);
    converter->Release();
    settings->Release();
}

TEST_F(KvTimeService, ElapsedAsHoursIsOnePerUserSettingDefaultingToTrue) {
    IKvTimeSettings* first = Create<IKvTimeSettings>(CLSID_KvTimeSettings);
    IKvTimeSettings* second = Create<IKvTimeSettings>(CLSID_KvTimeSettings);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Starts as false, so a getter that answered S_OK without writing would fail the check for the
    // default.
    VARIANT_BOOL value = 0;
    ASSERT_EQ(first->GetElapsedAsHours(&value), S_OK);
    EXPECT_EQ(value, VARIANT_TRUE);

    ASSERT_EQ(first->SetElapsedAsHours(VARIANT_FALSE), S_OK);
    ASSERT_EQ(second->GetElapsedAsHours(&value), S_OK);
    EXPECT_EQ(value, VARIANT_FALSE);
    // VARIANT_TRUE is -1, so reading it back after storing 5 shows that the value is normalized
    // and not kept as given.
    ASSERT_EQ(second->SetElapsedAsHours(5), S_OK); // any non-zero value is true
    ASSERT_EQ(first->GetElapsedAsHours(&value), S_OK);
    EXPECT_EQ(value, VARIANT_TRUE);
    first->Release();
    second->Release();
}

TEST_F(KvTimeService, SharedInstancesCountTheirHolders) {
    const long live = CCmdTarget::GetLiveObjectCount();
    IKvTimeConverter* a = KvTimeShared::AcquireConverter();
    IKvTimeConverter* b = KvTimeShared::AcquireConverter();
    IKvTimeSettings* s = KvTimeShared::AcquireSettings();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(KvTimeShared::ConverterHolders(), 2);
    EXPECT_EQ(KvTimeShared::SettingsHolders(), 1);
    // Three holders but two objects: a and b share one converter, and s has the settings.
    EXPECT_EQ(CCmdTarget::GetLiveObjectCount(), live + 2);

    // Releasing also clears the caller's pointer, which is why the second ReleaseSettings below
    // receives null and leaves the count alone.
    KvTimeShared::ReleaseConverter(a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(KvTimeShared::ConverterHolders(), 1);
    KvTimeShared::ReleaseConverter(b);
    KvTimeShared::ReleaseSettings(s);
    KvTimeShared::ReleaseSettings(s); // null: nothing happens
    EXPECT_EQ(KvTimeShared::ConverterHolders(), 0);
    EXPECT_EQ(KvTimeShared::SettingsHolders(), 0);
    EXPECT_EQ(CCmdTarget::GetLiveObjectCount(), live); // forgotten with the last holder
    EXPECT_TRUE(GetRecordedMessageBoxes().empty());
}

TEST_F(KvTimeService, MissingComponentIsReportedOncePerFailedHolder) {
    // With the factories gone the shared converter cannot be created, which stands for a component
    // that is not registered.
    KvTimeModule::RevokeClassFactories();
    EXPECT_EQ(KvTimeShared::AcquireConverter(), nullptr);
    // A failed request counts no holder, so there is nothing to release for it.
    EXPECT_EQ(KvTimeShared::ConverterHolders(), 0);
    ASSERT_EQ(GetRecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(GetRecordedMessageBoxes()[0].text, u"KvTime control not registered");

    // Registered again, the next holder gets a working instance.
    KvTimeModule::RegisterClassFactories();
    IKvTimeConverter* converter = KvTimeShared::AcquireConverter();
    ASSERT_NE(converter, nullptr);
    // One and not two: the failed request before it left no trace in the count.
    EXPECT_EQ(KvTimeShared::ConverterHolders(), 1);
    KvTimeShared::ReleaseConverter(converter);
}
