/*
 * Turns the held variant into display text. FormatNumber chooses a formatter by the type tag:
 * integers go to FormatInteger, which may pass them on to FormatElapsed, and reals go to
 * FormatReal, which may pass them on to FormatScientific. Only reals have their point localised
 * here; currency, date and string texts are taken as they come. The decimal separator is
 * process-wide state, read on first use and kept until ForgetDecimalSeparator is called.
 */
#include "module/KvMfcOleVariant.h"

#include "platform/sys/Locale.h"
#include "platform/sys/WideText.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// printf into a string of any length.
std::string Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring call below uses up args, so the second pass needs its own copy, taken
    // beforehand.
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0)
        std::vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
    return out;
}

std::u16string DropLeadingSpaces(std::u16string s) {
    s.erase(0, std::min(s.find_first_not_of(u' '), s.size()));
    return s;
}

std::optional<std::u16string>& KeptSeparator() {
    static std::optional<std::u16string> separator;
    return separator;
}

const std::u16string& DecimalSeparator() {
    std::optional<std::u16string>& kept = KeptSeparator();
    if (!kept) {
        // Set before the locale is asked, so a failed or too short conversion leaves the point in
        // place and is not tried again until the separator is forgotten. A result of "1,1" gives
        // the comma.
        kept = u".";
        BSTR text = nullptr;
        if (SUCCEEDED(VarBstrFromR8(1.1, LOCALE_USER_DEFAULT, 0, &text)) && SysStringLen(text) >= 2)
            kept = std::u16string(1, text[1]);
        SysFreeString(text);
    }
    return *kept;
}

} // namespace

HRESULT KvMfcOleVariant::FormatNumber(int length, int wholeDigits, int radixCode,
                                      std::u16string& text) const {
    text.clear();
    // This must come before the switch: the flags are combined with the element type, so an array
    // of VT_I4 would match no case and end in E_INVALIDARG.
    if ((vt & (VT_ARRAY | VT_BYREF)) != 0)
        return S_OK;
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
        return S_OK;
    case VT_I2:
        return FormatInteger(iVal, false, length, wholeDigits, radixCode, text);
    case VT_I4:
        return FormatInteger(lVal, true, length, wholeDigits, radixCode, text);
    case VT_R4:
        text = FormatReal(fltVal, length, wholeDigits);
        return S_OK;
    case VT_R8:
        text = FormatReal(dblVal, length, wholeDigits);
        return S_OK;
    case VT_CY:
    case VT_DATE: {
        COleVariant converted;
        const HRESULT hr = VariantChangeType(&converted, this, 0, VT_BSTR);
        if (SUCCEEDED(hr))
            text = BstrToU16(converted.bstrVal);
        return hr;
    }
    case VT_BSTR:
        text = BstrToU16(bstrVal);
        return S_OK;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        // Interface pointers share the variant's union, so reading punkVal serves both types; the
        // text shows the low 32 bits of the pointer.
        text = WideFromUtf8(
            Print("0x%X", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(punkVal))));
        return S_OK;
    case VT_ERROR:
        text = WideFromUtf8(Print("0x%X", static_cast<unsigned>(scode)));
        return S_OK;
    case VT_BOOL:
        text = boolVal != VARIANT_FALSE ? u"True" : u"False";
        return S_OK;
    case VT_UI1:
        text = WideFromUtf8(Print("0x%X", static_cast<unsigned>(bVal)));
        return S_OK;
    default:
        return E_INVALIDARG;
    }
}

HRESULT KvMfcOleVariant::FormatInteger(LONG value, bool is32Bit, int length, int wholeDigits,
                                       int radixCode, std::u16string& text) const {
    // The order goes from codes valid for both integer sizes to those for 32-bit values only, so a
    // 16-bit value with radix 16 ends up as plain decimal. Lengths are minimum widths and longer
    // numbers are not cut: -1 with L = 12, W = 0, R = -10 gives "004294967295".
    if (length >= 1 && radixCode == 10)
        text = WideFromUtf8(Print("%*ld", length, static_cast<long>(value)));
    else if (length >= 1 && radixCode == 0)
        text = FormatElapsed(value, is32Bit, length);
    else if (is32Bit && length >= 1 && wholeDigits == 0 && radixCode == -10)
        text = WideFromUtf8(Print("%0*u", length, static_cast<unsigned>(value)));
    else if (is32Bit && length >= 1 && wholeDigits == 0 && radixCode == 16)
        text = WideFromUtf8(Print("%*X", length, static_cast<unsigned>(value)));
    else
        text = WideFromUtf8(Print("%ld", static_cast<long>(value)));
    return S_OK;
}

