// Strings, variant copies and coercion, and safe arrays.
#include "platform/ole/COleVariant.h"
#include "platform/sys/Locale.h"
#include "plotvia/OleAuto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>

namespace {

// Checks BSTR handling, variant copying and conversion, date text and safe arrays through their
// C-style functions. Small helpers build variants of chosen types, and Show turns a result into
// text so that one table can compare conversions to many types. Conversions depend on a
// process-wide locale override, which the tests that set it put back at their end. Ownership runs
// through the whole file: strings and arrays handed out by a call are freed by the test, while
// those placed in a COleVariant belong to it.
COleVariant Cy(LONGLONG scaled) {
    CY c;
    c.int64 = scaled;
    return COleVariant(c);
}

COleVariant Ui4(ULONG v) {
    COleVariant out;
    // The tag decides which member is read, so it has to be set together with ulVal.
    out.vt = VT_UI4;
    out.ulVal = v;
    return out;
}

COleVariant Null() {
    COleVariant out;
    // Null is a type of its own, not an empty variant: the conversion table expects it to be
    // refused for VT_I4, while an empty one becomes 0.
    out.vt = VT_NULL;
    return out;
}

// The value of a converted variant as text, for comparing across types.
std::string Show(const VARIANT& v) {
    switch (v.vt) {
    case VT_I2:
    case VT_BOOL:
        // VT_BOOL shares the 16-bit member with VT_I2, so true shows as -1.
        return std::to_string(v.iVal);
    case VT_I4:
        return std::to_string(v.lVal);
    case VT_UI1:
        return std::to_string(v.bVal);
    case VT_UI4:
        return std::to_string(v.ulVal);
    case VT_R8:
    case VT_DATE: {
        char buf[40];
        // Ten significant digits hide the rounding noise of binary fractions while still telling
        // values such as 45351.25 apart.
        std::snprintf(buf, sizeof buf, "%.10g", v.dblVal);
        return buf;
    }
    case VT_CY:
        // The scaled integer is shown undivided, so the comparison is exact: 1.2346 appears as
        // 12346/10000.
        return std::to_string(v.cyVal.int64) + "/10000";
    case VT_BSTR:
        return "\"" + BstrToUtf8(v.bstrVal) + "\"";
    case VT_EMPTY:
        return "empty";
    case VT_NULL:
        return "null";
    default:
        return "vt" + std::to_string(v.vt);
    }
}

TEST(BstrTest, LengthPrefixedAndNullSafe) {
    // The length is passed explicitly because a search for the terminator would stop after two
    // characters. It counts 16-bit units, hence 5 characters and 10 bytes, with a terminator added
    // at index 5.
    BSTR s = SysAllocStringLen(u"ab\0cd", 5); // embedded zero kept
    EXPECT_EQ(SysStringLen(s), 5u);
    EXPECT_EQ(SysStringByteLen(s), 10u);
    EXPECT_EQ(s[5], 0);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    // The call takes the address of s because it replaces the string and may move it; the old
    // pointer must not be used afterwards.
    EXPECT_TRUE(SysReAllocString(&s, u"xyz"));
    EXPECT_EQ(BstrToU16(s), u"xyz");
    SysFreeString(s);
    SysFreeString(nullptr);
    // Length is counted after conversion to UTF-16: the text takes 7 bytes in UTF-8 but only 5
    // units here.
    BSTR u = SysAllocStringUtf8("Grüße");
    EXPECT_EQ(SysStringLen(u), 5u);
    EXPECT_EQ(BstrToUtf8(u), "Grüße");
    SysFreeString(u);
}

TEST(VariantTest, CopiesAreDeepAndByReferenceIsFollowed) {
    COleVariant text(u"hello");
    COleVariant copy(text);
    // Each variant frees its own string when destroyed, so a shared pointer would be freed twice.
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    EXPECT_EQ(BstrToU16(copy.bstrVal), u"hello");

    LONG target = 5;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &target;
    COleVariant value;
    // VariantCopyInd follows the pointer and stores the number itself. Changing target afterwards
    // leaves value at 5, and the by-reference flag is gone from its type.
    ASSERT_EQ(VariantCopyInd(&value, &ref), S_OK);
    target = 6;
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 5);

    VARIANT bad;
    VariantInit(&bad);
    // VariantClear has to know the type to decide what to free, so it refuses a tag it does not
    // recognise.
    bad.vt = 0x0FFF;
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
}

