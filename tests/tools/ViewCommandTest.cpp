// `plotvia view` on a real X display: the window shows the same chart as `plotvia render`, follows
// its size, and ends on close, q or Escape. Without a display it fails with a message.
#include "tools/plotvia/ViewCommand.h"
#include "tests/tools/Description.h"
#include "tools/plotvia/RenderCommand.h"

#include "platform/gdi/PixelSurface.h"
#include "platform/ole/CCmdTarget.h"
#include "platform/sys/RegistryStore.h"
#include "platform/sys/WideText.h"
#include "platform/win/InputDriver.h"
#include "platform/win/Platform.h"
#include "tests/RequireAll.h"
#include "tests/gdi/DocumentReaders.h"
#include "tests/tools/RealInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <regex>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Sets an environment variable (or removes it, for nullopt) for the life of the object.
class ScopedEnv {
public:
    // Takes the old value first, then changes the variable. A caller passes nullopt to test with
    // the variable missing, which is a different state from an empty string.
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
        // The pointer from getenv may stop being valid once setenv or unsetenv runs, so the text
        // is copied into m_old before either is called.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // A variable that did not exist before is removed again, not left behind as empty. Two objects
    // for the same name must end in reverse order of creation, as nested scopes do, or the wrong
    // value comes back.
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name has to outlive the object; the callers here pass
    // string literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

// Colours are written as 0xRRGGBB, the form Pixel() is compared with. The match is exact, so a
// blended edge pixel of a line does not count.
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kFirstTrend = 0x0072B2; // the first trend's line colour

class ViewCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        setenv("TZ", "UTC", 1);
        // The process id and the test name keep test processes that run side by side out of each
        // other's files.
        dir = fs::temp_directory_path() /
              ("plotvia-view-" + std::to_string(::getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an earlier process with the same id may have left, so a check that a file
        // does not exist starts from an empty directory.
        fs::remove_all(dir);
        fs::create_directories(dir);
        data = (dir / "data.csv").string();
        // The stream is a temporary that ends with this statement, so the file is flushed and
        // closed before a command reads it.
        std::ofstream(data) << "time,A,B\n"
                               "2026-03-02T00:00:00,0,5\n"
                               "2026-03-02T00:01:00,10,6\n"
                               "2026-03-02T00:02:00,0,4\n";
    }
    void TearDown() override { fs::remove_all(dir); }

    // An empty DISPLAY counts as no display, just as an unset one does.
    static bool HaveDisplay() {
        const char* display = std::getenv("DISPLAY");
        return display != nullptr && *display != '\0';
    }
    static RenderOptions ViewOptions(std::vector<std::string> args) {
        RenderOptions options;
        std::string error;
        // ASSERT_ macros cannot be used in a function that returns a value, so a parse failure is
        // recorded here and the options are returned all the same.
        EXPECT_TRUE(options.ParseView(args, error)) << error;
        return options;
    }
    // What `plotvia render` draws for the data at that size.
    PixelSurface Rendered(const std::string& size) {
        RenderOptions options;
        std::string error;
        // The picture goes through a PNG file as a snapshot does, so both sides of a comparison
        // have been saved and loaded the same way. The size in the name keeps pictures of
        // different sizes apart.
        const std::string out = (dir / ("render-" + size + ".png")).string();
        EXPECT_TRUE(options.Parse({data, "-o", out, "--size", size}, error)) << error;
        RenderCommand command(options);
        EXPECT_EQ(command.Run(), RenderCommand::kOk) << command.Error();
        PixelSurface picture;
        EXPECT_TRUE(PixelSurface::LoadImageFile(out, &picture));
        return picture;
    }
    PixelSurface Load(const std::string& path) {
        PixelSurface picture;
        EXPECT_TRUE(PixelSurface::LoadImageFile(path, &picture)) << path;
        return picture;
    }

    fs::path dir;
    std::string data;
    // As a member it is set before SetUp runs and put back only when the fixture object is
    // destroyed, after TearDown.
    ScopedEnv backend{"PLOTVIA_BACKEND", std::nullopt}; // view chooses x11 itself
};

// 2026-03-02 plus seconds, in ISO 8601.
std::string IsoUtcSeconds(int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "2026-03-02T%02d:%02d:%02d", seconds / 3600 % 24,
                  seconds / 60 % 60, seconds % 60);
    return seconds >= 86400 ? std::string("2026-03-03T00:00:00") : std::string(text);
}

