// Texts of instants in a format and a zone, zone names, and the settings through which hosts
// choose the converter's format and zone.
#include "kvtime/KvTimeFormat.h"
#include "TimeFixtures.h"
#include "kvtime/IKvTimeConverter.h"
#include "kvtime/IKvTimeSettings.h"
#include "kvtime/KvTimeModule.h"
#include "kvtime/KvTimeZone.h"
#include "platform/sys/WideText.h"
#include "plotvia/ComApi.h"
#include "plotvia/OleAuto.h"

#include <gtest/gtest.h>

#include <random>

using namespace std::chrono;

namespace {

// File times count ticks of 100 nanoseconds, so ten million of them make one second.
constexpr LONGLONG kSecond = 10'000'000;
constexpr LONGLONG kHour = 3600 * kSecond;

// Folds status and text into one string: a refusal becomes "(false)", so refused inputs can stand
// as rows beside accepted ones. The text starts as "untouched", so a call that reported success
// without writing anything would show up in the comparison.
std::string Write(LONGLONG fileTime, const char* format, const char* zone) {
    std::u16string text = u"untouched";
    if (!KvTimeFormat::Write(fileTime, WideFromUtf8(format), zone, text))
        return "(false)";
    return Utf8FromWide(text);
}

TEST(KvTimeFormat, FormatsInAZone) {
    ScopedTimeZone local("Asia/Tokyo"); // "" is local time: Tokyo, +09:00 without summer time
    const LONGLONG morning = FileTimeOf(year{2026} / March / 2, 6 * kHour);
    const LONGLONG fraction = morning + 2'504'321; // 0.2504321 s later
    // Summer time in Berlin ends 25 October 2026 at 01:00 UTC: 02:30 comes twice.
    const LONGLONG autumn = FileTimeOf(year{2026} / October / 25, kHour);
    struct Case {
        LONGLONG fileTime;
        const char* format;
        const char* zone;
        const char* text;
    };
    // On 2 March neither Europe nor the United States has changed to summer time, so the winter
    // offsets apply: 06:00 UTC less 5 hours is 01:00 in New York, and less 8 hours it is 22:00 of
    // the day before in Los Angeles, which is why that row prints the date too. A width of 8 is
    // more digits than a tick has, and %8f stays in the text as written.
    const Case cases[] = {
        {morning, "%H:%M", "UTC", "06:00"},
        {morning, "%H:%M", "Europe/Berlin", "07:00"},
        {morning, "%H:%M", "America/New_York", "01:00"},
        {morning, "%H:%M", "Asia/Kolkata", "11:30"},
        {morning, "%H:%M", "", "15:00"},
        {morning, "%m-%d %H:%M", "America/Los_Angeles", "03-01 22:00"},
        {morning, "%Y-%m-%d %H:%M %Z %z", "Europe/Berlin", "2026-03-02 07:00 CET +0100"},
        {morning, "%H:%M %Z", "UTC", "06:00 UTC"},
        // Fractions appear only when asked for, truncated, never rounded up.
        {fraction, "%H:%M:%S", "UTC", "06:00:00"},
        {fraction, "%H:%M:%S.%f", "UTC", "06:00:00.250"},
        {fraction, "%S.%1f|%S.%7f", "UTC", "00.2|00.2504321"},
        {fraction, "100%% %%f %8f", "UTC", "100% %f %8f"},
        {autumn - 30 * 60 * kSecond, "%H:%M %Z", "Europe/Berlin", "02:30 CEST"},
        {autumn + 30 * 60 * kSecond, "%H:%M %Z", "Europe/Berlin", "02:30 CET"},
        // The empty format is the default text, milliseconds only when there are some.
        {morning, "", "UTC", "2026-03-02 06:00:00"},
        {fraction, "", "UTC", "2026-03-02 06:00:00.250"},
        {morning, "", "", "2026-03-02 15:00:00"},
        {-1, "%H", "UTC", "(false)"},
        {morning, "%H", "Mars/Olympus", "(false)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Write(c.fileTime, c.format, c.zone), c.text) << c.format << " in " << c.zone;
    // Checked after the whole table, refused rows included, so a call that changed TZ and returned
    // early would be noticed here.
    EXPECT_EQ(std::string(std::getenv("TZ")), "Asia/Tokyo") << "the process's zone is put back";
}

// A named zone gives the same text as the C library with that zone as the process's own.
TEST(KvTimeFormat, NamedZoneMatchesTheProcessZone) {
    std::mt19937_64 rng(17);
    // Seconds since 1601: the lower bound is the start of 1970, and the range runs to the start of
    // 2100.
    std::uniform_int_distribution<LONGLONG> pick(11'644'473'600, 11'644'473'600 + 4'102'444'800);
    // Lord Howe's summer time moves the clock by only 30 minutes, so an assumed shift of a full
    // hour would give a wrong text there.
    for (const char* zone : {"America/New_York", "Australia/Lord_Howe", "Europe/Dublin"}) {
        for (int i = 0; i < 2'000; ++i) {
            const LONGLONG seconds = pick(rng);
            // Taken before the process switches to the zone. In the other order, a Write that
            // ignored its zone argument would still give the expected text.
            const std::string named = Write(seconds * kSecond, "%F %T %Z", zone);
            // Lives for one pass of the loop, so the next named text is again made under the zone
            // the process had before.
            ScopedTimeZone process(zone);
            EXPECT_EQ(named, Write(seconds * kSecond, "%F %T %Z", "")) << zone << " " << seconds;
        }
    }
}

TEST(KvTimeZone, KnowsZonesOfTheDatabaseOnly) {
    // The empty name counts as known because it stands for local time. Names may have more than
    // two parts and may contain signs.
    for (const char* known :
         {"", "UTC", "Europe/Berlin", "America/Argentina/Buenos_Aires", "Etc/GMT+5"})
        EXPECT_TRUE(KvTimeZone::IsKnown(known)) << known;
    // A name must match exactly, letter case and trailing blanks included. Absolute paths, dot
    // segments (even those leading back to a real zone), directories, POSIX rule strings and the
    // database's own tables are refused.
    for (const char* unknown : {"Mars/Olympus", "europe/berlin", "/etc/localtime",
                                "../../../etc/passwd", "Europe/../Europe/Berlin", "Europe/",
                                "Europe", "UTC ", "CET-1CEST,M3.5.0,M10.5.0/3", "zone.tab"})
        EXPECT_FALSE(KvTimeZone::IsKnown(unknown)) << unknown;
}

class KvTimeSettingsText : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration comes first, because CoCreateInstance can only create classes whose
        // factories are known.
        ASSERT_EQ(KvTimeModule::RegisterClassFactories(), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_KvTimeSettings, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IKvTimeSettings, reinterpret_cast<void**>(&settings)),
                  S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_KvTimeConverter, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IKvTimeConverter, reinterpret_cast<void**>(&converter)),
                  S_OK);
    }
    void TearDown() override {
        // Format and zone belong to the process and outlive the two objects, so releasing those
        // would not reset them; without these calls the next test would start with this one's
        // values.
        KvTimeFormat::SetCurrentFormat(u"");
        KvTimeFormat::SetCurrentZone("");
        settings->Release();
        converter->Release();
    }
    // The converter is handed neither format nor zone, so the text shows which settings are in
    // force for the process.
    std::string Text(LONGLONG fileTime) {
        BSTR text = nullptr;
        if (FAILED(converter->FormatFileTime(fileTime, &text)))
            return "(failed)";
        std::string out = Utf8FromWide(std::u16string(text, SysStringLen(text)));
        SysFreeString(text);
        return out;
    }
    // The pointer to member lets one helper drive either setter on a chosen instance. An input
    // BSTR stays the caller's, so it is freed whatever the setter answers.
    static HRESULT Set(HRESULT (IKvTimeSettings::*setter)(BSTR), IKvTimeSettings* on,
                       const std::u16string& value) {
        BSTR text = SysAllocStringU16(value);
        const HRESULT hr = (on->*setter)(text);
        SysFreeString(text);
        return hr;
    }
    // The string a getter hands out belongs to the caller: it is copied by its stored length and
    // then freed.
    std::u16string Get(HRESULT (IKvTimeSettings::*getter)(BSTR*)) {
        BSTR text = nullptr;
        EXPECT_EQ((settings->*getter)(&text), S_OK);
        std::u16string out(text, SysStringLen(text));
        SysFreeString(text);
        return out;
    }

