// Comparing a picture with a reference image under tests/golden/, pixel for pixel. The raster is
// deterministic (aliased shapes, and text drawn by the same FreeType build with the same fonts), so
// every pixel must match exactly. On failure the actual picture and a difference image (differing
// pixels red, the rest dimmed) are written into the build directory and their paths are reported,
// with the count of differing pixels and the largest channel difference. With the environment
// variable PLOTVIA_UPDATE_GOLDEN set, the reference is (re)written instead.
#pragma once

#include "platform/gdi/PixelSurface.h"

#include <string>

struct GoldenResult {
    bool passed = false;
    std::string message;
};

GoldenResult CompareWithGolden(const PixelSurface& actual, const std::string& name);