struct Coercion {
    COleVariant from;
    VARTYPE to;
    USHORT flags;
    HRESULT hr;
    // Failing rows leave this empty, and it is not compared for them.
    std::string expected; // Show() of the result when hr is S_OK
};

TEST(VariantTest, ChangeTypeFollowsTheUsualCoercions) {
    // Pins the decimal separator to a point, so that rows such as 12.5 do not depend on the
    // machine's settings.
    SetLocaleOverride("en_US");
    // Numbers round to the nearest integer with halves going to the even one, also from currency:
    // 25000 is 2.5 and gives 2, 35000 is 3.5 and gives 4. Range is checked after scaling, so 1e16
    // overflows currency because 1e20 exceeds 64 bits. Dates count days from 30 December 1899.
    // Below zero the whole part counts backwards but the fraction still runs forwards through the
    // day, so -1.25 is 06:00 on 29 December.
    const Coercion cases[] = {
        {COleVariant(LONG{7}), VT_R8, 0, S_OK, "7"},
        {COleVariant(2.5), VT_I4, 0, S_OK, "2"}, // halves round to even
        {COleVariant(3.5), VT_I4, 0, S_OK, "4"},
        {COleVariant(-2.5), VT_I4, 0, S_OK, "-2"},
        {COleVariant(-0.6), VT_I2, 0, S_OK, "-1"},
        {COleVariant(1e10), VT_I4, 0, DISP_E_OVERFLOW, ""},
        {COleVariant(40000.0), VT_I2, 0, DISP_E_OVERFLOW, ""},
        {COleVariant(LONG{-1}), VT_UI1, 0, DISP_E_OVERFLOW, ""},
        {Ui4(4000000000u), VT_I4, 0, DISP_E_OVERFLOW, ""},
        {COleVariant(std::nan("")), VT_I4, 0, DISP_E_OVERFLOW, ""},
        {COleVariant(LONG{2}), VT_BOOL, 0, S_OK, "-1"},
        {COleVariant(0.0), VT_BOOL, 0, S_OK, "0"},
        {COleVariant(true), VT_I4, 0, S_OK, "-1"},
        {COleVariant(true), VT_BSTR, 0, S_OK, "\"-1\""},
        {COleVariant(true), VT_BSTR, VARIANT_ALPHABOOL, S_OK, "\"True\""},
        {COleVariant(u"12.5"), VT_R8, 0, S_OK, "12.5"},
        {COleVariant(u" 42 "), VT_I4, 0, S_OK, "42"},
        {COleVariant(u"-1e3"), VT_I4, 0, S_OK, "-1000"},
        {COleVariant(u"3000000000"), VT_I4, 0, DISP_E_OVERFLOW, ""},
        {COleVariant(u"abc"), VT_R8, 0, DISP_E_TYPEMISMATCH, ""},
        {COleVariant(u""), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
        {COleVariant(u"1.2.3"), VT_R8, 0, DISP_E_TYPEMISMATCH, ""},
        {COleVariant(u"true"), VT_BOOL, 0, S_OK, "-1"},
        {COleVariant(u"False"), VT_BOOL, 0, S_OK, "0"},
        {COleVariant(12.5), VT_BSTR, 0, S_OK, "\"12.5\""},
        {COleVariant(0.1), VT_BSTR, 0, S_OK, "\"0.1\""},
        {COleVariant(1e20), VT_BSTR, 0, S_OK, "\"1E+20\""},
        {COleVariant(LONG{-3}), VT_BSTR, 0, S_OK, "\"-3\""},
        {COleVariant(1.5, VT_DATE), VT_BSTR, 0, S_OK, "\"1899-12-31 12:00:00\""},
        {COleVariant(45351.0, VT_DATE), VT_BSTR, 0, S_OK, "\"2024-02-29\""},
        {COleVariant(0.25, VT_DATE), VT_BSTR, 0, S_OK, "\"06:00:00\""},
        {COleVariant(u"2024-02-29 06:00"), VT_DATE, 0, S_OK, "45351.25"},
        {COleVariant(u"1899-12-29T06:00:00"), VT_DATE, 0, S_OK, "-1.25"},
        {COleVariant(u"2023-02-29"), VT_DATE, 0, DISP_E_TYPEMISMATCH, ""},
        {COleVariant(2.0), VT_DATE, 0, S_OK, "2"},
        {COleVariant(1e9), VT_DATE, 0, DISP_E_OVERFLOW, ""},
        // Dates outside 1 January 100 .. 31 December 9999 have no text.
        {COleVariant(1e300, VT_DATE), VT_BSTR, 0, DISP_E_OVERFLOW, ""},
        {COleVariant(-1e19, VT_DATE), VT_BSTR, 0, DISP_E_OVERFLOW, ""},
        {COleVariant(2958466.0, VT_DATE), VT_BSTR, 0, DISP_E_OVERFLOW, ""},
        {COleVariant(std::nan(""), VT_DATE), VT_BSTR, 0, DISP_E_OVERFLOW, ""},
        {COleVariant(1.23456), VT_CY, 0, S_OK, "12346/10000"},
        {Cy(12345), VT_BSTR, 0, S_OK, "\"1.2345\""},
        {Cy(-5000), VT_BSTR, 0, S_OK, "\"-0.5\""},
        {Cy(25000), VT_I4, 0, S_OK, "2"},
        {Cy(35000), VT_I4, 0, S_OK, "4"},
        {COleVariant(1e16), VT_CY, 0, DISP_E_OVERFLOW, ""},
        {COleVariant(), VT_I4, 0, S_OK, "0"},
        {COleVariant(), VT_BSTR, 0, S_OK, "\"\""},
        {Null(), VT_I4, 0, DISP_E_TYPEMISMATCH, ""},
        {Null(), VT_NULL, 0, S_OK, "null"},
    };
    for (const Coercion& c : cases) {
        // A fresh target for each row keeps one result from leaking into the next.
        COleVariant out;
        HRESULT hr = VariantChangeType(&out, &c.from, c.flags, c.to);
        EXPECT_EQ(hr, c.hr) << Show(c.from) << " -> vt " << c.to;
        // The value is compared only when success was both expected and achieved; a mismatch in
        // the codes has already been reported above.
        if (SUCCEEDED(hr) && SUCCEEDED(c.hr)) {
            EXPECT_EQ(out.vt, c.to) << Show(c.from);
            EXPECT_EQ(Show(out), c.expected) << Show(c.from) << " -> vt " << c.to;
        }
    }
    // The override outlives the test unless it is reset here.
    SetLocaleOverride(nullptr);
}

TEST(VariantTest, TextUsesTheUsersDecimalSeparator) {
    // With a comma as the separator, text with a point is refused instead of being read as some
    // other number, and output uses the comma as well.
    SetLocaleOverride("de_DE");
    COleVariant out;
    COleVariant comma(u"12,5");
    ASSERT_EQ(VariantChangeType(&out, &comma, 0, VT_R8), S_OK);
    EXPECT_DOUBLE_EQ(out.dblVal, 12.5);
    COleVariant point(u"12.5");
    EXPECT_EQ(VariantChangeType(&out, &point, 0, VT_R8), DISP_E_TYPEMISMATCH);
    COleVariant number(12.5);
    ASSERT_EQ(VariantChangeType(&out, &number, 0, VT_BSTR), S_OK);
    EXPECT_EQ(BstrToU16(out.bstrVal), u"12,5");
    SetLocaleOverride(nullptr);
}

TEST(VariantTest, InPlaceAndByReferenceSources) {
    COleVariant v(u"7");
    // Source and target are the same variant, so the text has to be read before the target is
    // cleared; clearing first would free the string being parsed.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I2), S_OK);
    EXPECT_EQ(v.vt, VT_I2);
    EXPECT_EQ(v.iVal, 7);
    double d = 2.75;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_R8;
    ref.pdblVal = &d;
    COleVariant out;
    // The by-reference source is followed before converting, and 2.75 rounds to 3 instead of being
    // cut to 2.
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_I4), S_OK);
    EXPECT_EQ(out.lVal, 3);
}

