// An MQTT payload as a black box (it comes from the network): any bytes either read as a sample
// (a finite value when it has one, a time a chart can show when it gives one) or are refused with
// a reason.
#include "sources/KvMqttPayload.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "UTC", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view payload(reinterpret_cast<const char*>(data), size);
    KvMqttPayload parsed;
    std::string error;
    if (!KvMqttPayload::Parse(payload, parsed, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (parsed.hasValue && !std::isfinite(parsed.value))
        std::abort();
    if (parsed.hasTime && parsed.time < 0)
        std::abort();
    return 0;
}
