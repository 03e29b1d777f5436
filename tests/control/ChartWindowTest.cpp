/*
 * Checks the chart control from outside: its margins, painted pixels, theme message, mouse
 * routing, primitive cleanup, lifetime and printing. The tests take the host window that the
 * fixture prepares, mostly call CreateChart, then read results from the control's getters or from
 * a captured picture scanned with FindColumn and FindRow. Pixel positions are worked out from the
 * margins the control reports. A test that releases the control itself must set unknown to null,
 * or TearDown would release it a second time. The last test repeats the default picture in an X11
 * window and then resizes it.
 */
#include "platform/gdi/CDC.h"
#include "platform/win/InputDriver.h"
#include "render/KvControlPainter.h"
#include "render/KvDrawPrimitive.h"
#include "render/KvStdFont.h"
#include "tests/RequireAll.h"
#include "tests/control/ChartFixture.h"
#include "tests/control/GoldenImage.h"
#include "tests/layout/Probe.h"

namespace {
// Measures six digits on the desktop's DC in the standard font, which gives the expected margins
// without asking the chart. The old font goes back in before the DC is released.
SIZE MeasureReferenceText() {
    CWnd* desktop = CWnd::GetDesktopWindow();
    CDC* dc = desktop->GetDC();
    CFont* old = dc->SelectObject(static_cast<CFont*>(GetStdFont()));
    SIZE s = dc->GetTextExtent(u"888888", 6);
    dc->SelectObject(old);
    desktop->ReleaseDC(dc);
    return s;
}

// Columns of row y (or rows of column x) holding colour c, within the range given.
int FindColumn(const PixelSurface& s, int y, int from, int to, std::uint32_t c) {
    // The order of the two ends sets the direction, so the hit nearest to "from" wins. Stopping at
    // to + step includes both ends: 5 to 2 looks at 5, 4, 3 and 2. No hit gives -1, which callers
    // test for.
    int step = from <= to ? 1 : -1;
    for (int x = from; x != to + step; x += step)
        if (s.Pixel(x, y) == c)
            return x;
    return -1;
}

int FindRow(const PixelSurface& s, int x, int from, int to, std::uint32_t c) {
    int step = from <= to ? 1 : -1;
    for (int y = from; y != to + step; y += step)
        if (s.Pixel(x, y) == c)
            return y;
    return -1;
}

using DefaultChart = ChartFixture;

// With no margins set, the control derives them from the text size: width plus 5 at the left and
// right, height plus 4 at the top and bottom. The layout root must hold the same left margin as
// the getter reports.
TEST_F(DefaultChart, MarginsFitTheReferenceTextInTheStandardFont) {
    CreateChart();
    SIZE text = MeasureReferenceText();
    ASSERT_GT(text.cx, 0);
    int l, r, t, b;
    chart->GetMarginValues(l, r, t, b);
    EXPECT_EQ(l, text.cx + 5);
    EXPECT_EQ(r, text.cx + 5);
    EXPECT_EQ(t, text.cy + 4);
    EXPECT_EQ(b, text.cy + 4);
    EXPECT_EQ(chart->GetLayoutRoot().GetLeftMargin(), text.cx + 5);
    EXPECT_EQ(chart->GetZoomLevel(), 0);
    EXPECT_EQ(chart->GetRoot(), &chart->GetLayoutRoot());
}

TEST_F(DefaultChart, PaintsTheThemedBackgroundAndTheFramedPlotArea) {
    CreateChart();
    PixelSurface s = Capture(PlotviaGetControlWindow(unknown));
    ASSERT_EQ(s.Width(), W);
    ASSERT_EQ(s.Height(), H);
    int l, r, t, b;
    chart->GetMarginValues(l, r, t, b);

    // The right margin holds nothing but the gradient: white at the top and bottom, the look's
    // middle colour halfway down.
    int x = W - r / 2;
    // The tolerance of 2 per channel leaves room for rounding in the gradient; the bottom row has
    // to be pure white. Rgb swaps the byte order of a COLORREF, so 0xF7D9C1 is compared as
    // 0xC1D9F7.
    EXPECT_LE(ChannelDistance(s.Pixel(x, 0), 0xFFFFFF), 2);
    EXPECT_EQ(s.Pixel(x, H - 1), 0xFFFFFFu);
    EXPECT_LE(ChannelDistance(s.Pixel(x, H / 2 - 1), Rgb(0xF7D9C1)), 2);
    EXPECT_GT(ChannelDistance(s.Pixel(x, H / 4), 0xFFFFFF), 4) << "a gradient, not a fill";

    // The themed frame runs along the plot area's cell; inside it the plot is white.
    std::uint32_t frame = Rgb(0x7A6858);
    // Each edge is searched a few pixels around the place the margins predict. The right and
    // bottom scans run inwards from the margin, so they meet the outer side of the frame first.
    int leftFrame = FindColumn(s, H / 2, l - 2, l + 2, frame);
    int rightFrame = FindColumn(s, H / 2, W - r + 2, W - r - 3, frame);
    int topFrame = FindRow(s, W / 3, t - 2, t + 2, frame);
    int bottomFrame = FindRow(s, W / 3, H - b + 2, H - b - 3, frame);
    EXPECT_GE(leftFrame, 0);
    EXPECT_GE(rightFrame, 0);
    EXPECT_GE(topFrame, 0);
    EXPECT_GE(bottomFrame, 0);
    // Samples every third pixel in both directions, starting inside the frame. More than 80% must
    // be white, which leaves room for grid lines and labels; an empty sample fails too, as 0 is
    // not greater than 0.
    int white = 0, all = 0;
    for (int y = topFrame + 2; y < bottomFrame - 1; y += 3)
        for (int xx = leftFrame + 2; xx < rightFrame - 1; xx += 3, ++all)
            white += s.Pixel(xx, y) == 0xFFFFFF ? 1 : 0;
    EXPECT_GT(white, all * 8 / 10) << "the plot area is white between its grid lines";
}

// Unlike the sampled checks above, this compares the whole picture, and one differing pixel is
// enough to fail.
TEST_F(DefaultChart, MatchesTheReferenceImage) {
    CreateChart();
    PixelSurface s = Capture(PlotviaGetControlWindow(unknown));
    GoldenResult result = CompareWithGolden(s, "default-chart");
    EXPECT_TRUE(result.passed) << result.message;
}

// The look's id travels in the message's lParam and ends up in the shared painter, not in the one
// chart. Returning to 3401 at the end means that the repeated message names the look already in
// force.
TEST_F(DefaultChart, ThemeMessageRepaintsAtOnceInTheNewLook) {
    CreateChart();
    HWND window = PlotviaGetControlWindow(unknown);
    int l, r, t, b;
    chart->GetMarginValues(l, r, t, b);
    EXPECT_EQ(SendMessageW(window, KVWM_THEMECHANGED, 0, 3400), 0);
    EXPECT_EQ(KvControlPainter::GetShared().GetLookId(), 3400u);
    PixelSurface s = Capture(window);
    EXPECT_LE(ChannelDistance(s.Pixel(W - r / 2, H / 2 - 1), Rgb(0xEDE4E1)), 2);
    EXPECT_EQ(FindColumn(s, H / 2, l - 2, l + 2, Rgb(0xA9A39D)) >= 0, true) << "frame colour";
    SendMessageW(window, KVWM_THEMECHANGED, 0, 3401);

    // The current look again changes nothing but still paints before the message returns.
    InvalidateRect(window, nullptr, FALSE);
    // No messages are pumped between the invalidation and the check, so the update region can only
    // be empty if the handler painted before it returned.
    SendMessageW(window, KVWM_THEMECHANGED, 0, 3401);
    RECT pending{};
    EXPECT_FALSE(GetUpdateRect(window, &pending, FALSE));
}

// Three clicks go in: one inside the plot area, one on plot.right and one 5 pixels left of it. A
// RECT's right edge lies outside it, so just the first click may reach the layer, at the same
// client coordinates.
TEST_F(DefaultChart, ClicksReachTheLayerUnderTheMouseThroughTheWholeTree) {
    CreateChart();
    std::vector<std::string> log;
    Probe layer("layer", &log);
    ASSERT_TRUE(chart->GetPlotArea()->AddLayer(&layer));
    RECT plot;
    chart->GetPlotArea()->GetClientRect(plot);
    HWND window = PlotviaGetControlWindow(unknown);
    for (POINT p : {POINT{plot.left + 10, plot.top + 10}, POINT{plot.right, plot.top + 10},
                    POINT{plot.left - 5, plot.top + 10}}) {
        InputDriver::Get().MoveToClient(window, p.x, p.y);
        InputDriver::Get().Click();
    }
    PlotviaPumpMessages();
    std::vector<std::string> downs;
    for (const std::string& e : log)
        if (e.find(":down") != std::string::npos)
            downs.push_back(e);
    EXPECT_EQ(downs, (std::vector<std::string>{"layer:down@" + std::to_string(plot.left + 10) +
                                               "," + std::to_string(plot.top + 10)}));
    // The layer lives on this test's stack while the chart lasts until TearDown, so it has to be
    // taken out before the test returns.
    chart->GetPlotArea()->RemoveLayer(&layer);
}

// Valid area numbers run from 1 to 9; either side of that gives null. The test never deletes the
// primitives it adds: the live count falling back shows that ClearAnnotations destroys them as
// well as emptying the lists.
TEST_F(DefaultChart, ClearAnnotationsDeletesThePrimitivesOfTheNineAreas) {
    CreateChart();
    EXPECT_EQ(chart->GetAreaObject(0), nullptr);
    EXPECT_EQ(chart->GetAreaObject(10), nullptr);
    long before = KvDrawPrimitive::GetLiveCount();
    for (int area = 1; area <= 9; ++area)
        chart->GetAreaObject(area)->GetGraphic()->AddPrimitive(new KvDrawPrimitive);
    chart->ClearAnnotations();
    EXPECT_EQ(KvDrawPrimitive::GetLiveCount(), before);
    for (int area = 1; area <= 9; ++area)
        EXPECT_EQ(chart->GetAreaObject(area)->GetGraphic()->GetCount(), 0);
}

struct ChartLife : ChartFixture {};

// The arguments are in the order left, right, top, bottom. The getter returns the raw values,
// while the layout root raises anything below one pixel to 1, so both 0 and -3 are laid out as 1.
// This control is made with new and never stored in unknown, so the test drops its own reference
// at the end.
TEST_F(ChartLife, MarginsSetBeforeTheWindowSurviveItsCreation) {
    auto* control = new KvPlotvia;
    control->ApplyMargins(30, 0, 7, 12);
    RECT all{0, 0, W, H};
    ASSERT_TRUE(control->CreateControlWindow(host, all));
    int l, r, t, b;
    control->GetMarginValues(l, r, t, b);
    EXPECT_EQ(l, 30);
    EXPECT_EQ(r, 0) << "read back as given";
    EXPECT_EQ(t, 7);
    EXPECT_EQ(b, 12);
    KvMarginCollection& root = control->GetLayoutRoot();
    EXPECT_EQ(root.GetLeftMargin(), 30);
    EXPECT_EQ(root.GetRightMargin(), 1) << "shown as one pixel";
    EXPECT_EQ(root.GetTopMargin(), 7);
    EXPECT_EQ(root.GetBottomMargin(), 12);

    control->ApplyMargins(-3, 0, 7, 12);
    control->GetMarginValues(l, r, t, b);
    EXPECT_EQ(l, -3);
    EXPECT_EQ(root.GetLeftMargin(), 1);
    RECT plot;
    control->GetPlotArea()->GetClientRect(plot);
    EXPECT_EQ(plot.left, 1 + 1) << "one pixel of margin, one of frame inset";
    control->ExternalRelease();
}

TEST_F(ChartLife, DestroyingTheControlReleasesEverything) {
    // Warm up the shared objects a control uses, then count.
    CreateChart();
    PlotviaReleaseControl(unknown);
    unknown = nullptr;
    PlotviaPumpMessages();
    long drawObjects = KvStdDrawObject::GetLiveCount();
    long primitives = KvDrawPrimitive::GetLiveCount();
    long automation = CCmdTarget::GetLiveObjectCount();
    int gdi = GdiLiveObjectCount();
    int dcs = GdiLiveDCCount();

    CreateChart();
    HWND window = PlotviaGetControlWindow(unknown);
    // The counts must first rise with a live chart; otherwise finding them equal after the release
    // would prove nothing.
    EXPECT_GT(KvStdDrawObject::GetLiveCount(), drawObjects);
    EXPECT_GT(KvDrawPrimitive::GetLiveCount(), primitives);
    PlotviaReleaseControl(unknown);
    unknown = nullptr;
    PlotviaPumpMessages();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(KvStdDrawObject::GetLiveCount(), drawObjects);
    EXPECT_EQ(KvDrawPrimitive::GetLiveCount(), primitives);
    EXPECT_EQ(CCmdTarget::GetLiveObjectCount(), automation);
    EXPECT_EQ(GdiLiveObjectCount(), gdi);
    EXPECT_EQ(GdiLiveDCCount(), dcs);
    EXPECT_EQ(COleControl::GetLiveControlCount(), 0);
}

// Destroying the host takes the child window with it, but the control object stays until its last
// reference goes. Its methods must therefore work without a window.
TEST_F(ChartLife, HostWindowClosedBeforeTheControlIsReleased) {
    CreateChart();
    long drawObjects = KvStdDrawObject::GetLiveCount();
    HWND window = PlotviaGetControlWindow(unknown);
    DestroyWindow(host);
    PlotviaPumpMessages();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(KvStdDrawObject::GetLiveCount(), drawObjects) << "the control object lives on";
    chart->ApplyMargins(10, 10, 10, 10); // no window: layout only, nothing to paint
    PlotviaReleaseControl(unknown);
    unknown = nullptr;
    EXPECT_EQ(COleControl::GetLiveControlCount(), 0);
}

// Printing a control: the frame's right edge is where the right margin puts it on paper.
struct PrintCase {
    int width;
    // Pixels by which the printed frame's right edge is expected to sit further left than the
    // control's own right margin puts it; 0 means no shift.
    int extraRightMargin;
};

class ChartPrint : public ChartFixture, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(ChartPrint, WideControlsGetAWiderRightMarginOnPaperOnly) {
    const int w = GetParam().width, h = 300;
    RECT rect{0, 0, w, h};
    // The host is enlarged first, as the 1200 pixel case would not fit in the fixture's 800 pixel
    // window.
    MoveWindow(host, 0, 0, w + 40, h + 60, TRUE);
    CreateChart(&rect);
    int l, r, t, b;
    chart->GetMarginValues(l, r, t, b);
    // Declared before the DC that draws on it, so that it is destroyed after it.
    PixelSurface paper(w + 1, h + 1, 0xFFFFFF);
    CDC printer;
    printer.Attach(CreatePrinterDC(&paper, 96, 96));
    chart->OnPaint(&printer);
    // The scan covers both the unshifted edge and one moved by 24. For width 1200 the frame is
    // expected near 1200 - r - 24, for 1000 near 1000 - r; a miss gives -1 and fails.
    int frame = FindColumn(paper, h / 2, w - r + 3, w - r - 40, Rgb(0x7A6858));
    EXPECT_NEAR(frame, w - r - GetParam().extraRightMargin, 2);
    int l2, r2, t2, b2;
    // The extra margin must apply to the printed page alone, so the getter and the layout root
    // have to be unchanged afterwards.
    chart->GetMarginValues(l2, r2, t2, b2);
    EXPECT_EQ(r2, r);
    EXPECT_EQ(chart->GetLayoutRoot().GetRightMargin(), r);
}

// One width on each side of the point where the extra margin sets in.
INSTANTIATE_TEST_SUITE_P(Widths, ChartPrint,
                         ::testing::Values(PrintCase{1200, 24}, PrintCase{1000, 0}));
} // namespace

