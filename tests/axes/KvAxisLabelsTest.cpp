// Label texts of value and time axes: evenly spaced values printed with the axis format, relative
// values, elapsed times with the user's separator, and absolute times from the time service.
#include "axes/KvAxisLabels.h"
#include "axes/KvLabelFormat.h"
#include "kvtime/IKvTimeConverter.h"
#include "kvtime/KvTimeModule.h"
#include "platform/sys/Locale.h"
#include "platform/sys/RegistryStore.h"
#include "platform/sys/WideText.h"
#include "plotvia/ComApi.h"
#include "plotvia/OleAuto.h"
#include "trends/KvTrend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Labels = std::vector<std::u16string>;

constexpr __int64 kSecond = 10000000LL;
constexpr __int64 kMinute = 60 * kSecond;
constexpr __int64 kHour = 60 * kMinute;
constexpr __int64 kDay = 24 * kHour;
// Some instant in 2024, as a file time.
constexpr __int64 kBase = 133500000000000000LL;

// Writes "|" only once some text is there, so leading empty labels leave no trace: three empty
// labels join to "", just like an empty list.
std::string Join(const Labels& labels) {
    std::string out;
    for (const auto& l : labels)
        out += (out.empty() ? "" : "|") + Utf8FromWide(l);
    return out;
}

// One good sample; its display text exists only for values of 50 and more.
class HalfFormattingSource : public IKvSampleSource {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid != IID_IUnknown && iid != IID_IKvSampleSource)
            return E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    // Only counts: the object lives on the test's stack, so reaching zero must not delete it.
    ULONG Release() override { return --m_refs; }
    HRESULT GetCount(LONG* count) override {
        *count = 1;
        return S_OK;
    }
    HRESULT GetItem(LONG, tagSampleStruct* sample) override { return GetSample(0, sample); }
    HRESULT GetSampleForTime(LONGLONG, VARIANT_BOOL, tagSampleStruct* s) override {
        return GetSample(0, s);
    }
    HRESULT GetPositionForTime(LONGLONG, LONG* position) override {
        *position = 1;
        return S_OK;
    }
    HRESULT GetMinValue(double* v) override {
        *v = 10;
        return S_OK;
    }
    HRESULT GetMaxValue(double* v) override {
        *v = 10;
        return S_OK;
    }
    // GetItem and GetSampleForTime also end here, and neither index nor time has any influence.
    // Clearing the structure first leaves the fields not set below at zero.
    HRESULT GetSample(LONG, tagSampleStruct* sample) override {
        *sample = {};
        sample->time = 133500000000000000LL;
        sample->value.vt = VT_R8;
        sample->value.dblVal = 10;
        sample->quality = -1;
        sample->isValid = VARIANT_TRUE;
        return S_OK;
    }
    // Fails below 50 without touching the text, which makes the axis fall back to its own format
    // for such values. For 50 it returns "50 bar" in a new BSTR that the caller must free.
    HRESULT FormatValue(VARIANT value, BSTR* text) override {
        if (value.dblVal < 50)
            return E_FAIL;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f bar", value.dblVal);
        std::u16string wide(buffer, buffer + std::strlen(buffer));
        *text = SysAllocString(wide.c_str());
        return S_OK;
    }

private:
    ULONG m_refs = 1;
};

class TimeAxisLabels : public ::testing::Test {
protected:
    // The locale is pinned because relative time labels take their separator from it. The class
    // factories are registered because absolute labels need the time converter; one test revokes
    // them, and this brings them back for the next.
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        SetLocaleOverride("en_US");
        ASSERT_EQ(KvTimeModule::RegisterClassFactories(), S_OK);
    }
    void TearDown() override { SetLocaleOverride(nullptr); }
};

} // namespace

