// The version of Plotvia a host was built against. The build reads its version from here.
#pragma once

#define PLOTVIA_VERSION_MAJOR 0
#define PLOTVIA_VERSION_MINOR 2
#define PLOTVIA_VERSION_PATCH 0
#define PLOTVIA_VERSION_STRING "0.2.0"

// MAJOR * 10000 + MINOR * 100 + PATCH, for comparisons in the preprocessor.
#define PLOTVIA_VERSION                                                                            \
    (PLOTVIA_VERSION_MAJOR * 10000 + PLOTVIA_VERSION_MINOR * 100 + PLOTVIA_VERSION_PATCH)