long Count(const PixelSurface& picture, std::uint32_t colour) {
    long n = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            n += picture.Pixel(x, y) == colour ? 1 : 0;
    return n;
}

// The longest run of dark pixels on any row: the plot frame's top and bottom edges.
int LongestDarkRow(const PixelSurface& picture) {
    int longest = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        // The run starts again on each row, so dark pixels at the end of one row never join those
        // at the start of the next.
        int run = 0;
        for (int x = 0; x < picture.Width(); ++x) {
            const std::uint32_t p = picture.Pixel(x, y);
            // All three channels must be below 128. The first trend's 0x0072B2 has red 0 and green
            // 114 but blue 178, so its line is not taken for the frame.
            const bool dark =
                ((p >> 16) & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128 && (p & 0xFF) < 128;
            run = dark ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

TEST_F(ViewCommandTest, SnapshotIsTheRenderedChartInAWindow) {
    if (!HaveDisplay())
        PLOTVIA_SKIP_WITHOUT("no X display");
    const std::string snapshot = (dir / "snapshot.png").string();
    ViewCommand command(ViewOptions({data, "--size", "320x200", "--snapshot", snapshot}));
    ASSERT_EQ(command.Run(), ViewCommand::kOk) << command.Error();
    EXPECT_FALSE(IsWindow(command.HostWindow())) << "the window is closed after the snapshot";

    const PixelSurface picture = Load(snapshot);
    ASSERT_EQ(picture.Width(), 320);
    ASSERT_EQ(picture.Height(), 200);
    EXPECT_GT(Count(picture, kWhite), 320L * 200 / 3) << "a white plot area";
    EXPECT_GT(Count(picture, kFirstTrend), 100) << "the first trend's line";
    EXPECT_GT(LongestDarkRow(picture), 320 / 2) << "a frame around the plot";
    EXPECT_TRUE(picture == Rendered("320x200")) << "the same chart as plotvia render";
}

TEST_F(ViewCommandTest, ChartFollowsTheWindowSize) {
    if (!HaveDisplay())
        PLOTVIA_SKIP_WITHOUT("no X display");
    ViewCommand command(ViewOptions({data, "--size", "320x200"}));
    ASSERT_EQ(command.Open(), ViewCommand::kOk) << command.Error();
    ASSERT_EQ(PlatformBackendName(), "x11");
    HWND host = command.HostWindow();
    RECT window{};
    RECT client{};
    GetWindowRect(host, &window);
    GetClientRect(host, &client);
    const int frameX = (window.right - window.left) - client.right;
    const int frameY = (window.bottom - window.top) - client.bottom;
    MoveWindow(host, window.left, window.top, 480 + frameX, 260 + frameY, TRUE);
    PumpMessages();

    RECT chart{};
    GetClientRect(command.ChartWindow(), &chart);
    EXPECT_EQ(chart.right, 480);
    EXPECT_EQ(chart.bottom, 260);
    const std::string snapshot = (dir / "resized.png").string();
    ASSERT_EQ(command.Snapshot(snapshot), ViewCommand::kOk) << command.Error();
    command.Close();
    EXPECT_TRUE(Load(snapshot) == Rendered("480x260")) << "repainted whole at the new size";
}

// A guard for the message loop: closes the window when the loop did not end by itself.
bool g_guardFired = false;
// Destroying the window is what lets RunLoop return when no key or close did; the flag tells the
// test which of the two happened.
void Guard(HWND hwnd, UINT, UINT_PTR, DWORD) {
    g_guardFired = true;
    DestroyWindow(hwnd);
}

TEST_F(ViewCommandTest, LoopEndsOnCloseQAndEscapeOnly) {
    if (!HaveDisplay())
        PLOTVIA_SKIP_WITHOUT("no X display");
    struct Case {
        const char* name;
        UINT key; // 0: the window manager's close instead
        bool closes;
    };
    const Case cases[] = {
        {"close", 0, true}, {"q", 'Q', true}, {"Escape", VK_ESCAPE, true}, {"a", 'A', false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewCommand command(ViewOptions({data, "--size", "320x200"}));
        ASSERT_EQ(command.Open(), ViewCommand::kOk) << command.Error();
        HWND host = command.HostWindow();
        PumpMessages();
        if (c.key != 0)
            InputDriver::Get().Key(c.key);
        else
            PostMessageW(host, WM_CLOSE, 0, 0);
        g_guardFired = false;
        SetTimer(host, 1, c.closes ? 10000 : 500, Guard);
        EXPECT_EQ(command.RunLoop(), ViewCommand::kOk);
        EXPECT_FALSE(IsWindow(host));
        EXPECT_EQ(g_guardFired, !c.closes);
    }
}

std::u16string TitleOf(HWND window) {
    // Room for 199 characters and the terminator; a longer title would be cut.
    WCHAR text[200] = {};
    GetWindowTextW(window, text, 200);
    return text;
}

// Without a window manager the server sends keys to the window under the pointer; the viewer
// takes the keyboard itself, so the first press counts wherever the pointer is.
TEST_F(ViewCommandTest, TheFirstRealKeyPressEndsTheViewerWhereverThePointerIs) {
    if (!HaveDisplay() || !RealInputAvailable())
        PLOTVIA_SKIP_WITHOUT("no X display with the test extension");
    for (UINT key : {UINT('Q'), UINT(VK_ESCAPE)}) {
        SCOPED_TRACE(key);
        // Other programs on the test display may take the keyboard as their windows open: a try
        // where the viewer did not hold it around the press does not count.
        bool pressed = false;
        for (int attempt = 0; attempt < 3 && !pressed; ++attempt) {
            ViewCommand command(ViewOptions({data, "--size", "320x200"}));
            ASSERT_EQ(command.Open(), ViewCommand::kOk) << command.Error();
            const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            RealPointerTo(screen.cx - 1, screen.cy - 1); // far from the window
            HWND host = command.HostWindow();
            // Once the window is mapped it takes the keyboard (waited for, up to five seconds
            // of a loaded machine); then the key is pressed.
            const std::string title = Utf8FromWide(TitleOf(host));
            for (int waited = 0; waited < 5000 && RealFocusTitle() != title; waited += 20)
                AdvanceTime(20);
            if (RealFocusTitle() == title) {
                RealKey(key);
                pressed = RealFocusTitle() == title;
            }
            g_guardFired = false;
            SetTimer(host, 1, pressed ? 5000 : 1, Guard);
            command.RunLoop();
            if (pressed) {
                EXPECT_FALSE(g_guardFired) << "the press did not reach the viewer";
            }
        }
        EXPECT_TRUE(pressed) << "the viewer did not hold the keyboard at any try";
    }
}

// The column (and the number of its pixels) where a picture holds the most scooter-yellow.
std::pair<int, int> YellowestColumn(const PixelSurface& picture) {
    // A picture without yellow gives column -1 and count 0. The comparison is strict, so of equal
    // columns the leftmost wins.
    std::pair<int, int> best{-1, 0};
    for (int x = 0; x < picture.Width(); ++x) {
        int n = 0;
        for (int y = 0; y < picture.Height(); ++y)
            n += picture.Pixel(x, y) == 0xFFFF00 ? 1 : 0;
        if (n > best.second)
            best = {x, n};
    }
    return best;
}

// A person's session, scripted: a double-click adds a scooter, a drag moves it, a rubber band
// zooms in (the title says so), u and Home zoom out.
TEST_F(ViewCommandTest, ScootersAndZoomWithTheMouseAndKeys) {
    if (!HaveDisplay())
        PLOTVIA_SKIP_WITHOUT("no X display");
    std::ofstream csv(data);
    csv << "time,A,B\n";
    for (int minute = 0; minute <= 120; ++minute)
        csv << "2026-03-02T" << (minute / 60 < 10 ? "0" : "") << minute / 60 << ":"
            << (minute % 60 < 10 ? "0" : "") << minute % 60 << ":00," << minute % 37 << ","
            << 50 + (minute / 20) % 2 * 30 << "\n";
    csv.close();
    ViewCommand command(ViewOptions({data, "--size", "640x400"}));
    ASSERT_EQ(command.Open(), ViewCommand::kOk) << command.Error();
    HWND chart = command.ChartWindow();
    const std::u16string title = TitleOf(command.HostWindow());
    InputDriver& in = InputDriver::Get();
    auto picture = [&](const char* name) {
        const std::string path = (dir / name).string();
        EXPECT_EQ(command.Snapshot(path), ViewCommand::kOk) << command.Error();
        return Load(path);
    };
    EXPECT_EQ(YellowestColumn(picture("before.png")).second, 0);

    in.MoveToClient(chart, 320, 200);
    in.DoubleClick();
    in.Wait(600);
    const auto added = YellowestColumn(picture("added.png"));
    EXPECT_NEAR(added.first, 320, 1);
    EXPECT_GT(added.second, 250) << "a line across the plot";

    in.MoveToClient(chart, added.first, 200);
    in.ButtonDown();
    in.MoveToClient(chart, 400, 200);
    in.MoveToClient(chart, 480, 210);
    in.ButtonUp();
    in.Wait(600);
    const PixelSurface moved = picture("moved.png");
    EXPECT_NEAR(YellowestColumn(moved).first, 480, 1);
    int left = 0;
    for (int y = 0; y < moved.Height(); ++y)
        left += moved.Pixel(added.first, y) == 0xFFFF00 ? 1 : 0;
    EXPECT_EQ(left, 0) << "nothing left where it was";

    const auto band = [&](int x0, int x1) {
        in.MoveToClient(chart, x0, 100);
        in.ButtonDown();
        in.MoveToClient(chart, (x0 + x1) / 2, 200);
        in.MoveToClient(chart, x1, 300);
        in.ButtonUp();
        in.Wait(600);
        PumpMessages();
    };
    band(150, 300);
    EXPECT_EQ(TitleOf(command.HostWindow()), title + u" - zoom 1 of 10");
    band(150, 300);
    EXPECT_EQ(TitleOf(command.HostWindow()), title + u" - zoom 2 of 10");
    in.Key('U');
    PumpMessages();
    EXPECT_EQ(TitleOf(command.HostWindow()), title + u" - zoom 1 of 10");
    band(200, 260);
    in.Key(VK_HOME);
    PumpMessages();
    EXPECT_EQ(TitleOf(command.HostWindow()), title);
    command.Close();
}

// What a description says of the scooters' instants and of the value labels.
std::vector<LONGLONG> ScooterTimes(const std::string& json) {
    std::vector<LONGLONG> times;
    const std::string part = json.substr(json.find("\"scooters\""));
    static const std::regex time(R"re(\{"time": "([^"]+)")re");
    for (std::sregex_iterator it(part.begin(), part.end(), time), none; it != none; ++it) {
        LONGLONG t = 0;
        long offset = 0;
        EXPECT_TRUE(ParseIso((*it)[1], t, offset));
        times.push_back(t);
    }
    return times;
}

std::vector<std::string> ValueLabels(const std::string& json) {
    std::vector<std::string> texts;
    const size_t from = json.find("\"value_axes\""), to = json.find("\"trends\"");
    const std::string part = json.substr(from, to - from);
    static const std::regex label(R"re(\{"text": "([^"]*)", "y")re");
    for (std::sregex_iterator it(part.begin(), part.end(), label), none; it != none; ++it)
        texts.push_back((*it)[1]);
    return texts;
}

// Ten rubber bands in a row, each into the middle third: the labels stay on round instants and
// values, distinct, to the millisecond at the end, and the line between two samples ten seconds
// apart still crosses the plot when no sample is left inside. A scooter keeps its instant; one
// outside the range waits at the edge and comes back on unzoom.
TEST_F(ViewCommandTest, TenZoomsKeepTheAxesTrueAndTheScooterOnItsInstant) {
    if (!HaveDisplay())
        PLOTVIA_SKIP_WITHOUT("no X display");
    std::ofstream csv(data);
    csv << "time,A\n";
    for (int s = 0; s <= 86400; s += 10)
        csv << IsoUtcSeconds(s) << "," << 100 + 50 * std::sin(s / 3000.0) << "\n";
    csv.close();
    ViewCommand command(ViewOptions({data, "--size", "800x500"}));
    ASSERT_EQ(command.Open(), ViewCommand::kOk) << command.Error();
    HWND chart = command.ChartWindow();
    InputDriver& in = InputDriver::Get();
    const std::string json = (dir / "chart.json").string();
    auto describe = [&] {
        EXPECT_EQ(command.Describe(json), ViewCommand::kOk) << command.Error();
        std::ifstream file(json);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    const DescribedTimeAxis first = ReadTimeAxis(describe());
    std::smatch m;
    const std::string whole = describe();
    ASSERT_TRUE(
        std::regex_search(whole, m, std::regex(R"re("plot": \[(\d+), (\d+), (\d+), (\d+)\])re")));
    const int left = std::stoi(m[1]), top = std::stoi(m[2]), right = std::stoi(m[3]),
              bottom = std::stoi(m[4]);
    const int middle = (left + right) / 2, third = (right - left) / 3;
    const auto band = [&](int x0, int x1) {
        in.MoveToClient(chart, x0, top + 10);
        in.ButtonDown();
        in.MoveToClient(chart, (x0 + x1) / 2, (top + bottom) / 2);
        in.MoveToClient(chart, x1, bottom - 10);
        in.ButtonUp();
        in.Wait(600);
        PumpMessages();
    };
    in.MoveToClient(chart, middle, (top + bottom) / 2);
    in.DoubleClick();
    in.Wait(600);
    PumpMessages();
    const std::vector<LONGLONG> added = ScooterTimes(describe());
    ASSERT_EQ(added.size(), 1u);
    const LONGLONG instant = added[0];
    const auto range = [](const DescribedTimeAxis& axis) {
        return axis.labels.back().fileTime - axis.labels.front().fileTime;
    };

    band(left + 5, left + third); // the scooter is right of this range: it waits at its edge
    const std::string aside = describe();
    ASSERT_EQ(ScooterTimes(aside).size(), 1u);
    EXPECT_LT(ScooterTimes(aside)[0], instant);
    EXPECT_GT(ScooterTimes(aside)[0], ReadTimeAxis(aside).labels.back().fileTime);
    in.Key('U');
    PumpMessages();
    EXPECT_NEAR(static_cast<double>(ScooterTimes(describe())[0]), static_cast<double>(instant),
                range(first) / 2000.0)
        << "back on its instant";

    for (int zoom = 1; zoom <= 10; ++zoom) {
        band(middle - third / 2, middle + third / 2);
        const std::string now = describe();
        const DescribedTimeAxis axis = ReadTimeAxis(now);
        const std::string what = "zoom " + std::to_string(zoom);
        ExpectTrueAxis(axis, "UTC", what);
        EXPECT_GE(axis.labels.size(), 2u) << what;
        const std::vector<std::string> values = ValueLabels(now);
        EXPECT_GE(values.size(), 2u) << what;
        EXPECT_EQ(std::set<std::string>(values.begin(), values.end()).size(), values.size())
            << what << ": value labels repeat";
        // On its instant while the range holds it, else at the nearer edge.
        ASSERT_EQ(ScooterTimes(now).size(), 1u) << what;
        const LONGLONG expected = std::clamp(instant, axis.from, axis.to);
        EXPECT_NEAR(static_cast<double>(ScooterTimes(now)[0]), static_cast<double>(expected),
                    std::max(10000.0, static_cast<double>(axis.to - axis.from) / 500.0))
            << what;
        const std::string path = (dir / "zoomed.png").string();
        ASSERT_EQ(command.Snapshot(path), ViewCommand::kOk);
        const PixelSurface picture = Load(path);
        long line = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                line += picture.Pixel(x, y) == kFirstTrend ? 1 : 0;
        EXPECT_GT(line, (right - left) / 2) << what << ": the line crosses the plot";
    }
    EXPECT_EQ(ReadTimeAxis(describe()).stepUnit, "millisecond");
    in.Key(VK_HOME);
    PumpMessages();
    EXPECT_NEAR(static_cast<double>(ScooterTimes(describe())[0]), static_cast<double>(instant),
                range(first) / 2000.0);
    command.Close();
}

// On an xy chart a rubber band zooms into the points it covers and Home gives back the picture
// exactly.
TEST_F(ViewCommandTest, AnXYChartZoomsIntoTheBandAndHomeRestoresIt) {
    if (!HaveDisplay())
        PLOTVIA_SKIP_WITHOUT("no X display");
    std::ofstream csv(data);
    csv << "time,A,B\n";
    for (int minute = 0; minute <= 40; ++minute)
        csv << "2026-03-02T00:" << (minute < 10 ? "0" : "") << minute << ":00," << minute << ","
            << minute * minute / 10.0 << "\n";
    csv.close();
    ViewCommand command(ViewOptions({data, "--size", "640x400", "--chart", "xy", "--master", "A"}));
    ASSERT_EQ(command.Open(), ViewCommand::kOk) << command.Error();
    HWND chart = command.ChartWindow();
    const std::u16string title = TitleOf(command.HostWindow());
    InputDriver& in = InputDriver::Get();
    auto picture = [&](const char* name) {
        const std::string path = (dir / name).string();
        EXPECT_EQ(command.Snapshot(path), ViewCommand::kOk) << command.Error();
        return Load(path);
    };
    const PixelSurface before = picture("before.png");
    in.MoveToClient(chart, 250, 120);
    in.ButtonDown();
    in.MoveToClient(chart, 350, 200);
    in.MoveToClient(chart, 450, 280);
    in.ButtonUp();
    in.Wait(600);
    PumpMessages();
    EXPECT_EQ(TitleOf(command.HostWindow()), title + u" - zoom 1 of 10");
    const PixelSurface zoomed = picture("zoomed.png");
    EXPECT_FALSE(zoomed == before) << "the zoom shows fewer points, larger";
    // Both axes are planned again for the zoomed ranges: round values, their decimals.
    const std::string json = (dir / "chart.json").string();
    ASSERT_EQ(command.Describe(json), ViewCommand::kOk) << command.Error();
    std::stringstream description;
    description << std::ifstream(json).rdbuf();
    ExpectTrueValueLabels(ReadXAxis(description.str()), "x after the zoom");
    const auto valueAxes = ReadValueAxes(description.str());
    ASSERT_EQ(valueAxes.size(), 1u) << description.str();
    ExpectTrueValueLabels(valueAxes[0], "y after the zoom");
    EXPECT_GT(valueAxes[0].front().value, 0) << "the zoom narrowed B's range";
    in.Key(VK_HOME);
    PumpMessages();
    EXPECT_EQ(TitleOf(command.HostWindow()), title);
    EXPECT_TRUE(picture("unzoomed.png") == before);
    command.Close();
}

// Ctrl+P prints the view as it is, zoom and scooter included, to a PDF in the current directory
// named after the data; the title names it, and the next print takes the next name.
TEST_F(ViewCommandTest, CtrlPPrintsTheViewToAPdfTheTitleNames) {
    if (!HaveDisplay())
        PLOTVIA_SKIP_WITHOUT("no X display");
    std::ofstream csv(data);
    csv << "time,A,B\n";
    for (int minute = 0; minute <= 240; ++minute)
        csv << "2026-03-02T0" << minute / 60 << ":" << (minute % 60 < 10 ? "0" : "") << minute % 60
            << ":00," << minute % 37 << "," << 50 + minute % 11 << "\n";
    csv.close();
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    ViewCommand command(ViewOptions({data, "--size", "640x400"}));
    ASSERT_EQ(command.Open(), ViewCommand::kOk) << command.Error();
    HWND chart = command.ChartWindow();
    const std::u16string title = TitleOf(command.HostWindow());
    InputDriver& in = InputDriver::Get();
    in.MoveToClient(chart, 320, 200);
    in.DoubleClick();
    in.Wait(600);
    in.MoveToClient(chart, 100, 100); // zoom into the first hour or so
    in.ButtonDown();
    in.MoveToClient(chart, 150, 200);
    in.MoveToClient(chart, 200, 300);
    in.ButtonUp();
    in.Wait(600);
    auto print = [&] {
        in.KeyDown(VK_CONTROL);
        in.Key('P');
        in.KeyUp(VK_CONTROL);
        PumpMessages();
    };
    print();
    EXPECT_EQ(TitleOf(command.HostWindow()),
              title + u" - zoom 1 of 10 - printed to data-print-1.pdf");
    print();
    EXPECT_EQ(TitleOf(command.HostWindow()),
              title + u" - zoom 1 of 10 - printed to data-print-2.pdf");
    command.Close();
    fs::current_path(before);
    const std::string pdf = (dir / "data-print-1.pdf").string();
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_TRUE(fs::exists(dir / "data-print-2.pdf"));
    const std::string text = readers::PdfText(pdf);
    EXPECT_EQ(text.find("03:00"), std::string::npos) << "the zoomed range:\n" << text;
    EXPECT_NE(text.find("A: "), std::string::npos) << "the scooter's values:\n" << text;
    const PixelSurface page = readers::PdfPage(pdf, 72);
    EXPECT_NEAR(page.Width(), 842, 1) << "A4 landscape";
}

// An X server of the test's own, on a display number the server picks itself (the first free
// one), that the test can take away. Killed at once, it cannot remove its lock and socket: the
// test removes them, so that servers taken away never use up the display numbers.
class PrivateXServer {
public:
    PrivateXServer() {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            std::freopen("/dev/null", "w", stderr);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
                     "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The server writes its number once it listens; nothing comes when it cannot start.
        pollfd ready{fds[0], POLLIN, 0};
        char number[16] = {};
        if (m_pid > 0 && ::poll(&ready, 1, 10000) == 1 &&
            ::read(fds[0], number, sizeof number - 1) > 0)
            m_number = std::atoi(number);
        ::close(fds[0]);
        if (m_number >= 0)
            m_display = ":" + std::to_string(m_number);
    }
    ~PrivateXServer() { Stop(); }
    const std::string& Display() const { return m_display; }
    void Stop() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            if (m_number >= 0) {
                std::error_code ec;
                fs::remove("/tmp/.X" + std::to_string(m_number) + "-lock", ec);
                fs::remove("/tmp/.X11-unix/X" + std::to_string(m_number), ec);
            }
        }
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
    int m_number = -1;
    std::string m_display;
};

TEST_F(ViewCommandTest, ALostDisplayEndsTheViewerWithAMessage) {
    if (!HaveDisplay())
        PLOTVIA_SKIP_WITHOUT("no X display");
    PrivateXServer server;
    if (server.Display().empty())
        PLOTVIA_SKIP_WITHOUT("cannot start an X server of its own");
    const long live = CCmdTarget::GetLiveObjectCount();
    {
        ScopedEnv env("DISPLAY", server.Display());
        ViewCommand command(ViewOptions({data, "--size", "320x200"}));
        ASSERT_EQ(command.Open(), ViewCommand::kOk) << command.Error();
        PumpMessages();
        // The server goes away while the viewer waits for events.
        std::thread away([&server] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            server.Stop();
        });
        const int status = command.RunLoop();
        away.join();
        EXPECT_EQ(status, ViewCommand::kFailed);
        EXPECT_EQ(command.Error(), "lost the display");
        command.Close();
    }
    EXPECT_EQ(CCmdTarget::GetLiveObjectCount(), live) << "the chart is released";
    // The window system starts again afterwards, on the test's own display.
    std::string error;
    EXPECT_TRUE(PlatformStart("x11", &error)) << error;
    PlatformStop();
}

TEST_F(ViewCommandTest, WithoutADisplayFailsWithAMessage) {
    // Covers no DISPLAY at all and one that names a server not expected to exist.
    const std::optional<std::string> displays[] = {std::nullopt, ":9876"};
    for (const auto& display : displays) {
        SCOPED_TRACE(display.value_or("unset"));
        ScopedEnv env("DISPLAY", display);
        const std::string snapshot = (dir / "none.png").string();
        ViewCommand command(ViewOptions({data, "--snapshot", snapshot}));
        EXPECT_EQ(command.Run(), ViewCommand::kFailed);
        EXPECT_NE(command.Error().find("display"), std::string::npos) << command.Error();
        EXPECT_EQ(command.Error().find('\n'), std::string::npos) << "one line";
        // A failed run must not leave a picture file behind.
        EXPECT_FALSE(fs::exists(snapshot));
    }
}

TEST_F(ViewCommandTest, BadInputIsReportedLikeRender) {
    const std::string missing = (dir / "missing.csv").string();
    ViewCommand view(ViewOptions({missing}));
    RenderOptions renderOptions;
    std::string error;
    // Render is given an output file because it is the form its parser takes; the missing data
    // file is what both commands are to fail on.
    ASSERT_TRUE(renderOptions.Parse({missing, "-o", (dir / "x.png").string()}, error));
    RenderCommand render(renderOptions);
    EXPECT_EQ(view.Run(), ViewCommand::kBadInput);
    EXPECT_EQ(render.Run(), RenderCommand::kBadInput);
    // Compares the texts with each other, so the wording may change as long as both commands
    // change together.
    EXPECT_EQ(view.Error(), render.Error());
}

TEST(ViewOptionsTest, TakeASnapshotButNoOutputFile) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    const Case cases[] = {
        {{"d.csv"}, true},
        {{"d.csv", "--snapshot", "v.png", "--size", "320x200", "--markers", "circle"}, true},
        {{"d.csv", "-o", "v.png"}, false},
        {{"d.csv", "--snapshot"}, false},
        {{"--snapshot", "v.png"}, false},
    };
    for (const Case& c : cases) {
        RenderOptions options;
        std::string error;
        EXPECT_EQ(options.ParseView(c.args, error), c.ok) << c.args.back() << ": " << error;
    }
    RenderOptions render;
    std::string error;
    EXPECT_FALSE(render.Parse({"d.csv", "--snapshot", "v.png", "-o", "r.png"}, error))
        << "render has no snapshot";
}

} // namespace
