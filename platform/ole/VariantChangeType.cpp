// Variant coercion: numbers, booleans, currency, dates and text into each other.
#include "platform/sys/Locale.h"
#include "platform/sys/WideText.h"
#include "plotvia/OleAuto.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The calendar range is enforced when a number becomes a date and when a date becomes text.
constexpr double kMinDate = -657434.0;        // 1 January 100
constexpr double kMaxDate = 2958465.99999999; // 31 December 9999, end of the day
constexpr LONGLONG kCyScale = 10000;

// A number on its way from one type to another.
struct Number {
    // kind tells which field counts. Keeping integers and currency in 64 bits avoids a double,
    // which can't hold every integer above 2^53 exactly.
    enum Kind { Int, Real, Cy } kind = Int;
    LONGLONG i = 0; // Int: the value; Cy: the value times 10000
    double r = 0.0;
};

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. For -2.5 the floor is -3, which is
// odd, so the result is -2.
double RoundHalfEven(double v) {
    double f = std::floor(v);
    double d = v - f;
    if (d > 0.5)
        return f + 1.0;
    if (d < 0.5)
        return f;
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

// The same rounding done in integers, so no precision is lost. 25000 (2.5) has quotient 2 and
// stays 2; 35000 (3.5) has quotient 3 and becomes 4. Division truncates toward zero, so the
// correction follows the sign and -35000 gives -4.
LONGLONG CyToIntHalfEven(LONGLONG cy) {
    LONGLONG q = cy / kCyScale;
    LONGLONG rem = cy % kCyScale;
    LONGLONG twice = 2 * (rem < 0 ? -rem : rem);
    if (twice > kCyScale || (twice == kCyScale && q % 2 != 0))
        q += cy < 0 ? -1 : 1;
    return q;
}

double AsDouble(const Number& n) {
    switch (n.kind) {
    case Number::Int:
        return static_cast<double>(n.i);
    case Number::Cy:
        return static_cast<double>(n.i) / kCyScale;
    default:
        return n.r;
    }
}

// ---- text ------------------------------------------------------------------------------------

std::u16string Trim(std::u16string_view s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
        --e;
    return std::u16string(s.substr(b, e - b));
}

// Folds just the letters A to Z, which is enough for the fixed English words it is compared with.
bool EqualsNoCase(std::u16string_view a, const char* b) {
    size_t n = std::char_traits<char>::length(b);
    if (a.size() != n)
        return false;
    for (size_t k = 0; k < n; ++k) {
        char16_t c = a[k];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        char d = b[k];
        if (d >= 'A' && d <= 'Z')
            d = static_cast<char>(d - 'A' + 'a');
        if (c != static_cast<char16_t>(d))
            return false;
    }
    return true;
}

// Parses [sign] digits [sep digits] [e [sign] digits] with the user's decimal separator.
bool ParseNumber(std::u16string_view textIn, Number& out) {
    std::u16string text = Trim(textIn);
    std::u16string sep = VariantDecimalSeparator();
    // The number is rebuilt here in plain ASCII with '.' as its point, the form the C parsers
    // below are given.
    std::string ascii;
    bool digits = false;
    bool fraction = false;
    bool exponent = false;
    size_t k = 0;
    if (k < text.size() && (text[k] == u'+' || text[k] == u'-'))
        ascii += static_cast<char>(text[k++]);
    for (; k < text.size(); ++k) {
        char16_t c = text[k];
        if (c >= u'0' && c <= u'9') {
            ascii += static_cast<char>(c);
            digits = true;
        } else if (!fraction && !exponent && !sep.empty() &&
                   text.compare(k, sep.size(), sep) == 0) {
            ascii += '.';
            fraction = true;
            // The loop adds the last step itself.
            k += sep.size() - 1;
        } else if (!exponent && digits && (c == u'e' || c == u'E')) {
            ascii += 'e';
            exponent = true;
            if (k + 1 < text.size() && (text[k + 1] == u'+' || text[k + 1] == u'-'))
                ascii += static_cast<char>(text[++k]);
            // An exponent sign or letter at the very end has no digits after it, so "1e" and "1e+"
            // fail.
            if (k + 1 >= text.size())
                return false;
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    if (!fraction && !exponent) {
        // strtoll reports overflow through errno but does not reset it on success, so it has to be
        // cleared first.
        errno = 0;
        char* end = nullptr;
        long long v = std::strtoll(ascii.c_str(), &end, 10);
        // Whole numbers beyond 64 bits fall through to strtod: "9223372036854775808" becomes a
        // Real, not an error.
        if (errno == 0 && *end == 0) {
            out = {Number::Int, v, 0.0};
            return true;
        }
    }
    char* end = nullptr;
    double v = std::strtod(ascii.c_str(), &end);
    if (end == nullptr || *end != 0)
        return false;
    out = {Number::Real, 0, v};
    return true;
}

// The opposite of the rewriting in ParseNumber, using the same separator, so that text written
// here can be read back.
std::u16string LocalizePoint(const std::string& ascii) {
    std::u16string sep = VariantDecimalSeparator();
    std::u16string out;
    for (char c : ascii) {
        if (c == '.')
            out += sep;
        else
            out += static_cast<char16_t>(c);
    }
    return out;
}

// digits is the number of significant digits. With 15, the sum 0.1 + 0.2 prints as 0.3, and 1e15
// already switches to the form 1E+15.
std::u16string FormatReal(double v, int digits) {
    if (std::isnan(v))
        return u"NaN";
    if (std::isinf(v))
        return v > 0 ? u"Infinity" : u"-Infinity";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", digits, v);
    return LocalizePoint(buf);
}

std::u16string FormatCy(LONGLONG cy) {
    bool negative = cy < 0;
    // Negating as unsigned also works for the lowest 64-bit value, whose positive counterpart does
    // not fit a LONGLONG.
    unsigned long long mag =
        negative ? 0ULL - static_cast<unsigned long long>(cy) : static_cast<unsigned long long>(cy);
    std::string text = std::to_string(mag / kCyScale);
    unsigned long long frac = mag % kCyScale;
    if (frac != 0) {
        char buf[8];
        // The four-digit padding keeps leading zeros: 10500 splits into 1 and 500, prints "0500",
        // loses its trailing zeros and gives 1.05.
        std::snprintf(buf, sizeof buf, "%04llu", frac);
        std::string f = buf;
        while (!f.empty() && f.back() == '0')
            f.pop_back();
        text += "." + f;
    }
    return LocalizePoint((negative ? "-" : "") + text);
}

// ---- dates -----------------------------------------------------------------------------------

// Days since 1 January 1970 of a civil date (proleptic Gregorian calendar).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Counts years from 1 March, so the leap day falls at the end of the year and January and
    // February belong to the year before. Each 400-year era then has 146097 days. For 1 January
    // 1970: era 4, year of era 369, day of year 306, day of era 135080, and 584388 + 135080 -
    // 719468 = 0.
    y -= m <= 2;
    long long era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of DaysFromCivil. Day 0 becomes day 135080 of era 4, from there year 369 of the era
// and day of year 306; month index 10 maps back to January, which moves the year from 1969 to
// 1970.
void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    z += 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

constexpr long long kDate0InUnixDays = -25569; // 30 December 1899

std::u16string FormatDate(DATE date) {
    // The whole part selects the day and the fraction is a time counted forward, even before day
    // 0: -1.25 is day -1 at 06:00, that is 29 December 1899 06:00:00.
    double dayPart = std::trunc(date);
    double frac = std::fabs(date - dayPart);
    long long seconds = std::llround(frac * 86400.0);
    long long day = static_cast<long long>(dayPart);
    if (seconds >= 86400) {
        seconds -= 86400;
        day += date < 0 ? -1 : 1;
    }
    long long y = 0;
    unsigned m = 0;
    unsigned d = 0;
    CivilFromDays(day + kDate0InUnixDays, y, m, d);
    char buf[64];
    int h = static_cast<int>(seconds / 3600);
    int mi = static_cast<int>(seconds / 60 % 60);
    int s = static_cast<int>(seconds % 60);
    // Day 0 with a time is taken as a time alone, so 0.5 prints as 12:00:00. Plain 0 has no time
    // and prints as 1899-12-30.
    if (day == 0 && seconds != 0)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, s);
    else if (seconds == 0)
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", y, m, d);
    else
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02d:%02d:%02d", y, m, d, h, mi, s);
    return WideFromUtf8(buf);
}

// Reads up to maxDigits digits and moves k past them, even when there are too few and it returns
// false. The small digit limits its callers pass keep value from overflowing.
bool ReadInt(const std::string& s, size_t& k, int minDigits, int maxDigits, int& value) {
    int n = 0;
    value = 0;
    while (k < s.size() && n < maxDigits && s[k] >= '0' && s[k] <= '9') {
        value = value * 10 + (s[k] - '0');
        ++k;
        ++n;
    }
    return n >= minDigits;
}

// Reads a time at k and leaves k behind its last digit; the caller checks that nothing follows.
// The hour may have one digit, minutes and seconds need two. "6:30" is 23400 seconds, or about
// 0.2708 of a day.
bool ParseTime(const std::string& s, size_t& k, double& frac) {
    int h = 0;
    int mi = 0;
    int sec = 0;
    if (!ReadInt(s, k, 1, 2, h) || k >= s.size() || s[k] != ':')
        return false;
    ++k;
    if (!ReadInt(s, k, 2, 2, mi))
        return false;
    if (k < s.size() && s[k] == ':') {
        ++k;
        if (!ReadInt(s, k, 2, 2, sec))
            return false;
    }
    if (h > 23 || mi > 59 || sec > 59)
        return false;
    frac = (h * 3600 + mi * 60 + sec) / 86400.0;
    return true;
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]" (or with 'T'), "HH:MM[:SS]".
bool ParseDate(std::u16string_view textIn, DATE& out) {
    std::string s = Utf8FromWide(Trim(textIn));
    size_t k = 0;
    double frac = 0.0;
    // Without a hyphen the text can just be a time, which is stored as a fraction of day 0.
    if (s.find('-') == std::string::npos) {
        if (!ParseTime(s, k, frac) || k != s.size())
            return false;
        out = frac;
        return true;
    }
    int y = 0;
    int m = 0;
    int d = 0;
    // The order of the tests matters: each length check guards the character read after it, and k
    // moves on as the hyphens are consumed.
    if (!ReadInt(s, k, 4, 4, y) || k >= s.size() || s[k++] != '-' || !ReadInt(s, k, 1, 2, m) ||
        k >= s.size() || s[k++] != '-' || !ReadInt(s, k, 1, 2, d))
        return false;
    if (m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    long long days = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
    long long yy = 0;
    unsigned mm = 0;
    unsigned dd = 0;
    // Converting back exposes days the month does not have: 31 April becomes 1 May, and 1 differs
    // from 31.
    CivilFromDays(days, yy, mm, dd);
    if (dd != static_cast<unsigned>(d))
        return false; // 31 April and the like
    if (k < s.size()) {
        if (s[k] != ' ' && s[k] != 'T')
            return false;
        ++k;
        if (!ParseTime(s, k, frac) || k != s.size())
            return false;
    }
    double day = static_cast<double>(days - kDate0InUnixDays);
    // Before day 0 the time is subtracted, matching FormatDate: 29 December 1899 06:00 is day -1
    // with 0.25 and becomes -1.25.
    out = day >= 0 ? day + frac : day - frac;
    return true;
}

// ---- source and target ----------------------------------------------------------------------

bool IsIntegerType(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

// The targets NumberToVariant can produce; ChangeOwned checks this before calling it. Booleans and
// dates count as numbers here.
bool IsNumericType(VARTYPE vt) {
    return IsIntegerType(vt) || vt == VT_R4 || vt == VT_R8 || vt == VT_CY || vt == VT_DATE ||
           vt == VT_BOOL;
}

// Reads a value into the common form. An empty variant counts as 0; null, errors, arrays and
// interfaces are refused.
HRESULT ToNumber(const VARIANT& v, Number& n) {
    switch (v.vt) {
    case VT_EMPTY:
        n = {};
        return S_OK;
    case VT_I1:
        n = {Number::Int, v.cVal, 0};
        return S_OK;
    case VT_I2:
    // A boolean is read as its 16-bit value, so a true variant enters as -1, not 1.
    case VT_BOOL:
        n = {Number::Int, v.iVal, 0};
        return S_OK;
    case VT_I4:
    case VT_INT:
        n = {Number::Int, v.lVal, 0};
        return S_OK;
    case VT_I8:
        n = {Number::Int, v.llVal, 0};
        return S_OK;
    case VT_UI1:
        n = {Number::Int, v.bVal, 0};
        return S_OK;
    case VT_UI2:
        n = {Number::Int, v.uiVal, 0};
        return S_OK;
    case VT_UI4:
    case VT_UINT:
        n = {Number::Int, static_cast<LONGLONG>(v.ulVal), 0};
        return S_OK;
    case VT_UI8:
        // Values above the signed 64-bit maximum do not fit Number::i and continue as a double,
        // which may lose their low digits.
        if (v.ullVal > static_cast<ULONGLONG>(std::numeric_limits<LONGLONG>::max()))
            n = {Number::Real, 0, static_cast<double>(v.ullVal)};
        else
            n = {Number::Int, static_cast<LONGLONG>(v.ullVal), 0};
        return S_OK;
    case VT_R4:
        n = {Number::Real, 0, v.fltVal};
        return S_OK;
    case VT_R8:
    case VT_DATE:
        n = {Number::Real, 0, v.dblVal};
        return S_OK;
    case VT_CY:
        n = {Number::Cy, v.cyVal.int64, 0};
        return S_OK;
    case VT_BSTR: {
        std::u16string text = BstrToU16(v.bstrVal);
        // Numbers are tried first, then the two words. "true" becomes -1 so that it matches a true
        // boolean variant.
        if (ParseNumber(text, n))
            return S_OK;
        std::u16string t = Trim(text);
        if (EqualsNoCase(t, "true")) {
            n = {Number::Int, -1, 0};
            return S_OK;
        }
        if (EqualsNoCase(t, "false")) {
            n = {};
            return S_OK;
        }
        return DISP_E_TYPEMISMATCH;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// The integer value of n, rounded half to even, if it lies in [lo, hi].
HRESULT ToInteger(const Number& n, long double lo, long double hi, LONGLONG& out) {
    if (n.kind == Number::Int) {
        if (static_cast<long double>(n.i) < lo || static_cast<long double>(n.i) > hi)
            return DISP_E_OVERFLOW;
        out = n.i;
        return S_OK;
    }
    if (n.kind == Number::Cy) {
        // The range is tested after rounding: for a signed byte 127.4 gives 127 and fits, while
        // 127.5 rounds to 128 and overflows.
        LONGLONG v = CyToIntHalfEven(n.i);
        if (static_cast<long double>(v) < lo || static_cast<long double>(v) > hi)
            return DISP_E_OVERFLOW;
        out = v;
        return S_OK;
    }
    // Infinities and NaN have no integer value and must be turned away before the cast.
    if (!std::isfinite(n.r))
        return DISP_E_OVERFLOW;
    long double r = RoundHalfEven(n.r);
    if (r < lo || r > hi)
        return DISP_E_OVERFLOW;
    out = static_cast<LONGLONG>(r);
    return S_OK;
}

HRESULT ToCy(const Number& n, LONGLONG& out) {
    // This is 2^63. The upper end is excluded and the lower included, as in a signed 64-bit
    // integer. The largest whole amount is therefore 922337203685477.
    constexpr long double limit = 9.2233720368547758e18L;
    long double scaled = 0;
    switch (n.kind) {
    case Number::Cy:
        out = n.i;
        return S_OK;
    case Number::Int:
        scaled = static_cast<long double>(n.i) * kCyScale;
        break;
    default:
        if (!std::isfinite(n.r))
            return DISP_E_OVERFLOW;
        scaled = RoundHalfEven(n.r * kCyScale);
        break;
    }
    if (scaled >= limit || scaled < -limit)
        return DISP_E_OVERFLOW;
    out = static_cast<LONGLONG>(scaled);
    return S_OK;
}

HRESULT NumberToVariant(const Number& n, VARTYPE vt, VARIANT& out) {
    LONGLONG i = 0;
    HRESULT hr = S_OK;
    // The type stays VT_EMPTY until the conversion has succeeded, so a failure leaves the caller
    // nothing to release.
    VariantInit(&out);
    switch (vt) {
    case VT_I1:
        hr = ToInteger(n, -128, 127, i);
        out.cVal = static_cast<signed char>(i);
        break;
    case VT_I2:
        hr = ToInteger(n, -32768, 32767, i);
        out.iVal = static_cast<SHORT>(i);
        break;
    case VT_I4:
    case VT_INT:
        hr = ToInteger(n, -2147483648.0L, 2147483647.0L, i);
        out.lVal = static_cast<LONG>(i);
        break;
    case VT_I8:
        hr = ToInteger(n, -9223372036854775808.0L, 9223372036854775807.0L, i);
        out.llVal = i;
        break;
    case VT_UI1:
        hr = ToInteger(n, 0, 255, i);
        out.bVal = static_cast<BYTE>(i);
        break;
    case VT_UI2:
        hr = ToInteger(n, 0, 65535, i);
        out.uiVal = static_cast<USHORT>(i);
        break;
    case VT_UI4:
    case VT_UINT:
        hr = ToInteger(n, 0, 4294967295.0L, i);
        out.ulVal = static_cast<ULONG>(i);
        break;
    case VT_UI8:
        // The upper half of the unsigned range can't pass through the signed result of ToInteger,
        // so doubles from 2^63 up to 2^64 are converted directly.
        if (n.kind == Number::Real && n.r >= 9223372036854775808.0 &&
            n.r < 18446744073709551616.0) {
            out.ullVal = static_cast<ULONGLONG>(RoundHalfEven(n.r));
            break;
        }
        hr = ToInteger(n, 0, 9223372036854775807.0L, i);
        out.ullVal = static_cast<ULONGLONG>(i);
        break;
    case VT_BOOL:
        // Tested without rounding to an integer first, so 0.5 is true.
        out.boolVal = AsDouble(n) != 0.0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_R4: {
        double d = AsDouble(n);
        // Just finite values can overflow a float; an infinity is passed on as an infinity.
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX)
            hr = DISP_E_OVERFLOW;
        out.fltVal = static_cast<float>(d);
        break;
    }
    case VT_R8:
        out.dblVal = AsDouble(n);
        break;
    case VT_DATE: {
        double d = AsDouble(n);
        // Written as a negated range so that NaN, which fails both comparisons, is refused as
        // well.
        if (!(d >= kMinDate && d <= kMaxDate))
            hr = DISP_E_OVERFLOW;
        out.date = d;
        break;
    }
    case VT_CY:
        hr = ToCy(n, out.cyVal.int64);
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    if (FAILED(hr)) {
        VariantInit(&out);
        return hr;
    }
    out.vt = vt;
    return S_OK;
}

// Makes a new string that the caller frees. An empty variant gives an empty text, and the user's
// decimal separator is used for reals and currency.
HRESULT ToText(const VARIANT& v, USHORT flags, BSTR& out) {
    std::u16string text;
    switch (v.vt) {
    case VT_EMPTY:
        break;
    case VT_BOOL:
        // Either flag gives the same English words. Without them a true value reads "-1", in line
        // with its number.
        if ((flags & VARIANT_ALPHABOOL) != 0 || (flags & VARIANT_LOCALBOOL) != 0)
            text = v.boolVal != 0 ? u"True" : u"False";
        else
            text = v.boolVal != 0 ? u"-1" : u"0";
        break;
    case VT_R4:
        // Floats get 7 significant digits and doubles 15, so the noise digits of the binary form
        // do not show.
        text = FormatReal(v.fltVal, 7);
        break;
    case VT_R8:
        text = FormatReal(v.dblVal, 15);
        break;
    case VT_DATE:
        if (!(v.date >= kMinDate && v.date <= kMaxDate))
            return DISP_E_OVERFLOW; // no calendar date
        text = FormatDate(v.date);
        break;
    case VT_CY:
        text = FormatCy(v.cyVal.int64);
        break;
    case VT_UI8:
        // Printed directly because ToNumber would turn values above the signed maximum into a
        // Real, which the default case refuses.
        text = WideFromUtf8(std::to_string(v.ullVal));
        break;
    default: {
        Number n;
        HRESULT hr = ToNumber(v, n);
        if (FAILED(hr) || n.kind != Number::Int)
            return DISP_E_TYPEMISMATCH;
        text = WideFromUtf8(std::to_string(n.i));
        break;
    }
    }
    out = SysAllocStringU16(text);
    return out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Asks an object for its default property. Whatever the reason for a failed call, the caller sees
// a type mismatch.
HRESULT ValueProperty(IDispatch* disp, VARIANT& value) {
    if (disp == nullptr)
        return DISP_E_TYPEMISMATCH;
    DISPPARAMS none;
    VariantInit(&value);
    HRESULT hr = disp->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value,
                              nullptr, nullptr);
    return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
}

HRESULT ChangeOwned(VARIANT& result, const VARIANT& src, USHORT flags, VARTYPE vt);

// An interface target is met through QueryInterface, other targets through the object's default
// value. The latter needs a VT_DISPATCH source and can be switched off with VARIANT_NOVALUEPROP.
HRESULT FromInterface(VARIANT& result, const VARIANT& src, USHORT flags, VARTYPE vt) {
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
        VariantInit(&result);
        result.vt = vt;
        if (src.punkVal == nullptr)
            return S_OK;
        void* p = nullptr;
        if (FAILED(
                src.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p)))
            return DISP_E_TYPEMISMATCH;
        // QueryInterface already added the reference that result now owns.
        result.punkVal = static_cast<IUnknown*>(p);
        return S_OK;
    }
    if (src.vt != VT_DISPATCH || (flags & VARIANT_NOVALUEPROP) != 0)
        return DISP_E_TYPEMISMATCH;
    VARIANT value;
    HRESULT hr = ValueProperty(src.pdispVal, value);
    if (FAILED(hr))
        return hr;
    // A default value that is again an object is refused; otherwise this function and ChangeOwned
    // could call each other without end.
    if (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) {
        VariantClear(&value);
        return DISP_E_TYPEMISMATCH;
    }
    hr = ChangeOwned(result, value, flags, vt);
    VariantClear(&value);
    return hr;
}

// Converts src (not by-reference) into result (initialised by this call).
HRESULT ChangeOwned(VARIANT& result, const VARIANT& src, USHORT flags, VARTYPE vt) {
    VariantInit(&result);
    // Equal types are copied before the checks below, so null to null and error to error succeed
    // although both are refused as conversions. Arrays of the same type pass here too.
    if (src.vt == vt)
        return VariantCopy(&result, &src);
    if (src.vt == VT_DISPATCH || src.vt == VT_UNKNOWN)
        return FromInterface(result, src, flags, vt);
    // Comes before the null and error test, so turning either into VT_EMPTY succeeds.
    if (vt == VT_EMPTY)
        return S_OK;
    if (vt == VT_NULL || src.vt == VT_NULL || src.vt == VT_ERROR || vt == VT_ERROR)
        return DISP_E_TYPEMISMATCH;
    if (vt == VT_BSTR) {
        result.vt = VT_BSTR;
        HRESULT hr = ToText(src, flags, result.bstrVal);
        if (FAILED(hr))
            VariantInit(&result);
        return hr;
    }
    // Known types that can't be produced from this source give a mismatch; codes that are no
    // target at all give a bad type.
    if (!IsNumericType(vt))
        return (vt & (VT_ARRAY | VT_BYREF)) != 0 || vt == VT_DISPATCH || vt == VT_UNKNOWN
                   ? DISP_E_TYPEMISMATCH
                   : DISP_E_BADVARTYPE;
    // Text is tried as a date first and as a number second. "2.5" is no date, so it becomes day
    // 2.5; "12:00" is taken as a time and gives 0.5.
    if (vt == VT_DATE && src.vt == VT_BSTR) {
        DATE d = 0;
        if (ParseDate(BstrToU16(src.bstrVal), d)) {
            result.vt = VT_DATE;
            result.date = d;
            return S_OK;
        }
    }
    Number n;
    HRESULT hr = ToNumber(src, n);
    if (FAILED(hr))
        return hr;
    return NumberToVariant(n, vt, result);
}

} // namespace

// Looked up at each call, so a changed user setting takes effect with the next conversion.
std::u16string VariantDecimalSeparator() {
    WCHAR buf[8] = {};
    int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, 8);
    // The count includes the terminator: "," gives 2 and a string of length 1. A failed lookup or
    // an empty separator falls back to a point.
    if (n <= 1)
        return u".";
    return std::u16string(buf, static_cast<size_t>(n - 1));
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags,
                          VARTYPE vt) {
    if (pvargDest == nullptr || pvarSrc == nullptr)
        return E_INVALIDARG;
    VARIANT src;
    VariantInit(&src);
    // Working on an owned copy with references resolved allows source and destination to be the
    // same variant.
    HRESULT hr = VariantCopyInd(&src, pvarSrc);
    if (FAILED(hr))
        return hr;
    VARIANT result;
    hr = ChangeOwned(result, src, wFlags, vt);
    VariantClear(&src);
    if (FAILED(hr))
        return hr;
    // The old value is released only now, so a failed conversion leaves the destination as it was.
    // If it can't be released, the result has no owner and is cleared here.
    hr = VariantClear(pvargDest);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *pvargDest = result;
    return S_OK;
}

// The locale argument has no effect: text is read and written with the user's separator.
HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID, USHORT wFlags,
                            VARTYPE vt) {
    return VariantChangeType(pvargDest, pvarSrc, wFlags, vt);
}

namespace {

template <class T> HRESULT ToBstr(VARTYPE vt, T value, BSTR* pbstrOut, ULONG flags) {
    if (pbstrOut == nullptr)
        return E_INVALIDARG;
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    // The union members share one address, so the raw bytes placed here are read back through the
    // member that vt selects. T must not exceed 8 bytes. These types own nothing, so v needs no
    // clearing.
    std::memcpy(&v.llVal, &value, sizeof(T));
    return ToText(v, static_cast<USHORT>(flags), *pbstrOut);
}

} // namespace

HRESULT VarBstrFromR8(double dblIn, LCID, ULONG dwFlags, BSTR* pbstrOut) {
    return ToBstr(VT_R8, dblIn, pbstrOut, dwFlags);
}

// A date outside the calendar range gives DISP_E_OVERFLOW and no string.
HRESULT VarBstrFromDate(DATE dateIn, LCID, ULONG dwFlags, BSTR* pbstrOut) {
    return ToBstr(VT_DATE, dateIn, pbstrOut, dwFlags);
}

HRESULT VarBstrFromCy(CY cyIn, LCID, ULONG dwFlags, BSTR* pbstrOut) {
    return ToBstr(VT_CY, cyIn, pbstrOut, dwFlags);
}

HRESULT VarR8FromStr(LPCOLESTR strIn, LCID, ULONG, double* pdblOut) {
    if (strIn == nullptr || pdblOut == nullptr)
        return E_INVALIDARG;
    Number n;
    // Accepts numbers only: unlike VariantChangeType, it refuses "true" and "false". On failure
    // the output is not written.
    if (!ParseNumber(strIn, n))
        return DISP_E_TYPEMISMATCH;
    *pdblOut = AsDouble(n);
    return S_OK;
}

HRESULT VarDateFromStr(LPCOLESTR strIn, LCID, ULONG, DATE* pdateOut) {
    if (strIn == nullptr || pdateOut == nullptr)
        return E_INVALIDARG;
    // There is no fallback to a plain number here, so "2.5" is a mismatch although
    // VariantChangeType would accept it as a date.
    return ParseDate(strIn, *pdateOut) ? S_OK : DISP_E_TYPEMISMATCH;
}
