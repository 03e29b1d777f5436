// Boxes that meet, drawn by the vector device as a picture at resolutions that are no whole
// multiple of the screen's (a screen of 1.25 or 1.5 device pixels to a pixel, a print at 300
// dots per inch): they cover the pixels along their shared edges whole, as a chart's gradient
// bands do on the screen, with no lighter line between them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/gdi/GdiApi.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/gdi/VectorTarget.h"

namespace {

class VectorImageBands : public ::testing::TestWithParam<int> {};

TEST_P(VectorImageBands, BoxesThatMeetLeaveNoSeam) {
    const int dpi = GetParam();
    VectorTarget target(VectorTarget::Format::Image, 60, 60, 96, dpi);
    HDC dc = CreateVectorDC(&target, false);
    ASSERT_NE(dc, nullptr);
    HBRUSH blue = CreateSolidBrush(RGB(40, 90, 200));
    for (int y = 10; y < 50; ++y) { // bands of one pixel, as a vertical gradient draws them
        RECT band{10, y, 50, y + 1};
        FillRect(dc, &band, blue);
    }
    for (int x = 10; x < 50; x += 3) { // and columns of three across another box
        RECT column{x, 52, x + 3, 58};
        FillRect(dc, &column, blue);
    }
    DeleteObject(blue);
    DeleteDC(dc);
    PixelSurface picture;
    std::string error;
    ASSERT_TRUE(target.FinishImage(&picture, &error)) << error;

    const double k = dpi / 96.0;
    const std::uint32_t colour = 0x285AC8u;
    auto inside = [&](int from, int to) { // device pixels wholly inside [from, to) units
        return std::pair{static_cast<int>(std::ceil(from * k)),
                         static_cast<int>(std::floor(to * k))};
    };
    auto [x0, x1] = inside(10, 50);
    auto [y0, y1] = inside(10, 50);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            ASSERT_EQ(picture.Pixel(x, y), colour)
                << "at " << x << ", " << y << " (" << dpi << " dpi)";
    auto [r0, r1] = inside(52, 58);
    for (int y = r0; y < r1; ++y)
        for (int x = x0; x < x1; ++x)
            ASSERT_EQ(picture.Pixel(x, y), colour)
                << "at " << x << ", " << y << " (" << dpi << " dpi)";
    // Outside the boxes the page stays white.
    EXPECT_EQ(picture.Pixel(static_cast<int>(5 * k), static_cast<int>(30 * k)), 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, VectorImageBands, ::testing::Values(120, 144, 192, 300));

} // namespace
