// Number texts by a dataset's number format: one table of values, formats and expected texts.
#include "module/KvMfcOleVariant.h"

#include "platform/sys/Locale.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks how a variant's value becomes text under a number format of three integers: length, whole
// and radix. One table drives a FormatNumber call per row and compares both the result code and
// the text. Two more tests cover types that have no text and a locale with a decimal comma. The
// locale and the decimal separator remembered by the variant class are shared by the tests, so the
// fixture resets both together before and after each one.
KvMfcOleVariant Error(SCODE code) {
    KvMfcOleVariant v;
    v.vt = VT_ERROR;
    v.scode = code;
    return v;
}

class KvMfcOleVariantTest : public ::testing::Test {
protected:
    void SetUp() override { UseLocale("en_US"); }
    void TearDown() override { UseLocale(nullptr); }
    // The override comes first and the separator is dropped after it, so the next formatting looks
    // the separator up under the new locale.
    static void UseLocale(const char* name) {
        SetLocaleOverride(name);
        KvMfcOleVariant::ForgetDecimalSeparator();
    }
};

} // namespace

TEST_F(KvMfcOleVariantTest, TextsByTypeAndFormat) {
    struct Case {
        KvMfcOleVariant value;
        int length, whole, radix;
        const char16_t* text;
    };
    // Length 8 with whole 3 gives three decimals, while a zero length or whole gives the shortest
    // text. In the scientific rows whole 35 yields two decimals and 34 yields one. Radix 0 reads
    // an integer as tenths of a second: 36615 is 3661.5 seconds, so 1 hour, 1 minute and 1.5
    // seconds.
    const Case cases[] = {
        // floating point: fixed, shortest, scientific
        {KvMfcOleVariant(42.5), 8, 3, 10, u"42.500"},
        {KvMfcOleVariant(-42.5), 8, 3, 10, u"-42.500"},
        {KvMfcOleVariant(42.7), 5, 3, 10, u"43"}, // L - W < 3: no decimals
        {KvMfcOleVariant(42.5), 0, 3, 10, u"42.5"},
        {KvMfcOleVariant(0.25f), 6, 0, 10, u"0.25"},
        {KvMfcOleVariant(std::nan("")), 8, 3, 10, u"NaN"},
        {KvMfcOleVariant(12345.0), 10, 35, 10, u"1.23E+004"},
        {KvMfcOleVariant(-0.00123), 10, 35, 10, u"-1.23E-003"},
        {KvMfcOleVariant(12345.0), 7, 35, 10, u"1.23E+4"}, // L = n + 4: exponent unpadded
        {KvMfcOleVariant(1.5), 7, 35, 10, u"1.50E+"},      // ... and absent when 0
        {KvMfcOleVariant(9.999), 8, 34, 10, u"1.0E+01"},   // rounding carries into the exponent
        // 16- and 32-bit integers
        {KvMfcOleVariant(short(42)), 5, 0, 10, u"   42"},
        {KvMfcOleVariant(LONG(-42)), 0, 0, 10, u"-42"},
        {KvMfcOleVariant(LONG(255)), 4, 0, 16, u"  FF"},
        {KvMfcOleVariant(LONG(255)), 4, 2, 16, u"255"},
        {KvMfcOleVariant(LONG(-7)), 4, 0, -10, u"4294967289"},
        {KvMfcOleVariant(LONG(36615)), 11, 0, 0, u"+01:01:01.5"},
        {KvMfcOleVariant(LONG(-36615)), 11, 0, 0, u"-01:01:01.5"},
        {KvMfcOleVariant(LONG(36615)), 9, 0, 0, u"+1:01:01.5"},
        {KvMfcOleVariant(LONG(36615)), 7, 0, 0, u"+1 :01:01.5"},
        {KvMfcOleVariant(short(1234)), 11, 0, 0, u"+00:02:03.4"}, // 16 bits: no hours
        {KvMfcOleVariant(short(255)), 4, 0, 16, u"255"},          // 16 bits: no hexadecimal
        // the other types
        {KvMfcOleVariant(true), 8, 3, 10, u"True"},
        {KvMfcOleVariant(short(0), VT_BOOL), 0, 0, 0, u"False"},
        {KvMfcOleVariant(BYTE(0xAB)), 8, 3, 10, u"0xAB"},
        {Error(DISP_E_PARAMNOTFOUND), 8, 3, 10, u"0x80020004"},
        {KvMfcOleVariant(u"as it is"), 8, 3, 10, u"as it is"},
        {KvMfcOleVariant(), 8, 3, 10, u""},
    };
    for (const Case& c : cases) {
        // The old content shows whether the text is replaced; without it the empty variant's row
        // would pass even if nothing were written.
        std::u16string text = u"old";
        EXPECT_EQ(c.value.FormatNumber(c.length, c.whole, c.radix, text), S_OK);
        EXPECT_EQ(text, c.text) << "L=" << c.length << " W=" << c.whole << " R=" << c.radix;
    }
}

TEST_F(KvMfcOleVariantTest, UnhandledTypesGiveEmptyTextAndInvalidArgument) {
    KvMfcOleVariant wide;
    wide.vt = VT_I8;
    wide.llVal = 5;
    std::u16string text = u"old";
    // The call fails and still has to clear the text, so a caller never shows a stale number.
    EXPECT_EQ(wide.FormatNumber(8, 3, 10, text), E_INVALIDARG);
    EXPECT_EQ(text, u"");

    LONG referent = 5;
    KvMfcOleVariant byRef;
    // With the by-reference flag the type no longer equals VT_I4: the result is success with an
    // empty text, not the referent's 5.
    byRef.vt = VT_I4 | VT_BYREF;
    byRef.plVal = &referent;
    text = u"old";
    EXPECT_EQ(byRef.FormatNumber(8, 3, 10, text), S_OK);
    EXPECT_EQ(text, u"");
    byRef.vt = VT_EMPTY; // the referent is not the variant's to free
}

TEST_F(KvMfcOleVariantTest, DecimalPointFollowsTheUsersLocale) {
    UseLocale("de_DE");
    std::u16string text;
    ASSERT_EQ(KvMfcOleVariant(42.5).FormatNumber(8, 3, 10, text), S_OK);
    EXPECT_EQ(text, u"42,500");
    // The shortest form takes the separator from the locale as well, not only the fixed form
    // above.
    ASSERT_EQ(KvMfcOleVariant(42.5).FormatNumber(0, 0, 10, text), S_OK);
    EXPECT_EQ(text, u"42,5");
    // Integer texts have no decimal point to change.
    ASSERT_EQ(KvMfcOleVariant(LONG(36615)).FormatNumber(11, 0, 0, text), S_OK);
    EXPECT_EQ(text, u"+01:01:01.5");
}
