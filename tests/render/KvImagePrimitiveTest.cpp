// The image primitive and its picture holder: loading (and failing to load) files, the box a
// picture is placed in for sizes, alignments, mappings and printers, and the pixels it draws.
#include "render/KvImagePrimitive.h"
#include "render/ImageHolder.h"
#include "render/KvLabelNeighbours.h"

#include "TestSurfaceDC.h"
#include "platform/ole/CCmdTarget.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;
const RECT kNoClip{};

// A width x height PNG in the build directory: its top half red, its bottom half blue.
std::string WritePicture(const std::string& name, int width, int height) {
    PixelSurface s(width, height, kBlue);
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width; ++x)
            s.SetPixel(x, y, kRed);
    std::string path = std::string(PLOTVIA_BINARY_DIR) + "/" + name;
    EXPECT_TRUE(s.SavePng(path));
    return path;
}

std::u16string Wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

class ImagePrimitive : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(holder.LoadFromFileName(Wide(WritePicture("picture-100x50.png", 100, 50))), S_OK);
        image.SetHolder(&holder);
    }
    ImageHolder holder;
    KvImagePrimitive image;
};

} // namespace

TEST_F(ImagePrimitive, TheHolderKnowsItsPictureSize) {
    SIZE size = holder.GetSizePixels(nullptr);
    EXPECT_EQ(size.cx, 100);
    EXPECT_EQ(size.cy, 50);
    TestSurfaceDC printer(10, 10, 600);
    size = holder.GetSizePixels(&printer.dc);
    EXPECT_EQ(size.cx, 625);
    EXPECT_EQ(size.cy, 313);
}

// What cannot be read leaves the holder empty with the reason; such a holder draws nothing.
TEST(ImageHolderLoading, FilesThatAreNoPicturesLoadNothing) {
    const std::string good = WritePicture("picture-good.png", 20, 10);
    std::ifstream in(good, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cut = std::string(PLOTVIA_BINARY_DIR) + "/picture-cut.png";
    std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size() - 20));
    const std::string text = std::string(PLOTVIA_BINARY_DIR) + "/picture-text.png";
    std::ofstream(text) << "not a picture";
    struct Case {
        std::string path;
        HRESULT expected;
    } cases[] = {
        {cut, CTL_E_INVALIDPICTURE},
        {text, CTL_E_INVALIDPICTURE},
        {good + ".missing", STG_E_FILENOTFOUND},
    };
    const long objects = CCmdTarget::GetLiveObjectCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ImageHolder holder;
        EXPECT_EQ(holder.LoadFromFileName(Wide(c.path)), c.expected);
        EXPECT_FALSE(holder.HasPicture());
        TestSurfaceDC device(30, 30);
        EXPECT_FALSE(holder.Render(&device.dc, RECT{0, 0, 30, 30}));
        KvImagePrimitive image;
        image.SetHolder(&holder);
        image.Draw(&device.dc, kNoClip);
        EXPECT_EQ(device.CountPainted(), 0);
    }
    EXPECT_EQ(CCmdTarget::GetLiveObjectCount(), objects);
}

