// The README's main picture: the example process data rendered at 800 x 600, compared with the
// stored reference image pixel for pixel. A failing comparison writes the actual picture and a
// difference image next to the build. Set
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
    long different = 0;
    PixelSurface diff(actual.Width(), actual.Height(), 0xFFFFFF);
    for (int y = 0; y < actual.Height(); ++y)
        for (int x = 0; x < actual.Width(); ++x)
            if (actual.Pixel(x, y) != expected.Pixel(x, y)) {
                ++different;
                diff.SetPixel(x, y, 0xFF0000);
            }
    if (different > 0)
        diff.SavePng(kDiff);
    EXPECT_EQ(different, 0) << "pixels differ; see " << kActual << " and " << kDiff;
    PixelSurface readme;
    ASSERT_TRUE(PixelSurface::LoadImageFile(kReadmePicture, &readme)) << kReadmePicture;
    EXPECT_TRUE(readme == expected) << "docs/example-chart.png is the reference picture";
}

} // namespace
