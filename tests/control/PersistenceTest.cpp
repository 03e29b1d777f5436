// The chart's seven stored properties as a host keeps them: saved to a property file, loaded
// into a new control (before or after its window exists) and reset to their defaults, and
// property files that are wrong.
#include "ChartFixture.h"

#include "platform/gdi/PixelSurface.h"
#include "plotvia/PlotviaPtr.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Drives the chart through its IKvPlotvia setters and the functions that save, load and reset its
// properties, then checks the result in two ways: as a vector of the seven reported values and,
// where looks matter, as a captured picture compared pixel by pixel. The tests share one path,
// `file`, set before each test and removed after it. Saved values go through that file into the
// same control or into further controls, loaded before or after siting. Wrong files are written
// there by hand, and the held values must survive them.
struct Persistence : ChartFixture {
    void SetUp() override {
        ChartFixture::SetUp();
        // Naming the file after the running test keeps the tests from overwriting each other's
        // files.
        file = std::string(PLOTVIA_BINARY_DIR) + "/" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".properties";
    }
    void TearDown() override {
        // A file that is already gone is no error here: remove() then just returns false, as after
        // the test that deletes it itself.
        std::filesystem::remove(file);
        ChartFixture::TearDown();
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // loader opens it. Binary mode keeps "\n" as it is, and old content is replaced.
    void WriteFile(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string ReadFile() {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The seven properties as the control reports them through IKvPlotvia.
    static std::vector<LONG> Properties(IUnknown* control) {
        auto c = PlotviaPtr<IKvPlotvia>::Query(control);
        OLE_COLOR back = 0;
        SHORT border = 0;
        kvcChartTypeEnum type{};
        kvcOrientationEnum orientation{};
        VARIANT_BOOL selection = 0, scooters = 0, scales = 0;
        EXPECT_EQ(c->get_BackColor(&back), S_OK);
        EXPECT_EQ(c->get_BorderStyle(&border), S_OK);
        EXPECT_EQ(c->get_PlotType(&type), S_OK);
        EXPECT_EQ(c->get_Orientation(&orientation), S_OK);
        EXPECT_EQ(c->get_AllowSelection(&selection), S_OK);
        EXPECT_EQ(c->get_AllowScooters(&scooters), S_OK);
        EXPECT_EQ(c->get_ShowScales(&scales), S_OK);
        // The order here is the one every expected vector in the tests must follow. VARIANT_TRUE
        // is -1, so a flag that is on reads -1, not 1. The colour is unsigned and needs the cast,
        // since a braced list refuses the narrowing.
        return {static_cast<LONG>(back), border, type, orientation, selection, scooters, scales};
    }
    // A new host window with a control made by its identifier, without a window yet.
    IUnknown* NewControl(HWND& newHost) {
        newHost = PlotviaCreateHostWindow(W, H);
        IUnknown* made = nullptr;
        // EXPECT and not ASSERT, because ASSERT returns without a value and so needs a void
        // function. The caller takes over the reference and has to site the control in newHost
        // itself.
        EXPECT_EQ(CoCreateInstance(CLSID_KvPlotvia, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&made)),
                  S_OK);
        return made;
    }
    PixelSurface Picture(IUnknown* control) {
        // Handles waiting messages first, so that changes still queued for the window reach the
        // picture.
        PlotviaPumpMessages();
        PixelSurface s;
        EXPECT_TRUE(CaptureWindow(PlotviaGetControlWindow(control), &s));
        return s;
    }
    static int Differing(const PixelSurface& a, const PixelSurface& b) {
        int n = 0;
        // Loops over the size of `a` only, so `b` must be at least as large; the pictures compared
        // here come from hosts made with the same W and H.
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                n += a.Pixel(x, y) != b.Pixel(x, y);
        return n;
    }
    std::string file;
};

} // namespace

TEST_F(Persistence, SaveLoadAndResetRoundTripEveryStoredProperty) {
    CreateChart();
    auto c = PlotviaPtr<IKvPlotvia>::Query(unknown);
    // Each value set here differs from its default (listed in `defaults` below), so a property
    // lost in saving or loading shows up.
    ASSERT_EQ(c->put_BackColor(0x00336699), S_OK);
    ASSERT_EQ(c->put_BorderStyle(1), S_OK);
    ASSERT_EQ(c->put_PlotType(kvcCustomChart), S_OK);
    ASSERT_EQ(c->put_Orientation(static_cast<kvcOrientationEnum>(5)), S_OK); // stored as given
    ASSERT_EQ(c->put_AllowSelection(VARIANT_TRUE), S_OK);
    ASSERT_EQ(c->put_AllowScooters(VARIANT_FALSE), S_OK);
    ASSERT_EQ(c->put_ShowScales(VARIANT_FALSE), S_OK);
    EXPECT_TRUE(chart->IsModified());
    ASSERT_EQ(PlotviaSaveControlProperties(unknown, file), S_OK);
    EXPECT_FALSE(chart->IsModified());
    // Compared byte for byte, so the order of the lines and the type tags are fixed too. The
    // colour is written in decimal: 0x00336699 is 3368601. Orientation is stored under the name
    // PlotOrientation.
    EXPECT_EQ(ReadFile(), "# plotvia properties 1\n"
                          "_Version=I4:65536\n"
                          "BackColor=UI4:3368601\n"
                          "BorderStyle=I2:1\n"
                          "PlotType=I4:3\n"
                          "PlotOrientation=I4:5\n"
                          "AllowSelection=BOOL:-1\n"
                          "AllowScooters=BOOL:0\n"
                          "ShowScales=BOOL:0\n");
    const std::vector<LONG> saved{0x00336699, 1, 3, 5, -1, 0, 0};
    EXPECT_EQ(Properties(unknown), saved);

    // Into a control that has no window yet, and into one that has.
    HWND otherHost = nullptr;
    PlotviaPtr<IUnknown> before(NewControl(otherHost));
    std::string error;
    ASSERT_EQ(PlotviaLoadControlProperties(before.Get(), file, &error), S_OK) << error;
    EXPECT_EQ(Properties(before.Get()), saved);
    ASSERT_TRUE(PlotviaSiteControl(before.Get(), otherHost));
    // Asked again after siting, because making the window must not put defaults over the loaded
    // values.
    EXPECT_EQ(Properties(before.Get()), saved);
    PlotviaPtr<IKvScooters> scooters;
    // The loaded AllowScooters=0 has to take effect and not just be reported: the sited control
    // hands out no scooters.
    EXPECT_EQ(PlotviaPtr<IKvPlotvia>::Query(before.Get())->get_Scooters(scooters.Out()), E_FAIL);

    ASSERT_EQ(PlotviaResetControlProperties(unknown), S_OK);
    const std::vector<LONG> defaults{0x02FFFFFF, 0, 0, 1, 0, -1, -1};
    EXPECT_EQ(Properties(unknown), defaults);
    EXPECT_FALSE(chart->IsModified());
    EXPECT_EQ(c->get_Scooters(scooters.Out()), S_OK); // the scooter manager is back
    ASSERT_EQ(PlotviaLoadControlProperties(unknown, file, &error), S_OK) << error;
    EXPECT_EQ(Properties(unknown), saved);
    EXPECT_EQ(c->get_Scooters(scooters.Out()), E_FAIL);

    // A file that names only some properties gives the others their defaults.
    WriteFile("# plotvia properties 1\nshowscales=BOOL:0\n");
    // The control still holds the saved values here, so BackColor must go from 0x00336699 back to
    // 0x02FFFFFF. The file also shows that names match regardless of case and that the _Version
    // line may be absent.
    ASSERT_EQ(PlotviaLoadControlProperties(unknown, file, &error), S_OK) << error;
    EXPECT_EQ(Properties(unknown), (std::vector<LONG>{0x02FFFFFF, 0, 0, 1, 0, -1, 0}));
}

// A stored chart looks as it was saved: scales hidden and a vertical orientation, whether the
// properties were loaded before the window was made or after.
TEST_F(Persistence, ALoadedChartPaintsAsTheSettersWouldHaveMadeIt) {
    CreateChart();
    const PixelSurface plain = Picture(unknown);
    auto c = PlotviaPtr<IKvPlotvia>::Query(unknown);
    ASSERT_EQ(c->put_ShowScales(VARIANT_FALSE), S_OK);
    ASSERT_EQ(c->put_Orientation(kvcVertical), S_OK);
    const PixelSurface expected = Picture(unknown);
    // Guards the comparisons below: if the setters changed nothing visible, finding 0 differing
    // pixels later would prove nothing.
    ASSERT_GT(Differing(plain, expected), 500); // the scales are gone
    ASSERT_EQ(PlotviaSaveControlProperties(unknown, file), S_OK);

    HWND otherHost = nullptr;
    PlotviaPtr<IUnknown> loadedFirst(NewControl(otherHost));
    ASSERT_EQ(PlotviaLoadControlProperties(loadedFirst.Get(), file), S_OK);
    ASSERT_TRUE(PlotviaSiteControl(loadedFirst.Get(), otherHost));
    EXPECT_EQ(Differing(Picture(loadedFirst.Get()), expected), 0);

    HWND thirdHost = PlotviaCreateHostWindow(W, H);
    PlotviaPtr<IUnknown> loadedLater(PlotviaCreateControl(thirdHost));
    // This control has already painted with its initial properties, so the match after loading
    // shows that a load also refreshes a window already drawn.
    EXPECT_GT(Differing(Picture(loadedLater.Get()), expected), 500);
    ASSERT_EQ(PlotviaLoadControlProperties(loadedLater.Get(), file), S_OK);
    EXPECT_EQ(Differing(Picture(loadedLater.Get()), expected), 0);

    ASSERT_EQ(PlotviaResetControlProperties(loadedLater.Get()), S_OK);
    // Must follow the reset, which would overwrite the colour.
    ASSERT_EQ(PlotviaPtr<IKvPlotvia>::Query(loadedLater.Get())
                  ->put_BackColor(::GetSysColor(COLOR_BTNFACE)),
              S_OK); // reset makes it white; the first picture had the button face
    EXPECT_EQ(Differing(Picture(loadedLater.Get()), plain), 0);
}

TEST_F(Persistence, AWrongFileIsRefusedWithWhereAndChangesNothing) {
    CreateChart();
    auto c = PlotviaPtr<IKvPlotvia>::Query(unknown);
    // Two values away from their defaults, so that both a fall back to defaults and a partly
    // applied file would be noticed.
    ASSERT_EQ(c->put_PlotType(kvcXYChart), S_OK);
    ASSERT_EQ(c->put_ShowScales(VARIANT_FALSE), S_OK);
    const std::vector<LONG> held = Properties(unknown);
    // Text that cannot be parsed is reported by line number, a wrong name, type or value by
    // property name. Several cases put a valid ShowScales=BOOL:-1 before the bad line: a loader
    // applying lines as it reads them would turn the held 0 into -1. Types must match exactly, so
    // R8 is refused where UI4 is needed.
    struct Case {
        std::string text;
        HRESULT status;
        std::string error; // after "<file>: "
    } cases[] = {
        {"ShowScales=BOOL:-1\n", E_INVALIDARG,
         "line 1: not a property file (expected \"# plotvia properties 1\")"},
        {"# plotvia properties 1\nShowScales=BOOL:maybe\n", E_INVALIDARG,
         "line 2: 'maybe' is not a valid BOOL value"},
        {"# plotvia properties 1\nShowScales\n", E_INVALIDARG, "line 2: expected Name=type:value"},
        {"# plotvia properties 1\nShowScales=BOOL:-1\nShowScale=BOOL:0\n", E_INVALIDARG,
         "ShowScale: not a property of this control"},
        {"# plotvia properties 1\nShowScales=BOOL:-1\nPlotType=BSTR:\"xy\"\n", E_INVALIDARG,
         "PlotType: needs a value of type I4"},
        {"# plotvia properties 1\nBackColor=R8:-1\n", E_INVALIDARG,
         "BackColor: needs a value of type UI4"},
        {"# plotvia properties 1\nShowScales=BOOL:-1\nBorderStyle=I2:5\n", E_INVALIDARG,
         "BorderStyle: must be 0 (none) or 1 (a single line)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        WriteFile(k.text);
        // New for each case, so a message left from the case before cannot pass.
        std::string error;
        EXPECT_EQ(PlotviaLoadControlProperties(unknown, file, &error), k.status);
        EXPECT_EQ(error, file + ": " + k.error);
        EXPECT_EQ(Properties(unknown), held);
    }
    std::filesystem::remove(file);
    std::string error;
    EXPECT_EQ(PlotviaLoadControlProperties(unknown, file, &error), STG_E_FILENOTFOUND);
    EXPECT_EQ(error, file + ": cannot open: No such file or directory");
    EXPECT_EQ(Properties(unknown), held);

    // Saving into a directory that does not exist fails and writes nothing.
    const std::string nowhere = file + ".missing/chart.properties";
    EXPECT_EQ(PlotviaSaveControlProperties(unknown, nowhere, &error), STG_E_ACCESSDENIED);
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    // Not a chart control.
    PlotviaPtr<IKvTrends> trends;
    ASSERT_EQ(c->get_Trends(trends.Out()), S_OK);
    // `file` was removed above, yet the answer is E_INVALIDARG and not STG_E_FILENOTFOUND: the
    // object is refused before a missing file is reported.
    EXPECT_EQ(PlotviaLoadControlProperties(trends.Get(), file), E_INVALIDARG);
    EXPECT_EQ(PlotviaResetControlProperties(trends.Get()), E_INVALIDARG);
}
