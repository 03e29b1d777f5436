// A test that needs a part of the machine the build cannot bring (an X display, the X test
// extension, an X server of its own) skips where that part is missing, saying so, on a
// developer's partial machine. With PLOTVIA_REQUIRE_ALL set (CI sets it) the same test fails
// instead, so that nothing passes without having run.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

inline bool PlotviaRequireAll() {
    const char* value = std::getenv("PLOTVIA_REQUIRE_ALL");
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

// Ends the test: skipped with the message, or failed with it under PLOTVIA_REQUIRE_ALL. The
// message is streamed, as after GTEST_SKIP().
#define PLOTVIA_SKIP_WITHOUT(message)                                                              \
    do {                                                                                           \
        if (PlotviaRequireAll())                                                                   \
            GTEST_FAIL() << message << " (PLOTVIA_REQUIRE_ALL is set)";                            \
        GTEST_SKIP() << message;                                                                   \
    } while (false)