// Dates against the C library's calendar, across centuries.
TEST(VariantTest, DateTextMatchesTheCalendar) {
    // The step of 7919 days samples various months and leap years, from about 1790 to beyond the
    // year 9800, without visiting every day.
    for (long long day = -40000; day <= 2900000; day += 7919) {
        // The time of day is 3600 + 2 * 60 + 3 = 3723 seconds, and 25569 days lie between 30
        // December 1899 and the start of Unix time.
        const long long seconds = (day * 86400 + 3723) - 25569LL * 86400; // 01:02:03
        std::time_t t = static_cast<std::time_t>(seconds);
        std::tm tm{};
        ASSERT_NE(gmtime_r(&t, &tm), nullptr);
        char expected[40];
        // The C library counts years from 1900 and months from 0, hence the two corrections.
        std::snprintf(expected, sizeof expected, "%04d-%02d-%02d 01:02:03", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday);
        // Below zero the time of day is subtracted, because the fraction is read without its sign:
        // 01:02:03 on day -1 is about -1.0431, not -0.9569.
        DATE date = day >= 0 ? day + 3723.0 / 86400 : day - 3723.0 / 86400;
        if (day == 0)
            continue; // the zero day prints the time alone
        BSTR text = nullptr;
        ASSERT_EQ(VarBstrFromDate(date, 0, 0, &text), S_OK);
        EXPECT_EQ(BstrToUtf8(text), expected) << day;
        DATE back = 0;
        EXPECT_EQ(VarDateFromStr(text, 0, 0, &back), S_OK);
        // The tolerance is in days, and 1e-9 of a day is less than a tenth of a millisecond.
        EXPECT_NEAR(back, date, 1e-9) << day;
        SysFreeString(text);
    }
}