TEST(ValueAxisLabels, EvenlySpacedTexts) {
    // Labels are spaced by (maximum - minimum) / (count - 1): 0 to 100 with 5 labels steps by 100
    // / 4 = 25, and 100 to 0 with 3 labels steps by -50. A relative axis prints the value less the
    // base, so 0, 50 and 100 with base 50 become -50, 0 and 50. A count of 0 gives no labels.
    struct Case {
        double minimum, maximum;
        int count;
        const char16_t* format;
        bool relative;
        double base;
        const char* expected;
    } cases[] = {
        {0, 100, 5, u"", false, 0, "0|25|50|75|100"},
        {0, 1, 3, u"", false, 0, "0|0.5|1"},
        {0, 100, 3, u"", true, 50, "-50|0|50"},
        {100, 0, 3, u"", false, 0, "100|50|0"},
        {0, 100, 0, u"", false, 0, ""},
        {0, 1e7, 2, u"", false, 0, "0|1E+07"},
        {0, 3, 3, u"%.2f V", false, 0, "0.00 V|1.50 V|3.00 V"},
        {0, 50, 2, u"%5.1f%%", false, 0, "  0.0%| 50.0%"},
        // A format that does not print one number is not used.
        {0, 1, 2, u"%s", false, 0, "0|1"},
        {0, 1, 2, u"%d", false, 0, "0|1"},
        {0, 1, 2, u"%g %g", false, 0, "0|1"},
        {0, 1, 2, u"%n", false, 0, "0|1"},
    };
    for (const auto& c : cases) {
        KvAxisLabels<double> axis(c.minimum, c.maximum, c.count);
        axis.SetFormat(c.format);
        axis.SetBase(c.base);
        axis.SetRelative(c.relative);
        EXPECT_EQ(Join(axis.GetLabels()), c.expected)
            << c.minimum << ".." << c.maximum << " count " << c.count << " format "
            << Utf8FromWide(c.format);
    }
}

TEST(ValueAxisLabels, EverySetterRecomputesAndResetDoesNot) {
    KvAxisLabels<double> axis(0, 10, 3);
    axis.SetRange(0, 20);
    EXPECT_EQ(Join(axis.GetLabels()), "0|10|20");
    axis.SetLabelCount(5);
    EXPECT_EQ(Join(axis.GetLabels()), "0|5|10|15|20");
    // Reset stores the range and count only; the old texts stay until Compute runs, which then
    // gives 0 and 1 for two labels.
    axis.Reset(0, 1, 2);
    EXPECT_EQ(Join(axis.GetLabels()), "0|5|10|15|20");
    axis.Compute();
    EXPECT_EQ(Join(axis.GetLabels()), "0|1");
    // One label has no step: it shows the minimum.
    axis.SetLabelCount(1);
    EXPECT_EQ(Join(axis.GetLabels()), "0");
}

TEST(ValueAxisLabels, TrendTextsWithTheLabelFormatWhereTheTrendHasNone) {
    HalfFormattingSource source;
    KvTrend* trend = new KvTrend;
    ASSERT_EQ(trend->InitFromSamples(&source), S_OK);
    KvAxisLabels<double> axis(0, 100, 3);
    axis.SetFormat(u"%.1f");
    axis.SetValueFormatter(trend);
    // At 0 the source fails, so the label format gives "0.0"; at 50 and 100 the source's own texts
    // are used.
    axis.Compute();
    EXPECT_EQ(Join(axis.GetLabels()), "0.0|50 bar|100 bar");
    std::u16string text;
    axis.FormatValue(20, text); // a single value falls back to "%g", not to the label format
    EXPECT_EQ(Utf8FromWide(text), "20");
    trend->ExternalRelease();
}

TEST(ValueAxisLabels, SingleValuesUsePlainFormat) {
    KvAxisLabels<double> axis(0, 1, 2);
    axis.SetFormat(u"%.3f");
    std::u16string text;
    axis.FormatValue(0.25, text);
    EXPECT_EQ(Utf8FromWide(text), "0.25");
}

