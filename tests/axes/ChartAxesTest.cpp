// The axes and grid of a default chart in an 800 x 600 headless window: grid lines at 8 and 10
// divisions with their tick marks, the chart time scale's labels under the plot, an empty value
// axis; the time labels following the time scale, early-bound and by name, and relative times.
#include "../control/ChartFixture.h"
#include "../control/GoldenImage.h"
#include "platform/sys/WideText.h"

#include "axes/KvGridObject.h"
#include "axes/KvTrendGrid.h"
#include "platform/sys/Locale.h"
#include "plotvia/IKvChartTimeScale.h"
#include "plotvia/OleAuto.h"
#include "scales/KvTimeScale.h"
#include "tests/RequireAll.h"

#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr std::uint32_t kGridGrey = 0x7F7F7F;
constexpr LONGLONG kMinute = 600000000LL;
// 1 March 2024 08:00 UTC as a file time.
constexpr LONGLONG kStart = 133537536000000000LL;

FILETIME ToFileTime(LONGLONG t) {
    return {static_cast<DWORD>(t & 0xFFFFFFFF), static_cast<DWORD>(t >> 32)};
}

// Start positions of runs of one colour along a row or a column, within [from, to).
std::vector<int> Runs(const PixelSurface& s, std::uint32_t rgb, bool alongRow, int at, int from,
                      int to) {
    std::vector<int> starts;
    bool inside = false;
    for (int i = from; i < to; ++i) {
        bool hit = (alongRow ? s.Pixel(i, at) : s.Pixel(at, i)) == rgb;
        if (hit && !inside)
            starts.push_back(i);
        inside = hit;
    }
    return starts;
}

// Pixels darker than mid grey: text of the axes.
int DarkPixels(const PixelSurface& s, RECT r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            std::uint32_t p = s.Pixel(x, y);
            n += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x60 ? 1 : 0;
        }
    return n;
}

// Runs on both window backends; the x11 one needs a display.
class ChartAxes : public ChartFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (std::string(GetParam()) == "x11" && !std::getenv("DISPLAY"))
            PLOTVIA_SKIP_WITHOUT("no display for the x11 backend");
        const char* tz = std::getenv("TZ");
        m_oldTz = tz ? tz : "";
        m_hadTz = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
        m_tzChanged = true;
        SetLocaleOverride("en_US");
        RegistryStore::Instance().UseMemory();
        std::string error;
        ASSERT_TRUE(PlotviaStart(GetParam(), &error)) << error;
        host = PlotviaCreateHostWindow(W, H);
        ASSERT_NE(host, nullptr);
        CreateChart();
        ASSERT_NE(chart, nullptr);
        timeScale = chart->GetTimeScale()->GetChartTimeScale();
        ASSERT_EQ(
            timeScale->SetFileTimeRange(ToFileTime(kStart), ToFileTime(kStart + 80 * kMinute)),
            S_OK);
        PlotviaPumpMessages();
        chart->GetGrid()->GetGridObject().GetClientRect(plot);
    }
    void TearDown() override {
        if (host)
            ChartFixture::TearDown();
        SetLocaleOverride(nullptr);
        if (!m_tzChanged)
            return;
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // The painted control window (named apart per backend).
    PixelSurface Picture() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            c = c == '/' ? '-' : c;
        std::string path = std::string(PLOTVIA_BINARY_DIR) + "/axes-" + name + ".png";
        PixelSurface s;
        EXPECT_TRUE(PlotviaSaveWindowPng(PlotviaGetControlWindow(unknown), path));
        EXPECT_TRUE(PixelSurface::LoadImageFile(path, &s));
        return s;
    }
    std::vector<std::u16string> TimeLabels() { return chart->GetXAxis().GetAxisLabels(0); }
    // Device position of grid line i of n across [low, high] (the last row or column included).
    static int LinePixel(int low, int high, int i, int n) {
        return low +
               static_cast<int>(static_cast<double>(5000 * i / n) * (high - 1 - low) / 5000 + 0.5);
    }

    IKvChartTimeScale* timeScale = nullptr;
    RECT plot{};

private:
    std::string m_oldTz;
    bool m_hadTz = false;
    bool m_tzChanged = false;
};

} // namespace

