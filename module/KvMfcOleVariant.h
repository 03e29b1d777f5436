// An owning variant that can write the number it holds as display text, following a dataset's
// number format: a length L (field width), a count of whole digits W and a radix code R.
//
//   16- and 32-bit integers: L >= 1, R = 10: decimal right-aligned to L characters;
//                            L >= 1, R = 0: elapsed time from tenths of a second, "+h:mm:ss.t"
//                            with the hours zero-padded to L - 9 digits (left-aligned in
//                            9 - L places when L < 9);
//                            32-bit only, L >= 1, W = 0: R = -10 unsigned decimal zero-padded to
//                            L, R = 16 upper-case hexadecimal right-aligned to L;
//                            otherwise plain decimal. Integer texts keep their padding.
//   floating point:          NaN is "NaN"; L < 1 or W < 1 the shortest form ("%G"); W >= 33
//                            scientific with W - 32 significant digits and an exponent of
//                            L - (W - 32) - 4 digits; otherwise fixed with L - W - 2 decimals
//                            (none when L - W < 3). Leading spaces are dropped and the point
//                            becomes the user's decimal separator.
//   currency, date:          the runtime's conversion to text.
//   text:                    the text itself.
//   dispatch, error, unknown, unsigned byte: "0x" and the upper-case hexadecimal value.
//   boolean:                 "True" or "False".
//   empty, null, arrays and by-reference values: empty text.
#pragma once

#include "platform/ole/COleVariant.h"

#include <string>

class KvMfcOleVariant : public COleVariant {
public:
    using COleVariant::COleVariant;
    KvMfcOleVariant() = default;

    // The text of the held value (emptied first). S_OK, E_INVALIDARG (empty text) for a type not
    // listed above, or the runtime's status when a currency or date does not convert.
    HRESULT FormatNumber(int length, int wholeDigits, int radixCode, std::u16string& text) const;

    // Replaces every "." in text by the user's decimal separator. The separator is found once
    // per process (the second character of 1.1 written for the user's locale, "." when that
    // fails) and kept.
    static void LocalizeDecimalPoint(std::u16string& text);
    // Forgets the kept separator, so that the next use reads the locale again (tests, locale
    // changes).
    static void ForgetDecimalSeparator();

private:
    HRESULT FormatInteger(LONG value, bool is32Bit, int length, int wholeDigits, int radixCode,
                          std::u16string& text) const;
    static std::u16string FormatReal(double value, int length, int wholeDigits);
    static std::u16string FormatScientific(double value, int length, int digits);
    static std::u16string FormatElapsed(LONG tenths, bool is32Bit, int length);
};