std::u16string KvMfcOleVariant::FormatReal(double value, int length, int wholeDigits) {
    if (std::isnan(value))
        return u"NaN";
    std::u16string text;
    if (length < 1 || wholeDigits < 1) {
        text = WideFromUtf8(Print("%G", value));
    } else if (wholeDigits >= 33) {
        text = FormatScientific(value, length, wholeDigits - 32);
    } else {
        // L = 8 and W = 4 leave 8 - 4 - 2 = 2 decimals, so 3.14159 becomes "3.14". Since the
        // padding is dropped afterwards, the length matters here only through the number of
        // decimals.
        const int decimals = length - wholeDigits >= 3 ? length - wholeDigits - 2 : 0;
        text = WideFromUtf8(Print("%*.*f", length, decimals, value));
    }
    text = DropLeadingSpaces(std::move(text));
    LocalizeDecimalPoint(text);
    return text;
}

std::u16string KvMfcOleVariant::FormatScientific(double value, int length, int digits) {
    // The digit buffer of the classic conversion holds 348 digits; more are not asked for.
    digits = std::min(digits, 348);
    // Digits and decimal-point position as the standard digit conversion gives them.
    const std::string e = Print("%.*e", digits - 1, std::fabs(value));
    const size_t mark = e.find('e');
    std::string mantissaText = e.substr(0, mark);
    // The position of the decimal point is one more than the exponent. For 0.00123 the exponent -3
    // gives point = -2, and 1 - point below restores the magnitude 3, with the sign kept apart.
    const int point = value == 0.0 ? 0 : std::atoi(e.c_str() + mark + 1) + 1;
    int exponent = 0;
    const char* sign = "+";
    if (point >= 1) {
        exponent = point - 1;
    } else if (value != 0.0) {
        exponent = 1 - point;
        sign = "-";
    }
    double mantissa = std::strtod(mantissaText.c_str(), nullptr);
    if (value < 0)
        mantissa = -mantissa;
    // For 12345.678 with L = 12 and 4 digits the width is 12 - 4 - 4 = 4, and the text is
    // "1.235E+0004".
    const int width = length - digits - 4;
    std::string text = Print("%*.*fE%s", digits, digits - 1, mantissa, sign);
    // A negative exponent width has no valid format: the exponent is then written plainly.
    text += width >= 0 ? Print("%*.*d", width, width, exponent) : Print("%d", exponent);
    return WideFromUtf8(text);
}

std::u16string KvMfcOleVariant::FormatElapsed(LONG tenths, bool is32Bit, int length) {
    // The fields are written from the magnitude, so a negative time reads "-h:mm:ss.t".
    const long long v = std::llabs(static_cast<long long>(tenths));
    // A 16-bit count reaches at most 32768 tenths, or 54 minutes 36.8 seconds, so its hours are
    // fixed at 0. As a 32-bit example, 37234 gives 1 hour, 62 - 60 = 2 minutes, 3723 - 3720 = 3
    // seconds and 4 tenths.
    const long long hours = is32Bit ? v / 36000 : 0;
    const long long minutes = is32Bit ? v / 600 - 60 * hours : v / 600;
    const long long seconds = is32Bit ? v / 10 - 60 * (v / 600) : v / 10 - 60 * minutes;
    const long long rest = v % 10;
    // The sign and ":mm:ss.t" take 9 characters, so the hours get the rest: L = 11 gives
    // "+01:02:03.4", exactly 11 long.
    const int n = length - 9;
    const char* sign = tenths < 0 ? "-" : "+";
    std::string head = n > 0    ? Print("%s%0*lld", sign, n, hours)
                       : n == 0 ? Print("%s%lld", sign, hours)
                                : Print("%s%-*lld", sign, -n, hours);
    return WideFromUtf8(head + Print(":%02lld:%02lld.%lld", minutes, seconds, rest));
}

void KvMfcOleVariant::LocalizeDecimalPoint(std::u16string& text) {
    const std::u16string& separator = DecimalSeparator();
    if (separator == u".")
        return;
    for (size_t at = text.find(u'.'); at != std::u16string::npos;
         at = text.find(u'.', at + separator.size()))
        text.replace(at, 1, separator);
}

void KvMfcOleVariant::ForgetDecimalSeparator() {
    // DecimalSeparator returns a reference into this optional, so no such reference may be used
    // after the reset.
    KeptSeparator().reset();
}
