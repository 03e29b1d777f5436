// Text helpers of the axis labels: numbers through a printf-style format and elapsed times.
#pragma once

#include "plotvia/WinTypes.h"

#include <string>

class KvLabelFormat {
public:
    // The value printed with a printf-style format holding exactly one floating-point conversion
    // (flags, width and precision allowed; "%%" prints a percent sign). Formats come from callers
    // and are not trusted: any other format prints with `fallback` instead.
    static std::u16string Number(double value, const std::u16string& format,
                                 const char* fallback = "%1G");
    // Elapsed ticks (100 ns) as the time axis shows them in relative mode: " s" below a minute,
    // "mm:ss" below an hour, "hh:mm:ss" below a day, then total hours or "d hh:mm:ss".
    // Fractions of a second are dropped; negative values get a leading "-".
    static std::u16string Elapsed(__int64 ticks, const std::u16string& separator,
                                  bool elapsedAsHours);
    static std::u16string Widen(const char* text);
};
