// Comparing a picture with a reference image under tests/golden/. A pixel differs when any channel
// differs by more than `channelTolerance`; the comparison passes when at most `maxDifferentPixels`
// pixels differ. On failure the actual picture and a difference image (differing pixels red, the
// rest dimmed) are written into the build directory and their paths are reported. With the
// environment variable PLOTVIA_UPDATE_GOLDEN set, the reference is (re)written instead.
#pragma once

#include "platform/gdi/PixelSurface.h"

#include <string>

struct GoldenResult {
    bool passed = false;
    std::string message;
};

GoldenResult CompareWithGolden(const PixelSurface& actual, const std::string& name,
                               int channelTolerance, int maxDifferentPixels);
