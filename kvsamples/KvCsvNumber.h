// Numbers in CSV cells: values with a decimal point or a decimal comma, with thousands grouped
// by a separator the decimal style allows: a point or a space (U+0020, U+00A0, U+202F) with a
// decimal comma ("1.000,5", "1 000,5"), a comma or an apostrophe with a decimal point
// ("1,000.5", "1'000.5"). A cell groups with one separator only (the spaces count as one).
#pragma once

#include "plotvia/OleTypes.h"

#include <cstdint>
#include <string_view>

class KvCsvNumber {
public:
    enum class Kind {
        Number,     // a finite number
        Empty,      // an empty cell
        NoValue,    // a text that historians write for no value ("Comm Fail", "NaN", "-", ...)
                    // or a number beyond the range of a double
        NotANumber, // any other text, or a number grouped otherwise than its column groups
        Malformed,  // digits and separators that make no number in this decimal style
    };
    // The thousands separators a column may use, as a set of bits.
    enum Group : unsigned {
        kPoint = 1,
        kComma = 2,
        kApostrophe = 4,
        kSpace = 8,   // U+0020
        kNbsp = 16,   // U+00A0 (also its one Windows-1252 byte)
        kNarrow = 32, // U+202F
        kSpaces = kSpace | kNbsp | kNarrow,
    };
    // The separators a decimal style allows.
    static unsigned Groups(char decimal) {
        return decimal == ',' ? kPoint | kSpace | kNbsp | kNarrow : kComma | kApostrophe;
    }

    // Reads a whole cell (without surrounding blanks). decimal is '.' or ','; groups are the
    // thousands separators the cell may use (a subset of Groups(decimal)), each only between
    // groups of three digits.
    static Kind Parse(std::string_view text, char decimal, unsigned groups, double& out);
    static Kind Parse(std::string_view text, char decimal, double& out) {
        return Parse(text, decimal, Groups(decimal), out);
    }
    // The one separator a number cell groups with (a bit of Groups(decimal), or kSpaces for
    // any of the spaces, which count as one), or 0.
    static unsigned GroupShown(std::string_view text, char decimal);
    // The decimal separator the cell shows beyond doubt ('.' or ','), or 0 when it shows none
    // ("12", "1.000", "Comm Fail").
    static char DecimalShown(std::string_view text);

    // The common case, for the fast path: [+-]digits[decimal digits] at p, at most 19 digits.
    // Returns the end of the number, or null when the text needs Parse. When the caller finds
    // the cell ends there, the result is the one Parse gives.
    static const char* ParsePlain(const char* p, const char* end, char decimal, double& out) {
        bool negative = false;
        if (p != end && (*p == '-' || *p == '+')) {
            negative = *p == '-';
            ++p;
        }
        std::uint64_t mantissa = 0;
        int digits = 0;
        int scale = 0;
        const char* start = p;
        for (; p != end && static_cast<unsigned>(*p - '0') < 10; ++p, ++digits)
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        const bool integer = p != start;
        if (p != end && *p == decimal) {
            ++p;
            const char* fraction = p;
            for (; p != end && static_cast<unsigned>(*p - '0') < 10; ++p, ++digits)
                mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            scale = static_cast<int>(p - fraction);
            if (!integer && scale == 0)
                return nullptr;
        } else if (!integer) {
            return nullptr;
        }
        // Exact when the mantissa and the power of ten are exact doubles (one rounding).
        if (digits > 19 || mantissa > (std::uint64_t{1} << 53) || scale > 22)
            return nullptr;
        static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const double value = static_cast<double>(mantissa) / kPowers[scale];
        out = negative ? -value : value;
        return p;
    }
};