TEST(SafeArrayTest, BoundsElementsAndOwnership) {
    // Each bound gives the number of elements first and the lowest index second, so {2, 1} runs
    // from 1 to 2.
    SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 0}}; // [1..2][0..2]
    SAFEARRAY* psa = SafeArrayCreate(VT_BSTR, 2, bounds);
    ASSERT_NE(psa, nullptr);
    LONG lo = 0;
    LONG hi = 0;
    // Dimensions are numbered from 1, so the second one is asked for as 2, and 3 is out of range
    // for this array.
    EXPECT_EQ(SafeArrayGetLBound(psa, 1, &lo), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(psa, 1, &hi), S_OK);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 2);
    EXPECT_EQ(SafeArrayGetUBound(psa, 2, &hi), S_OK);
    EXPECT_EQ(hi, 2);
    EXPECT_EQ(SafeArrayGetUBound(psa, 3, &hi), DISP_E_BADINDEX);

    BSTR s = SysAllocString(u"cell");
    LONG at[2] = {2, 1};
    // A BSTR is passed as the pointer itself, not its address, unlike the call that reads it back.
    EXPECT_EQ(SafeArrayPutElement(psa, at, s), S_OK); // the array keeps its own copy
    SysFreeString(s);
    BSTR got = nullptr;
    // The element comes back as a new string that the caller has to free.
    EXPECT_EQ(SafeArrayGetElement(psa, at, &got), S_OK);
    EXPECT_EQ(BstrToU16(got), u"cell");
    SysFreeString(got);
    // The first index ends at 2, so 3 is just past the bound.
    LONG outside[2] = {3, 0};
    EXPECT_EQ(SafeArrayGetElement(psa, outside, &got), DISP_E_BADINDEX);

    void* data = nullptr;
    // Access locks the array until the matching SafeArrayUnaccessData. A destroy in between is
    // refused and leaves the elements intact, as the copy made afterwards shows.
    EXPECT_EQ(SafeArrayAccessData(psa, &data), S_OK);
    // Leftmost index fastest: (2, 1) is element (2-1) + 2 * (1-0) = 3.
    EXPECT_EQ(BstrToU16(static_cast<BSTR*>(data)[3]), u"cell");
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(psa), S_OK);

    SAFEARRAY* copy = nullptr;
    EXPECT_EQ(SafeArrayCopy(psa, &copy), S_OK);
    // The original goes first, so reading the cell afterwards proves that the copy has strings of
    // its own.
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
    EXPECT_EQ(SafeArrayGetElement(copy, at, &got), S_OK);
    EXPECT_EQ(BstrToU16(got), u"cell");
    SysFreeString(got);

    SAFEARRAYBOUND grown{5, 0};
    // Only the last dimension is resized, here from three elements to five, or 0 to 4. As the
    // leftmost index varies fastest, existing elements keep their position: (2, 1) is still
    // element 3, and the total grows from 6 to 10.
    EXPECT_EQ(SafeArrayRedim(copy, &grown), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(copy, 2, &hi), S_OK);
    EXPECT_EQ(hi, 4);
    EXPECT_EQ(SafeArrayGetElement(copy, at, &got), S_OK);
    EXPECT_EQ(BstrToU16(got), u"cell");
    SysFreeString(got);

    COleVariant holder; // a variant owns its array
    holder.vt = VT_ARRAY | VT_BSTR;
    holder.parray = copy;
    // Both variants destroy their array at the end of the test, so the copy needs a separate one.
    // For the same reason copy is not destroyed by hand.
    COleVariant second(holder);
    EXPECT_NE(second.parray, holder.parray);
}

} // namespace