TEST_P(ChartAxes, DefaultGridTicksAndLabels) {
    PixelSurface s = Picture();
    // A row and a column between grid lines (the middle lies on one).
    int betweenY = (plot.top + plot.bottom) / 2 + (plot.bottom - plot.top) / 20;
    int midX = (plot.left + plot.right) / 2;
    std::vector<int> vertical = Runs(s, kGridGrey, true, betweenY, plot.left + 1, plot.right - 1);
    ASSERT_EQ(vertical.size(), 7u);
    for (int i = 1; i <= 7; ++i)
        EXPECT_NEAR(vertical[i - 1], LinePixel(plot.left, plot.right, i, 8), 1) << "line " << i;
    std::vector<int> horizontal =
        Runs(s, kGridGrey, false, midX + 3, plot.top + 1, plot.bottom - 1);
    ASSERT_EQ(horizontal.size(), 9u);
    for (int i = 1; i <= 9; ++i)
        EXPECT_NEAR(horizontal[i - 1], LinePixel(plot.top, plot.bottom, i, 10), 1) << "line " << i;

    // Ticks of 5/100 inch (4 + 1 pixels at 96 dpi) along the bottom and left edges: 31 and 49.
    EXPECT_EQ(Runs(s, kGridGrey, true, plot.bottom - 3, plot.left + 1, plot.right - 1).size(), 31u);
    EXPECT_EQ(Runs(s, kGridGrey, true, plot.bottom - 7, plot.left + 1, plot.right - 1).size(), 7u);
    EXPECT_EQ(Runs(s, kGridGrey, false, plot.left + 2, plot.top + 1, plot.bottom - 1).size(), 49u);

    // Nine time labels, every fourth of them fits under the plot: left, centre and right.
    std::vector<std::u16string> labels = TimeLabels();
    ASSERT_EQ(labels.size(), 9u);
    EXPECT_EQ(Utf8FromWide(labels[0]), "2024-03-01 08:00:00");
    EXPECT_EQ(Utf8FromWide(labels[8]), "2024-03-01 09:20:00");
    RECT below{plot.left, plot.bottom + 2, plot.right, ChartFixture::H};
    int third = (plot.right - plot.left) / 3;
    EXPECT_GT(DarkPixels(s, {below.left, below.top, below.left + third / 2, below.bottom}), 20);
    EXPECT_GT(DarkPixels(s, {midX - third / 4, below.top, midX + third / 4, below.bottom}), 20);
    EXPECT_GT(DarkPixels(s, {below.right - third / 2, below.top, below.right, below.bottom}), 20);
    // The value axis is empty.
    EXPECT_EQ(chart->GetValueAxis().GetAxisCount(), 0);
    EXPECT_EQ(DarkPixels(s, {0, plot.top, plot.left - 2, plot.bottom}), 0);

    GoldenResult golden = CompareWithGolden(s, "axes-default-chart");
    EXPECT_TRUE(golden.passed) << golden.message;
}

