// Texts of instants: a strftime-like format written in a time zone (KvTimeZone), and the
// process-wide format and zone the time service's converter writes its texts with.
//
// The format takes the conversions of strftime (%Y, %m, %d, %H, %M, %S, %b, %a, %Z, %z, %F,
// %T, ...) and one more for fractions of a second, which appear only when asked for: %f writes
// the milliseconds as three digits, %1f .. %7f that many digits of the fraction (truncated).
// The empty format stands for the default text, "YYYY-MM-DD hh:mm:ss" with ".mmm" added when the
// instant has milliseconds.
#pragma once

#include "plotvia/WinTypes.h"

#include <string>

class KvTimeFormat {
public:
    // Formats of more characters are refused by the settings.
    static constexpr std::size_t MaxFormatLength = 200;

    // The instant written with the format in the zone. False (text left alone) for a negative
    // file time, an unknown zone or a time the C library cannot convert.
    static bool Write(LONGLONG fileTime, const std::u16string& format, const std::string& zone,
                      std::u16string& text);

    // ---- the converter's settings, one set for the whole process (not stored) ----------------
    static const std::u16string& CurrentFormat();
    static void SetCurrentFormat(std::u16string format);
    static const std::string& CurrentZone();
    // False, and nothing changed, for a zone KvTimeZone does not know.
    static bool SetCurrentZone(std::string zone);
};
