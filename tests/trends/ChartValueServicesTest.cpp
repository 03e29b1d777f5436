// The chart's value services that trends and annotations call: relative time texts, host arrays
// mapped to pixels, and the time axis refresh from the chart time scale.
#include "control/KvPlotvia.h"
#include "platform/sys/Locale.h"
#include "platform/sys/RegistryStore.h"
#include "plotvia/OleAuto.h"
#include "plotvia/PlotviaHost.h"
#include "scales/KvTimeScale.h"

#include <gtest/gtest.h>

namespace {

// Times are FILETIME ticks of 100 ns, so one second is 10,000,000 of them and the hour set in the
// first test is 3600 times that.
constexpr LONGLONG kSecond = 10000000;
constexpr LONGLONG kBase = 134000000000000000LL;

// Gives each test a control of its own in a headless host window. The tests call the C++ chart
// object behind the control directly instead of going through its interfaces.
class ChartServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before PlotviaStart, so that start-up and the control already run with the store
        // switched to memory.
        RegistryStore::Instance().UseMemory();
        ASSERT_TRUE(PlotviaStart("headless"));
        host = PlotviaCreateHostWindow(400, 300);
        control = PlotviaCreateControl(host);
        // The cast gives null if the object behind the interface is of another class. The pointer
        // is borrowed: TearDown releases only control, and chart must not be used after that.
        chart = dynamic_cast<KvPlotvia*>(CCmdTarget::FromIDispatch(control));
        ASSERT_NE(chart, nullptr);
    }
    void TearDown() override {
        PlotviaReleaseControl(control);
        PlotviaStop();
    }

    HWND host = nullptr;
    IUnknown* control = nullptr;
    KvPlotvia* chart = nullptr;
};

TEST_F(ChartServicesTest, RelativeTimeTexts) {
    KvTimeScale* scale = chart->GetTimeScale();
    scale->SetFileTimeRange(kBase, kBase + 3600 * kSecond);
    scale->PutShowRelative(VARIANT_TRUE);
    WCHAR sep[11] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, sep, 11);
    // The expected text is built with the user's own time separator, so the 90 second case holds
    // under any locale; a colon stands in when the call leaves the buffer empty.
    const std::u16string s = sep[0] != 0 ? std::u16string(sep) : u":";
    // Offsets count from the start of the range. Below a minute the text is the bare seconds
    // padded to two places, 90 seconds become 01 and 30 around the separator, and a time before
    // the start gets a minus sign.
    const struct {
        LONGLONG offset;
        std::u16string text;
    } cases[] = {{5 * kSecond, u" 5"},
                 {59 * kSecond, u"59"},
                 {90 * kSecond, u"01" + s + u"30"},
                 {-30 * kSecond, u"-30"}};
    for (const auto& c : cases) {
        // Starting with a text shows that MakeTimeText replaces the string and does not append to
        // it.
        std::u16string text = u"unchanged";
        chart->MakeTimeText(kBase + c.offset, text);
        EXPECT_EQ(text, c.text) << c.offset / kSecond;
    }
    scale->PutShowRelative(VARIANT_FALSE);
    std::u16string absolute;
    chart->MakeTimeText(kBase, absolute);
    EXPECT_FALSE(absolute.empty()) << "formatted by the time converter";
}

// The caller owns the array. In MapValuesToPixels it is handed to a VARIANT, whose VariantClear
// then frees it.
SAFEARRAY* Int32Array(std::initializer_list<LONG> values) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(values.size()));
    LONG i = 0;
    for (LONG v : values) {
        SafeArrayPutElement(a, &i, &v);
        ++i;
    }
    return a;
}

std::vector<LONG> Pixels(SAFEARRAY* a) {
    std::vector<LONG> out;
    // These starting bounds make the loop run zero times if the bound calls set nothing, so the
    // result is an empty vector.
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(a, 1, &lo);
    SafeArrayGetUBound(a, 1, &hi);
    for (LONG i = lo; i <= hi; ++i) {
        LONG v = 0;
        SafeArrayGetElement(a, &i, &v);
        out.push_back(v);
    }
    return out;
}

VARIANT Number(double v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_R8;
    x.dblVal = v;
    return x;
}

TEST_F(ChartServicesTest, MapValuesToPixels) {
    VARIANT values;
    VariantInit(&values);
    values.vt = VT_ARRAY | VT_I4;
    values.parray = Int32Array({0, 500, 1000, 250});
    // The mapping is linear: 250 is a quarter of 0..1000 and lands at 125 of 0..500. The returned
    // array belongs to the caller, who destroys it after each call.
    SAFEARRAY* pixels = chart->MapValuesToPixels(values, Number(0), Number(1000), 0, 500);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(Pixels(pixels), (std::vector<LONG>{0, 250, 500, 125}));
    SafeArrayDestroy(pixels);

    // Equal bounds put every value at the pixel of the minimum.
    pixels = chart->MapValuesToPixels(values, Number(7), Number(7), 40, 90);
    EXPECT_EQ(Pixels(pixels), (std::vector<LONG>{40, 40, 40, 40}));
    SafeArrayDestroy(pixels);
    VariantClear(&values);

    // Texts are no numbers: an array of zeros of the same length.
    VARIANT texts;
    VariantInit(&texts);
    texts.vt = VT_ARRAY | VT_BSTR;
    texts.parray = SafeArrayCreateVector(VT_BSTR, 0, 3);
    pixels = chart->MapValuesToPixels(texts, Number(0), Number(1), 0, 100);
    EXPECT_EQ(Pixels(pixels), (std::vector<LONG>{0, 0, 0}));
    SafeArrayDestroy(pixels);
    VariantClear(&texts);

    // A single number is not an array, and the answer is null, not an array of one element.
    EXPECT_EQ(chart->MapValuesToPixels(Number(3), Number(0), Number(1), 0, 100), nullptr);
}

TEST_F(ChartServicesTest, TheTimeAxisFollowsTheTimeScale) {
    KvTimeScale* scale = chart->GetTimeScale();
    scale->SetFileTimeRange(kBase, kBase + 60 * kSecond);
    EXPECT_EQ(chart->GetXAxis().GetAxisKind(), 1);
    scale->PutIsVisible(VARIANT_FALSE);
    // Read straight after the setter with no message pumping between, so the axis has to be
    // refreshed within PutIsVisible itself.
    EXPECT_EQ(chart->GetXAxis().GetAxisKind(), 0) << "a hidden time scale leaves the axis empty";
    scale->PutIsVisible(VARIANT_TRUE);
    EXPECT_EQ(chart->GetXAxis().GetAxisKind(), 1);
}

} // namespace