TEST_F(ImagePrimitive, TheBoxFollowsSizeAlignmentAndMapping) {
    struct Case {
        const char* name;
        SIZE size; // SetSize; (0, 0) is the picture's own size
        DWORD alignment;
        bool yUp; // logical 0..100 mapped onto a 100-pixel device, y growing upward
        RECT box;
    } cases[] = {
        {"natural size, top left", {0, 0}, 0x11, false, {20, 30, 120, 80}},
        {"given size", {40, 10}, 0x11, false, {20, 30, 60, 40}},
        {"no width", {0, 20}, 0x11, false, {20, 30, 20, 50}},
        {"back to natural", {0, 0}, 0x44, false, {-80, -20, 20, 30}},
        {"centred", {0, 0}, 0x22, false, {-30, 5, 70, 55}},
        {"centred, y up", {0, 0}, 0x22, true, {-30, 5, 70, 55}},
        {"top edge on the anchor, y up", {0, 0}, 0x11, true, {20, -20, 120, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSurfaceDC device(100, 100);
        if (c.yUp)
            device.Map({0, 0}, {100, 100}, {0, 99}, {100, -100});
        image.SetSize(c.size.cx, c.size.cy);
        EXPECT_EQ(image.UsesNaturalSize(), c.size.cx == 0 && c.size.cy == 0);
        image.SetAlignment(c.alignment);
        image.SetX(20, false);
        image.SetY(30, false);
        RECT box = image.ComputeBox(&device.dc);
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.top, c.box.top);
        EXPECT_EQ(box.right, c.box.right);
        EXPECT_EQ(box.bottom, c.box.bottom);
    }
}

// On a printer the screen size grows by the printer's resolution over the screen's, rounded to
// the nearest unit; a relative anchor is a fraction of the window.
TEST_F(ImagePrimitive, PrintersAndRelativeAnchorsScaleThePlacement) {
    TestSurfaceDC printer(700, 400, 600);
    image.SetAlignment(0x11);
    RECT box = image.ComputeBox(&printer.dc);
    EXPECT_EQ(box.right - box.left, 625);
    EXPECT_EQ(box.bottom - box.top, 313);

    TestSurfaceDC device(200, 100);
    device.Map({0, 0}, {5000, 5000}, {0, 0}, {200, 100});
    image.SetX(0.5, true);
    image.SetY(0.5, true);
    image.SetAlignment(0x22);
    box = image.ComputeBox(&device.dc);
    device.dc.LPtoDP(&box);
    EXPECT_EQ((box.left + box.right) / 2, 100);
    EXPECT_EQ((box.top + box.bottom) / 2, 50);
    EXPECT_NEAR(box.right - box.left, 100, 1);
}

// The picture is drawn into its box grown by one unit each side, upright whichever way the
// mapping runs, and the device is left as it was.
TEST_F(ImagePrimitive, DrawsThePictureUprightAndLeavesTheDeviceAlone) {
    for (bool yUp : {false, true}) {
        SCOPED_TRACE(yUp);
        TestSurfaceDC device(200, 100);
        if (yUp)
            device.Map({0, 0}, {200, 100}, {0, 99}, {200, -100});
        image.SetAlignment(0x22);
        image.SetX(100, false);
        image.SetY(50, false);
        auto before = device.State();
        image.Draw(&device.dc, kNoClip);
        EXPECT_EQ(device.State(), before);
        RECT drawn = device.PaintedBounds();
        EXPECT_EQ(drawn.right - drawn.left, 102);
        EXPECT_EQ(drawn.bottom - drawn.top, 52);
        EXPECT_EQ(device.surface.Pixel(100, drawn.top + 2), kRed) << "the top half is on top";
        EXPECT_EQ(device.surface.Pixel(100, drawn.bottom - 3), kBlue);
    }
    // No holder: nothing.
    TestSurfaceDC device(200, 100);
    KvImagePrimitive empty;
    empty.Draw(&device.dc, kNoClip);
    EXPECT_EQ(device.CountPainted(), 0);
    EXPECT_EQ(empty.ComputeBox(&device.dc).right, 0);
}

TEST_F(ImagePrimitive, AnAllZeroRectangleDrawsThePictureAtItsOwnSize) {
    TestSurfaceDC device(150, 80);
    ASSERT_TRUE(holder.Render(&device.dc, RECT{}));
    RECT drawn = device.PaintedBounds();
    EXPECT_EQ(drawn.left, 0);
    EXPECT_EQ(drawn.top, 0);
    EXPECT_EQ(drawn.right, 100);
    EXPECT_EQ(drawn.bottom, 50);
}

namespace {

// One other label, left or right of the image's owner, and the box the image reported.
struct OneNeighbour : KvLabelNeighbours {
    RECT box{};
    bool before = false;
    RECT stored{};
    bool FindNeighbourLabel(int left, int right, const KvDrawPrimitive*, RECT& neighbourBox,
                            bool& neighbourBefore) override {
        const bool overlaps =
            (box.left >= left && box.left <= right) || (box.right >= left && box.right <= right);
        neighbourBox = box;
        neighbourBefore = before;
        return overlaps;
    }
    void StoreLabelBox(const KvDrawPrimitive*, const RECT& b) override { stored = b; }
};

} // namespace

// A picture next to a scooter label moves 20 units clear of it, to the side away from the other
// scooter, and reports where it went; without an overlap it stays.
TEST_F(ImagePrimitive, KeepsClearOfANeighbouringLabel) {
    struct Case {
        RECT neighbour;
        bool before;
        LONG left; // where the 102-pixel box ends up
    } cases[] = {
        {{40, 0, 90, 20}, true, 110},   // a label before the owner: to its right
        {{140, 0, 190, 20}, false, 18}, // after: to its left
        {{400, 0, 450, 20}, true, 49},  // no overlap
    };
    for (const Case& c : cases) {
        TestSurfaceDC device(300, 100);
        OneNeighbour neighbours;
        neighbours.box = c.neighbour;
        neighbours.before = c.before;
        KvDrawPrimitive owner;
        image.SetPlacement(&neighbours, &owner);
        image.SetX(100, false);
        image.SetY(50, false);
        image.SetAlignment(0x22);
        image.Draw(&device.dc, kNoClip);
        EXPECT_EQ(neighbours.stored.left, c.left);
        EXPECT_EQ(neighbours.stored.right - neighbours.stored.left, 102);
        EXPECT_EQ(device.PaintedBounds().left, c.left);
    }
}
