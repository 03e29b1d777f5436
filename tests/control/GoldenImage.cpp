/*
 * Compares a picture pixel by pixel with a stored reference PNG and reports the result with a
 * message. No tolerance is applied: the largest channel difference is reported but does not decide
 * the outcome. A failed comparison leaves the actual picture in the build directory, plus a
 * difference picture when the sizes match.
 */
#include "tests/control/GoldenImage.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {
// Returns the largest difference of the three channels, not their sum: 0x102030 against 0x12202A
// differs by 2, 0 and 6, giving 6.
int ChannelDistance(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16}) {
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        worst = std::max(worst, d < 0 ? -d : d);
    }
    return worst;
}
} // namespace

GoldenResult CompareWithGolden(const PixelSurface& actual, const std::string& name) {
    std::string golden = std::string(PLOTVIA_SOURCE_DIR) + "/tests/golden/" + name + ".png";
    std::string outBase = std::string(PLOTVIA_BINARY_DIR) + "/" + name;
    // Being set is enough, whatever the value. The picture then replaces the reference and nothing
    // is compared.
    if (std::getenv("PLOTVIA_UPDATE_GOLDEN")) {
        bool written = actual.SavePng(golden);
        return GoldenResult{written, written ? "reference written: " + golden : "cannot write"};
    }
    PixelSurface expected;
    if (!PixelSurface::LoadImageFile(golden, &expected)) {
        actual.SavePng(outBase + "-actual.png");
        return GoldenResult{false, "no reference image " + golden + "; actual written to " +
                                       outBase + "-actual.png"};
    }
    std::ostringstream why;
    // Sizes must agree before the loop below, which reads both pictures at the same coordinates.
    if (expected.Width() != actual.Width() || expected.Height() != actual.Height()) {
        why << "size " << actual.Width() << "x" << actual.Height() << " vs reference "
            << expected.Width() << "x" << expected.Height();
        actual.SavePng(outBase + "-actual.png");
        return GoldenResult{false, why.str()};
    }
    PixelSurface diff(actual.Width(), actual.Height());
    int different = 0;
    int worst = 0;
    for (int y = 0; y < actual.Height(); ++y) {
        for (int x = 0; x < actual.Width(); ++x) {
            std::uint32_t a = actual.Pixel(x, y);
            const int distance = ChannelDistance(a, expected.Pixel(x, y));
            worst = std::max(worst, distance);
            different += distance > 0 ? 1 : 0;
            // Differences show in red over a copy at a quarter of the brightness. The mask drops
            // bits shifted in from the neighbouring channel: 0xFFFFFF becomes 0x3F3F3F.
            diff.SetPixel(x, y, distance > 0 ? 0xFF0000 : (a >> 2) & 0x3F3F3F);
        }
    }
    if (different == 0)
        return GoldenResult{true, ""};
    actual.SavePng(outBase + "-actual.png");
    diff.SavePng(outBase + "-diff.png");
    why << different << " pixels differ from " << golden << " (by up to " << worst
        << " in a channel); see " << outBase << "-actual.png and " << outBase << "-diff.png";
    return GoldenResult{false, why.str()};
}
