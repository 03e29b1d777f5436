// The README's main picture: the example process data rendered at 800 x 600, compared with the
// stored reference image. Text is anti-aliased, so a pixel counts as different only when a
// channel differs by more than 64, and a few such pixels are tolerated. A failing comparison
// writes the actual picture and a difference image next to the build. Set
// PLOTVIA_UPDATE_GOLDEN=1 to store the current picture as the reference and as the README's
// picture (docs/example-chart.png).
#include "tools/plotvia/RenderCommand.h"

#include "platform/gdi/PixelSurface.h"
#include "platform/sys/RegistryStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

const std::string kReference = std::string(PLOTVIA_SOURCE_DIR) + "/tests/golden/example-chart.png";
// The README shows the same picture.
const std::string kReadmePicture = std::string(PLOTVIA_SOURCE_DIR) + "/docs/example-chart.png";
const std::string kActual = std::string(PLOTVIA_BINARY_DIR) + "/example-chart.actual.png";
const std::string kDiff = std::string(PLOTVIA_BINARY_DIR) + "/example-chart.diff.png";

bool Differs(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > 64)
            return true;
    }
    return false;
}

TEST(ExampleChart, MatchesTheReferenceImage) {
    RegistryStore::Instance().UseMemory(); // the default look, whatever the user chose
    setenv("TZ", "UTC", 1);
    RenderOptions options;
    std::string error;
    ASSERT_TRUE(options.Parse(
        {std::string(PLOTVIA_SOURCE_DIR) + "/examples/data/process.csv", "-o", kActual}, error));
    RenderCommand command(options);
    ASSERT_EQ(command.Run(), RenderCommand::kOk) << command.Error();
    PixelSurface actual;
    ASSERT_TRUE(PixelSurface::LoadImageFile(kActual, &actual));
    if (std::getenv("PLOTVIA_UPDATE_GOLDEN") != nullptr) {
        for (const std::string& target : {kReference, kReadmePicture})
            std::filesystem::copy_file(kActual, target,
                                       std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "reference image written";
    }
    PixelSurface expected;
    ASSERT_TRUE(PixelSurface::LoadImageFile(kReference, &expected)) << kReference;
    ASSERT_EQ(actual.Width(), expected.Width());
    ASSERT_EQ(actual.Height(), expected.Height());
    PixelSurface diff(actual.Width(), actual.Height(), 0xFFFFFF);
    long different = 0;
    for (int y = 0; y < actual.Height(); ++y)
        for (int x = 0; x < actual.Width(); ++x)
            if (Differs(actual.Pixel(x, y), expected.Pixel(x, y))) {
                ++different;
                diff.SetPixel(x, y, 0xFF0000);
            }
    const long allowed = actual.Width() * actual.Height() / 500; // 0.2 %
    if (different > allowed)
        diff.SavePng(kDiff);
    EXPECT_LE(different, allowed) << "see " << kActual << " and " << kDiff;
    PixelSurface readme;
    ASSERT_TRUE(PixelSurface::LoadImageFile(kReadmePicture, &readme)) << kReadmePicture;
    EXPECT_TRUE(readme == expected) << "docs/example-chart.png is the reference picture";
}

} // namespace
