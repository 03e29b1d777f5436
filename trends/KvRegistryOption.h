// A per-user on/off option of the sampling and XY settings: true only when the named value under
// the key reads as the integer -1. A missing key or value, or any other text, gives false.
#pragma once

#include "plotvia/WinTypes.h"

class KvRegistryOption {
public:
    // key below HKEY_CURRENT_USER; the value name is compared exactly, letter case included.
    static bool Read(LPCWSTR key, LPCWSTR valueName);

    static constexpr const char16_t* kSamplingKey = u"Software\\Brennick\\KvCoreCtls\\Sampling";
    static constexpr const char16_t* kExtrapolateValue = u"ExtrapolateToInvalid";
    static constexpr const char16_t* kXYOptionsKey = u"Software\\Brennick\\XY\\Options";
    static constexpr const char16_t* kXYExcludeValue = u"XYExcludeInvalid";
};