namespace {
// The same chart in a real X11 window: skipped when no display can be opened.
struct X11Chart : ChartFixture {
    // The base set-up still provides the fixed clock, zone and locale. The host it made is
    // replaced by one created after the switch to X11.
    void SetUp() override {
        ChartFixture::SetUp();
        std::string error;
        if (!PlotviaStart("x11", &error))
            PLOTVIA_SKIP_WITHOUT("no X display: " << error);
        host = PlotviaCreateHostWindow(W, H);
        ASSERT_NE(host, nullptr);
    }
};

TEST_F(X11Chart, PaintsTheDefaultPictureAndFollowsResizes) {
    CreateChart();
    HWND window = PlotviaGetControlWindow(unknown);
    PixelSurface s = Capture(window);
    GoldenResult result = CompareWithGolden(s, "default-chart");
    EXPECT_TRUE(result.passed) << result.message;

    RECT frame;
    GetWindowRect(host, &frame);
    // The frame was read once before the loop, so each step counts from the original size: 40, 80,
    // then 120 pixels narrower and 30, 60, then 90 lower.
    for (int step = 1; step <= 3; ++step) {
        MoveWindow(host, frame.left, frame.top, (frame.right - frame.left) - 40 * step,
                   (frame.bottom - frame.top) - 30 * step, TRUE);
        PlotviaPumpMessages();
    }
    PlotviaPumpMessages();
    RECT client;
    GetClientRect(window, &client);
    RECT hostClient;
    GetClientRect(host, &hostClient);
    EXPECT_EQ(client.right, hostClient.right) << "the control follows its host";
    // The capture file is named after the test, so this overwrites the first one; s was already
    // loaded into memory.
    PixelSurface after = Capture(window);
    ASSERT_EQ(after.Width(), client.right);
    int l, r, t, b;
    chart->GetMarginValues(l, r, t, b);
    EXPECT_LE(ChannelDistance(after.Pixel(client.right - r / 2, client.bottom - 1), 0xFFFFFF), 2)
        << "the background is repainted to the new bottom edge";
}
} // namespace
