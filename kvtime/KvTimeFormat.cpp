#include "kvtime/KvTimeFormat.h"

#include "kvtime/KvTimeZone.h"
#include "platform/sys/WideText.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace {

struct Settings {
    std::u16string format;
    std::string zone;
};

Settings& Current() {
    static Settings settings;
    return settings;
}

// The first `digits` digits of the fraction of a second (ticks are 100 ns, seven digits).
std::string Fraction(int ticks, int digits) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%07d", ticks);
    return std::string(buffer, static_cast<std::size_t>(digits));
}

// Replaces the fraction conversions by their digits and leaves the rest to strftime.
std::string ExpandFractions(const std::string& format, int ticks) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        const char next = format[i + 1];
        if (next == 'f') {
            out += Fraction(ticks, 3);
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(next)) && i + 2 < format.size() &&
                   format[i + 2] == 'f') {
            // Seven digits is all a tick has; any other count is written as it stands.
            out += next >= '1' && next <= '7' ? Fraction(ticks, next - '0')
                                              : std::string("%%") + next + 'f';
            i += 2;
        } else {
            out += format.substr(i, 2); // "%%" stays a pair, so a following 'f' is not taken
            ++i;
        }
    }
    return out;
}

} // namespace

bool KvTimeFormat::Write(LONGLONG fileTime, const std::u16string& format, const std::string& zone,
                         std::u16string& text) {
    KvTimeZone::WallClock clock;
    if (!KvTimeZone::ToWallClock(fileTime, zone, clock))
        return false;
    std::string pattern = format.empty() ? std::string("%Y-%m-%d %H:%M:%S")
                                         : Utf8FromWide(format.substr(0, MaxFormatLength));
    if (format.empty() && clock.ticks >= 10'000)
        pattern += ".%f";
    pattern = ExpandFractions(pattern, clock.ticks);
    clock.fields.tm_zone = clock.abbreviation.c_str();
    // strftime answers 0 both for an empty text and for one that does not fit: grow a few times.
    std::vector<char> buffer(256);
    std::size_t n = 0;
    for (int tries = 0; tries < 4; ++tries, buffer.resize(buffer.size() * 4)) {
        // A leading space makes every successful result non-empty, so 0 means "too long".
        n = std::strftime(buffer.data(), buffer.size(), (" " + pattern).c_str(), &clock.fields);
        if (n > 0)
            break;
    }
    text = n > 0 ? WideFromUtf8(std::string_view(buffer.data() + 1, n - 1)) : std::u16string();
    return true;
}

const std::u16string& KvTimeFormat::CurrentFormat() {
    return Current().format;
}

void KvTimeFormat::SetCurrentFormat(std::u16string format) {
    Current().format = std::move(format);
}

const std::string& KvTimeFormat::CurrentZone() {
    return Current().zone;
}

bool KvTimeFormat::SetCurrentZone(std::string zone) {
    if (!KvTimeZone::IsKnown(zone))
        return false;
    Current().zone = std::move(zone);
    return true;
}
