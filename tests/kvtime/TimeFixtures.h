// Helpers of the time service's tests: UTC instants computed by std::chrono alone, and a time
// zone for the process while a test needs one.
#pragma once

#include "plotvia/WinTypes.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

// The file time of a UTC calendar instant.
inline LONGLONG FileTimeOf(std::chrono::year_month_day day, LONGLONG ticksIntoDay = 0) {
    using namespace std::chrono;
    using Ticks = duration<LONGLONG, std::ratio<1, 10'000'000>>;
    const auto since = sys_days{day} - sys_days{year{1601} / January / 1};
    return duration_cast<Ticks>(since).count() + ticksIntoDay;
}

// Sets TZ for the life of the object (unset for nullptr) and puts back what was there.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        if (zone != nullptr)
            setenv("TZ", zone, 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> m_old;
};
