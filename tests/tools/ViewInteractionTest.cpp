// What `plotvia view` tells a person whose zoom does not happen, on the headless window system
// (its clock moves at once, so the pauses that keep presses from being double clicks cost
// nothing): a band too narrow for any time, and a band beyond the last level.
#include "look/ViewInteraction.h"
#include "look/ChartLayout.h"
#include "platform/sys/RegistryStore.h"
#include "platform/win/InputDriver.h"
#include "platform/win/Platform.h"
#include "plotvia/PlotviaHost.h"

#include <gtest/gtest.h>

namespace {

std::u16string TitleOf(HWND window) {
    WCHAR text[200] = {};
    GetWindowTextW(window, text, 200);
    return text;
}

TEST(ViewInteractionTest, AZoomThatDoesNotHappenSaysWhyInTheTitle) {
    RegistryStore::Instance().UseMemory();
    ASSERT_TRUE(PlotviaStart("headless"));
    HWND host = PlotviaCreateHostWindow(640, 400, u"T");
    IUnknown* control = PlotviaCreateControl(host);
    ASSERT_NE(control, nullptr);
    std::vector<KvTagSamples> tags(1);
    tags[0].name = "A";
    constexpr LONGLONG kStart = 134168832000000000LL; // 2026-03-02T00:00:00Z
    for (int minute = 0; minute <= 120; ++minute) {
        tagSampleStruct r{};
        r.time = kStart + minute * 60 * KV_TICKS_PER_SECOND;
        r.value.vt = VT_R8;
        r.value.dblVal = minute % 37;
        r.quality = KV_QUALITY_GOOD;
        r.isValid = VARIANT_TRUE;
        tags[0].records.push_back(r);
    }
    tags[0].minValue = 0;
    tags[0].maxValue = 36;
    ChartOptions options;
    options.width = 640;
    options.height = 400;
    options.zone = "UTC";
    ChartLayout layout(options);
    ASSERT_TRUE(layout.PlanTime(tags[0].records.front().time, tags[0].records.back().time, {}, {}));
    ASSERT_EQ(layout.Fill(control, tags), S_OK);
    {
        ViewInteraction view(control, host, u"T");
        ASSERT_TRUE(view.Connect());
        HWND chart = PlotviaGetControlWindow(control);
        InputDriver& in = InputDriver::Get();
        const auto band = [&](int x0, int x1) {
            const int y1 = x0 == x1 ? 106 : 300;
            in.MoveToClient(chart, x0, 100);
            in.ButtonDown();
            in.MoveToClient(chart, (x0 + x1) / 2, (100 + y1) / 2);
            in.MoveToClient(chart, x1, y1);
            in.ButtonUp();
            in.Wait(600); // no double click with the next press
            PumpMessages();
        };
        band(300, 300); // no wider than a click
        EXPECT_EQ(TitleOf(host), u"T - Can't zoom in. Area is too small.");
        in.MoveToClient(chart, 250, 150);
        in.Click();
        in.Wait(600);
        PumpMessages();
        EXPECT_EQ(TitleOf(host), u"T - Can't zoom in. Area is too small.")
            << "a click says nothing";
        for (int level = 1; level <= 10; ++level)
            band(200, 400);
        EXPECT_EQ(TitleOf(host), u"T - zoom 10 of 10");
        band(200, 400);
        EXPECT_EQ(
            TitleOf(host),
            u"T - zoom 10 of 10 - Can't zoom in further: 10 levels are the most (u zooms out)");
        SetFocus(chart); // keys go to the chart, as in the view
        in.Key('U');
        PumpMessages();
        EXPECT_EQ(TitleOf(host), u"T - zoom 9 of 10");
        // The chart's own message box (a band narrower than a tick of time) shows in the title.
        ClearRecordedMessageBoxes();
        EXPECT_EQ(MessageBoxW(chart, u"Can't zoom in.\nArea is too small.", u"Plotvia", MB_OK),
                  IDOK);
        EXPECT_EQ(TitleOf(host), u"T - zoom 9 of 10 - Can't zoom in. Area is too small.");
        EXPECT_TRUE(GetRecordedMessageBoxes().empty()) << "no box waits for a click";
    }
    MessageBoxW(nullptr, u"after", u"Plotvia", MB_OK);
    EXPECT_EQ(GetRecordedMessageBoxes().size(), 1u) << "boxes go where they went before";
    ClearRecordedMessageBoxes();
    PlotviaReleaseControl(control);
    PlotviaStop();
}

} // namespace
