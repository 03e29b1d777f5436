/*
 * Checks that the drawing helpers put a device context back as they found it and leak no GDI
 * objects. The tests change the clip, font or palette through a helper, let it restore them by
 * call or by destructor, and compare handles, clip box and live object count with values taken
 * before. The rest covers the shared font and palette, copying from a memory device and the colour
 * chosen for a printer.
 */
#include "platform/ole/CUserException.h"
#include "render/KvDeviceHelpers.h"
#include "render/KvMemoryDC.h"
#include "render/KvStdDCHelper.h"
#include "render/KvStdFont.h"
#include "render/KvStdPalette.h"
#include "tests/render/TestCanvas.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
// GetClipRgn gives 1 for a clip region, 0 for none and -1 on failure, so only a positive result
// counts. It needs an existing region to fill, which is deleted again to keep the object counts
// unchanged.
bool IsClipped(CDC& dc) {
    HRGN r = CreateRectRgn(0, 0, 1, 1);
    int result = GetClipRgn(dc, r);
    DeleteObject(r);
    return result > 0;
}

RECT ClipBox(CDC& dc) {
    RECT r;
    dc.GetClipBox(&r);
    return r;
}

TEST(DCHelper, RestoringOnAnUnclippedDeviceLeavesNoClipAtAll) {
    TestCanvas canvas(40, 40);
    int objects = GdiLiveObjectCount();
    {
        KvStdDCHelper helper(&canvas.dc);
        helper.SaveClip();
        canvas.dc.IntersectClipRect(5, 5, 10, 10);
        helper.RestoreClip();
        // A clip box check would not tell "no clip" from a clip as large as the device; this one
        // does.
        EXPECT_FALSE(IsClipped(canvas.dc));
        EXPECT_FALSE(helper.IsClipSaved());
    }
    EXPECT_EQ(GdiLiveObjectCount(), objects);
}

TEST(DCHelper, SecondSaveKeepsTheFirstRegion) {
    TestCanvas canvas(40, 40);
    canvas.dc.IntersectClipRect(0, 0, 30, 30);
    KvStdDCHelper helper(&canvas.dc);
    helper.SaveClip();
    canvas.dc.IntersectClipRect(0, 0, 10, 10);
    // The clip is 10 wide by now. Had this call replaced the saved region, the right edge below
    // would be 10 and not 30.
    helper.SaveClip();
    helper.RestoreClip();
    EXPECT_EQ(ClipBox(canvas.dc).right, 30);
}

TEST(DCHelper, DestructorRestoresClipFontAndPalette) {
    TestCanvas canvas(40, 40);
    HGDIOBJ font = canvas.dc.GetCurrentFont()->GetSafeHandle();
    CPalette* palette = canvas.dc.GetCurrentPalette();
    int objects = GdiLiveObjectCount();
    {
        KvStdDCHelper helper(&canvas.dc);
        helper.SaveClip();
        helper.SelectStdFont();
        // A second call must not record the standard font as the previous one, or the destructor
        // would leave it selected.
        helper.SelectStdFont(); // idempotent
        helper.SelectStdPalette();
        canvas.dc.IntersectClipRect(1, 1, 2, 2);
        EXPECT_EQ(canvas.dc.GetCurrentFont()->GetSafeHandle(), GetStdFont()->GetSafeHandle());
    }
    EXPECT_FALSE(IsClipped(canvas.dc));
    EXPECT_EQ(canvas.dc.GetCurrentFont()->GetSafeHandle(), font);
    EXPECT_EQ(canvas.dc.GetCurrentPalette(), palette);
    EXPECT_EQ(GdiLiveObjectCount(), objects);
}

TEST(StdFontAndPalette, FontIsArialWithTheGuiFontsHeightAndPaletteHas77Entries) {
    LOGFONTW gui{}, std{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(gui), &gui);
    GetStdFont()->GetLogFont(&std);
    EXPECT_EQ(std::u16string(std.lfFaceName), u"Arial");
    EXPECT_EQ(std.lfHeight, gui.lfHeight);
    EXPECT_EQ(std.lfWeight, gui.lfWeight);
    EXPECT_EQ(GetStdPalette()->GetEntryCount(), 77);
    PALETTEENTRY last{};
    // Index 76 is the last of 77 entries, and the sum reaches 765 only when all three channels are
    // 255, which is white.
    GetStdPalette()->GetPaletteEntries(76, 1, &last);
    EXPECT_EQ(last.peRed + last.peGreen + last.peBlue, 3 * 255);
}

TEST(MemoryDC, CopiesBackOnlyTheTargetRectangle) {
    TestCanvas target(60, 40);
    EXPECT_THROW(KvMemoryDC(nullptr, RECT{}), CUserException);
    {
        KvMemoryDC mem(&target.dc, RECT{10, 10, 20, 20});
        RECT all{0, 0, 60, 40};
        // The fill is larger than the memory device's rectangle on purpose: only pixels 10 to 19
        // may reach the target, as right and bottom are exclusive.
        mem.FillSolidRect(&all, 0x0000FF);
        EXPECT_TRUE(mem.CopyToTarget());
    }
    EXPECT_EQ(target.At(10, 10), 0x0000FFu);
    EXPECT_EQ(target.At(19, 19), 0x0000FFu);
    EXPECT_EQ(target.At(20, 19), 0xFFFFFFu);
    EXPECT_EQ(target.At(9, 10), 0xFFFFFFu);
}

TEST(NearestDeviceColor, WhiteIsPrintedBlack) {
    TestCanvas screen(4, 4);
    EXPECT_EQ(NearestDeviceColor(&screen.dc, 0xFFFFFF), 0xFFFFFFu);
    PixelSurface paper(4, 4, 0xFFFFFF);
    CDC printer;
    printer.Attach(CreatePrinterDC(&paper, 600, 600));
    EXPECT_EQ(NearestDeviceColor(&printer, 0xFFFFFF), 0u);
    // Only white is swapped on the printer; this colour comes back unchanged.
    EXPECT_EQ(NearestDeviceColor(&printer, 0x123456), 0x123456u);
}
} // namespace