TEST(LabelFormat, ElapsedTimes) {
    // Below a minute only seconds appear, padded with a space, and fractions are cut: 59.9 s shows
    // 59. From a minute on, minutes and seconds are padded with zeros, hours with a space. With
    // asHours a day and 2 hours give 26; without it the day count stands in front. INT64_MIN is
    // 922337203685 whole seconds, that is 256204778 hours, 48 minutes and 5 seconds.
    struct Case {
        __int64 ticks;
        bool asHours;
        const char* expected;
    } cases[] = {
        {0, true, " 0"},
        {5 * kSecond, true, " 5"},
        {59 * kSecond + 9 * kSecond / 10, true, "59"},
        {90 * kSecond, true, "01:30"},
        {-5 * kMinute, true, "-05:00"},
        {-30 * kSecond, true, "-30"},
        {3 * kHour + 2 * kMinute + 1 * kSecond, true, " 3:02:01"},
        {kDay + 2 * kHour + 3 * kMinute + 4 * kSecond, true, "26:03:04"},
        {kDay + 2 * kHour + 3 * kMinute + 4 * kSecond, false, "1  2:03:04"},
        {25 * kHour, false, "1  1:00:00"},
        // The most negative tick count has no positive counterpart; it must not overflow.
        {INT64_MIN, true, "-256204778:48:05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8FromWide(KvLabelFormat::Elapsed(c.ticks, u":", c.asHours)), c.expected)
            << c.ticks;
    EXPECT_EQ(Utf8FromWide(KvLabelFormat::Elapsed(90 * kSecond, u" h ", true)), "01 h 30");
}

TEST_F(TimeAxisLabels, RelativeLabelsUseTheUsersSeparator) {
    KvAxisLabels<__int64> axis(kBase, kBase + 90 * kSecond, 4);
    // No base has been set yet, and the labels count from the start of the axis: 90 s over 4
    // labels gives steps of 30 s.
    axis.SetRelative(true);
    EXPECT_EQ(Join(axis.GetLabels()), " 0|30|01:00|01:30");
    axis.SetBase(kBase + 60 * kSecond);
    EXPECT_EQ(Join(axis.GetLabels()), "-01:00|-30| 0|30");

    SetLocaleOverride("fi_FI"); // time separator "."
    axis.SetBase(kBase);
    EXPECT_EQ(Join(axis.GetLabels()), " 0|30|01.00|01.30");
}

TEST_F(TimeAxisLabels, AbsoluteLabelsAreTheConvertersTexts) {
    IKvTimeConverter* converter = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_KvTimeConverter, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IKvTimeConverter, reinterpret_cast<void**>(&converter)),
              S_OK);
    KvAxisLabels<__int64> axis(kBase, kBase + 2 * kHour, 3);
    // The expected texts come from a converter call that takes no format, so "%H" must leave
    // absolute time labels unchanged.
    axis.SetFormat(u"%H");
    const Labels& labels = axis.GetLabels();
    ASSERT_EQ(labels.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        BSTR text = nullptr;
        ASSERT_EQ(converter->FormatFileTime(kBase + i * kHour, &text), S_OK);
        EXPECT_EQ(labels[i], std::u16string(text, SysStringLen(text)));
        SysFreeString(text);
    }
    converter->Release();
}

TEST_F(TimeAxisLabels, ExtremeTimesDoNotOverflow) {
    // A host may hand over any 64-bit pattern as a file time.
    KvAxisLabels<__int64> axis(INT64_MIN, INT64_MAX, 3);
    // The span of 2^64 - 1 ticks, halved as an integer, gives a step of 2^63 - 1, so the labels
    // lie at -2^63, -1 and 2^63 - 2. Less the base of 2^63 - 1, the middle one is exactly -2^63,
    // while the first would fall below the 64-bit range.
    axis.SetBase(INT64_MAX);
    axis.SetRelative(true);
    // The first difference is held at the most negative tick count; the last label lies one
    // tick before the base.
    EXPECT_EQ(Join(axis.GetLabels()), "-256204778:48:05|-256204778:48:05|- 0");
}

TEST_F(TimeAxisLabels, WithoutTheTimeServiceAbsoluteLabelsAreEmpty) {
    KvTimeModule::RevokeClassFactories();
    KvAxisLabels<__int64> axis(kBase, kBase + kHour, 3);
    // The vectors are compared directly, because Join would give "" for three empty labels as well
    // as for none.
    EXPECT_EQ(axis.GetLabels(), (Labels{u"", u"", u""}));
    // Elapsed times are formatted without the converter, so they still appear after the
    // revocation.
    axis.SetRelative(true);
    EXPECT_EQ(Join(axis.GetLabels()), " 0|30:00| 1:00:00");
}