TEST_P(ChartAxes, TimeLabelsFollowTheTimeScale) {
    PixelSurface before = Picture();
    ASSERT_EQ(timeScale->SetFileTimeRange(ToFileTime(kStart + 24 * 60 * kMinute),
                                          ToFileTime(kStart + 25 * 60 * kMinute)),
              S_OK);
    EXPECT_EQ(Utf8FromWide(TimeLabels()[0]), "2024-03-02 08:00:00");
    PixelSurface after = Picture();
    RECT below{plot.left, plot.bottom + 2, plot.right, ChartFixture::H};
    int changed = 0;
    for (int y = below.top; y < below.bottom; ++y)
        for (int x = below.left; x < below.right; ++x)
            changed += before.Pixel(x, y) != after.Pixel(x, y) ? 1 : 0;
    EXPECT_GT(changed, 20);

    // Through IDispatch by name: dates of 2 March 2024 12:00 and 13:00 UTC.
    DISPID id = 0;
    LPOLESTR name[] = {const_cast<LPOLESTR>(u"settimerange")};
    ASSERT_EQ(timeScale->GetIDsOfNames(IID_NULL, name, 1, 0, &id), S_OK);
    VARIANT args[2];
    for (VARIANT& a : args) {
        VariantInit(&a);
        a.vt = VT_DATE;
    }
    args[1].date = 45353.5; // start (arguments come last first)
    args[0].date = 45353.5 + 1.0 / 24;
    DISPPARAMS params{args, nullptr, 2, 0};
    ASSERT_EQ(
        timeScale->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(Utf8FromWide(TimeLabels()[0]), "2024-03-02 12:00:00");
    EXPECT_EQ(Utf8FromWide(TimeLabels()[8]), "2024-03-02 13:00:00");
}

TEST_P(ChartAxes, RelativeModeShowsElapsedTimesWithTheUsersSeparator) {
    SetLocaleOverride("fi_FI"); // time separator "."
    ASSERT_EQ(timeScale->put_ShowRelative(VARIANT_TRUE), S_OK);
    std::vector<std::u16string> labels = TimeLabels();
    ASSERT_EQ(labels.size(), 9u);
    EXPECT_EQ(Utf8FromWide(labels[0]), " 0");
    EXPECT_EQ(Utf8FromWide(labels[1]), "10.00");
    EXPECT_EQ(Utf8FromWide(labels[8]), " 1.20.00");
    // A base in the middle of the range gives negative times before it.
    ASSERT_EQ(timeScale->put_BaseFileTime(ToFileTime(kStart + 40 * kMinute)), S_OK);
    EXPECT_EQ(Utf8FromWide(TimeLabels()[0]), "-40.00");
    EXPECT_EQ(Utf8FromWide(TimeLabels()[4]), " 0");
}

TEST_P(ChartAxes, HiddenTimeScaleLeavesTheAxisEmpty) {
    ASSERT_EQ(timeScale->put_IsVisible(VARIANT_FALSE), S_OK);
    EXPECT_EQ(chart->GetXAxis().GetAxisCount(), 0);
    ASSERT_EQ(timeScale->put_IsVisible(VARIANT_TRUE), S_OK);
    EXPECT_EQ(chart->GetXAxis().GetAxisCount(), 1);
}

TEST_P(ChartAxes, DivisionsSetTheLabelCountsOfBothAxes) {
    IKvTrendGrid* grid = chart->GetGrid()->GetTrendGrid();
    EXPECT_EQ(chart->GetXAxis().GetLabelCount(), 9);
    EXPECT_EQ(chart->GetValueAxis().GetLabelCount(), 11);
    ASSERT_EQ(grid->put_DivisionsX(1), S_OK);
    EXPECT_EQ(chart->GetXAxis().GetLabelCount(), 2);
    EXPECT_EQ(TimeLabels().size(), 2u);
    ASSERT_EQ(grid->SetAllDivisions(6, 4, 2, 2), S_OK);
    EXPECT_EQ(chart->GetXAxis().GetLabelCount(), 7);
    EXPECT_EQ(chart->GetValueAxis().GetLabelCount(), 5);
    // The plot background through the grid goes to the chart.
    ASSERT_EQ(grid->put_BackColor(RGB(250, 240, 230)), S_OK);
    EXPECT_EQ(chart->GetPlotBackColor(), RGB(250, 240, 230));
    OLE_COLOR back = 0;
    grid->get_BackColor(&back);
    EXPECT_EQ(back, RGB(250, 240, 230));
}

INSTANTIATE_TEST_SUITE_P(Backends, ChartAxes, ::testing::Values("headless", "x11"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(ChartAxes, GridHeldByTheHostOutlivesItsChartDetached) {
    IKvTrendGrid* grid = chart->GetGrid()->GetTrendGrid();
    grid->AddRef();
    PlotviaReleaseControl(unknown);
    unknown = nullptr;
    chart = nullptr;
    EXPECT_EQ(grid->put_DivisionsX(4), S_OK);
    EXPECT_EQ(grid->put_GridColor(RGB(1, 2, 3)), S_OK);
    OLE_COLOR back = 0;
    EXPECT_EQ(grid->get_BackColor(&back), S_OK);
    EXPECT_EQ(back, 0x02FFFFFFu);
    grid->Release();
}
