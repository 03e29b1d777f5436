/*
 * Checks which look the shared control painter reads from the registry and which colours it then
 * paints or returns. The tests set a look, directly or through a stored registry value, then
 * compare pixels on a small canvas or returned colours with fixed numbers. Painter, registry store
 * and system colours outlive a single test, so the fixture puts them back after each one.
 */
#include "render/KvControlPainter.h"
#include "platform/sys/Registry.h"
#include "platform/sys/RegistryStore.h"
#include "tests/render/TestCanvas.h"

#include <gtest/gtest.h>

namespace {
const char16_t* kWorkspace = u"SOFTWARE\\Brennick\\Tellor Vantage\\Workspace";

struct Painter : ::testing::Test {
    void SetUp() override { RegistryStore::Instance().UseMemory(); }
    // Order matters: the system colours are reset before ReadContrast and the key is deleted
    // before ReloadLook, so that neither call picks up what the test left behind.
    void TearDown() override {
        KvControlPainter& p = KvControlPainter::GetShared();
        p.SetDisplayCapabilities(32, true);
        ResetSysColors();
        p.ReadContrast();
        RegDeleteKeyW(HKEY_CURRENT_USER, kWorkspace);
        p.ReloadLook();
    }
    // A failed ASSERT here leaves only this helper; the calling test runs on.
    static void StoreLook(DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kWorkspace, 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, u"ApplicationLook", 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
    // One column of the themed fill over 128 rows.
    static void Fill(TestCanvas& canvas) {
        KvControlPainter::GetShared().FillThemedBackground(&canvas.dc, RECT{0, 0, 2, 128});
    }
};

TEST_F(Painter, LookComesFromTheRegistryWith3401AsFallback) {
    EXPECT_EQ(KvControlPainter::ReadLook(), 3401u);
    DWORD look = 3402;
    StoreLook(REG_DWORD, &look, sizeof(look));
    EXPECT_EQ(KvControlPainter::ReadLook(), 3402u);
    // Ten bytes: four UTF-16 characters and the terminator, two bytes each.
    StoreLook(REG_SZ, u"3400", 10);
    EXPECT_EQ(KvControlPainter::ReadLook(), 3401u) << "not a 32-bit number";
}

TEST_F(Painter, GradientIsWhiteAtTheEdgesAndMidColourInTheMiddle) {
    KvControlPainter::GetShared().SetLook(3401);
    TestCanvas canvas(2, 128);
    // Starts from black, so a row the fill misses cannot pass for near white.
    canvas.dc.FillSolidRect(0, 0, 2, 128, 0x000000);
    Fill(canvas);
    EXPECT_EQ(canvas.At(0, 63), 0xF7D9C1u) << "last row of the upper band";
    EXPECT_EQ(canvas.At(0, 127), 0xFFFFFFu) << "bottom row";
    // Each shift picks one 8-bit channel. Row 64 may exceed the middle colour by at most 2 per
    // channel: for 0xC1 the limit is 0xC3.
    for (int shift : {0, 8, 16}) {
        EXPECT_GE((canvas.At(0, 0) >> shift) & 0xFF, 0xFDu) << "top row is near white";
        EXPECT_LE((canvas.At(0, 64) >> shift) & 0xFF, ((0xF7D9C1u >> shift) & 0xFF) + 2);
    }
}

TEST_F(Painter, LowColourDepthAndHighContrastFillSolid) {
    KvControlPainter& p = KvControlPainter::GetShared();
    p.SetLook(3400);
    p.SetDisplayCapabilities(8, true);
    TestCanvas canvas(2, 128);
    Fill(canvas);
    EXPECT_EQ(canvas.At(0, 64), 0xF2EBE9u);
    // Back to 32 bits, so that the contrast colours alone must turn the gradient off.
    p.SetDisplayCapabilities(32, true);
    INT indices[2] = {COLOR_3DDKSHADOW, COLOR_BTNFACE};
    COLORREF colours[2] = {0x000000, 0xFFFFFF};
    SetSysColors(2, indices, colours);
    p.ReadContrast();
    EXPECT_FALSE(p.IsGradientCapable());
}

struct GridCase {
    DWORD look;
    COLORREF in, out;
};

// Deriving from Painter gives each table row the same clean-up, so no look carries over.
class GridColour : public Painter, public ::testing::WithParamInterface<GridCase> {};

TEST_P(GridColour, FollowsTheLook) {
    KvControlPainter::GetShared().SetLook(GetParam().look);
    EXPECT_EQ(KvControlPainter::GetShared().MapGridColor(GetParam().in), GetParam().out);
}

// The first case has a nonzero top byte and still maps like plain 0xCCCCCC; 0x7F7F7F comes back
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, GridColour,
    ::testing::Values(GridCase{3401, 0x02CCCCCC, 0xFFCFCE}, GridCase{3401, 0xFFCFCE, 0xFFCFCE},
                      GridCase{3400, 0xFFCFCE, 0xCCCCCC}, GridCase{3402, 0xCCCCCC, 0xE0E0E0},
                      GridCase{2008, 0xCCCCCC, 0xCCCCCC}, GridCase{3401, 0x7F7F7F, 0x7F7F7F},
                      GridCase{3402, 0x7F7F7F, 0x7F7F7F}));

TEST_F(Painter, UnknownLooksColourLike3400) {
    KvControlPainter& p = KvControlPainter::GetShared();
    p.SetLook(2008);
    EXPECT_EQ(p.GetThemeFrameColor(), 0xA9A39Du);
    EXPECT_EQ(p.GetFillMidColor(), 0xEDE4E1u);
    p.SetLook(3402);
    EXPECT_EQ(p.GetFillEdgeColor(), GetSysColor(COLOR_WINDOW));
}
} // namespace