    IKvTimeSettings* settings = nullptr;
    IKvTimeConverter* converter = nullptr;
};

// Format and zone are one setting for the process: what one instance sets, every converter
// writes with; refused values change nothing.
TEST_F(KvTimeSettingsText, FormatAndZoneReachEveryConverter) {
    const LONGLONG morning = FileTimeOf(year{2026} / March / 2, 6 * kHour);
    EXPECT_EQ(Get(&IKvTimeSettings::GetTimeFormat), u"");
    // The zone is fixed before the first text is compared, otherwise the result would depend on
    // the machine's local zone.
    EXPECT_EQ(Set(&IKvTimeSettings::SetTimeZone, settings, u"UTC"), S_OK);
    EXPECT_EQ(Text(morning), "2026-03-02 06:00:00");
    EXPECT_EQ(Set(&IKvTimeSettings::SetTimeFormat, settings, u"%d.%m. %H:%M"), S_OK);
    EXPECT_EQ(Text(morning), "02.03. 06:00");

    EXPECT_EQ(Set(&IKvTimeSettings::SetTimeZone, settings, u"Europe/Nowhere"), E_INVALIDARG);
    EXPECT_EQ(Set(&IKvTimeSettings::SetTimeZone, settings, u"../etc/passwd"), E_INVALIDARG);
    // The 201 letters contain no conversion at all, so only the length can be the reason for the
    // refusal.
    EXPECT_EQ(Set(&IKvTimeSettings::SetTimeFormat, settings, std::u16string(201, u'x')),
              E_INVALIDARG);
    EXPECT_EQ(Get(&IKvTimeSettings::GetTimeZone), u"UTC");
    EXPECT_EQ(Get(&IKvTimeSettings::GetTimeFormat), u"%d.%m. %H:%M");

    IKvTimeSettings* other = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_KvTimeSettings, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IKvTimeSettings, reinterpret_cast<void**>(&other)),
              S_OK);
    EXPECT_EQ(Set(&IKvTimeSettings::SetTimeZone, other, u"Asia/Kolkata"), S_OK);
    // Released before the text is read, which shows that the setting does not live in the instance
    // that made it.
    other->Release();
    EXPECT_EQ(Text(morning), "02.03. 11:30");
    // Only the format goes back to its default. The zone remains Asia/Kolkata, so 06:00 UTC still
    // reads 11:30.
    EXPECT_EQ(settings->SetTimeFormat(nullptr), S_OK) << "null: the default format";
    EXPECT_EQ(Text(morning), "2026-03-02 11:30:00");
    EXPECT_EQ(settings->GetTimeFormat(nullptr), E_POINTER);
    EXPECT_EQ(settings->GetTimeZone(nullptr), E_POINTER);
}

} // namespace
