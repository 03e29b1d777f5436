// `plotvia view` of live data on the test display: a CSV file that another process writes (lines
// as they are completed, rotation, a bad line said once) and MQTT topics of a real broker that
// goes away and comes back. The chart follows the newest samples; the title says how it stands.
#include "tools/plotvia/ViewCommand.h"

#include "platform/sys/RegistryStore.h"
#include "platform/sys/WideText.h"
#include "platform/win/Platform.h"
#include "platform/win/WinUser.h"
#include "plotvia/IKvChartFollow.h"
#include "plotvia/IKvPlotvia.h"
#include "plotvia/IKvTrendLive.h"
#include "plotvia/PlotviaHost.h"
#include "plotvia/PlotviaPtr.h"
#include "tests/RequireAll.h"
#include "tests/sources/MqttBroker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Opens the view command inside the test process on a real X display, changes its data source from
// outside, and pumps messages until the chart or the title bar shows the change. Every fixture
// test starts with its own directory holding a CSV of three samples. The display tests open the
// command first, then append, rotate or publish, then wait with PumpUntil, because the chart takes
// new data only while messages are dispatched. Results are read back through the chart's COM
// interfaces. The option table at the end needs no display and no fixture.
class ViewLiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        // With the zone at UTC, local time and UTC agree, so the dates compared below cannot shift
        // with the machine's own zone.
        setenv("TZ", "UTC", 1);
        unsetenv("PLOTVIA_BACKEND");
        // Process id plus test name keeps tests that run at the same time apart; the removal below
        // clears what an earlier process with the same id may have left.
        dir = fs::temp_directory_path() /
              ("plotvia-view-live-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        data = (dir / "log.csv").string();
        // The temporary stream closes at the end of the statement, so the whole file is written
        // before a test opens it.
        std::ofstream(data) << "time,A,B\n"
                               "2026-03-02T00:00:00Z,0,5\n"
                               "2026-03-02T00:00:01Z,1,6\n"
                               "2026-03-02T00:00:02Z,2,4\n";
    }
    void TearDown() override { fs::remove_all(dir); }

    static bool HaveDisplay() {
        const char* display = std::getenv("DISPLAY");
        return display != nullptr && *display != '\0';
    }
    static RenderOptions ViewOptions(std::vector<std::string> args) {
        RenderOptions options;
        std::string error;
        // EXPECT rather than ASSERT, since ASSERT works only in functions returning void; refused
        // arguments fail the test but still yield an options object.
        EXPECT_TRUE(options.ParseView(args, error)) << error;
        return options;
    }
    // Another process appends text to the file and ends.
    static void AppendFromAnotherProcess(const std::string& path, const std::string& text) {
        const pid_t child = ::fork();
        if (child == 0) {
            // The stream is flushed and closed by the end of this statement. That matters because
            // _exit runs no destructors or exit handlers, which would otherwise act in the child
            // on state copied from the test.
            std::ofstream(path, std::ios::app | std::ios::binary) << text;
            ::_exit(0);
        }
        // Waiting for the child means the text is already in the file when this returns.
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    // Dispatches the window system's messages (its timers take what the feed brought) until
    // done() holds or five seconds pass.
    static bool PumpUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // The condition is checked after each pump, so one that already holds returns after a
        // single round. A condition that is never true turns this into pumping for the whole
        // limit.
        while (std::chrono::steady_clock::now() < deadline) {
            PumpMessages();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    static PlotviaPtr<IKvPlotvia> Chart(ViewCommand& command) {
        return PlotviaPtr<IKvPlotvia>::Query(command.Control());
    }
    static LONG Trends(ViewCommand& command) {
        PlotviaPtr<IKvTrends> trends;
        LONG count = 0;
        if (SUCCEEDED(Chart(command)->get_Trends(trends.Out())))
            trends->get_Count(&count);
        return count;
    }
    // Samples of the chart's trend at position (1-based); -1 without such a trend.
    static LONG Samples(ViewCommand& command, LONG position) {
        PlotviaPtr<IKvTrends> trends;
        PlotviaPtr<IKvTrend> trend;
        if (FAILED(Chart(command)->get_Trends(trends.Out())) ||
            FAILED(trends->Item(position, trend.Out())))
            return -1;
        // Starting at -1 keeps a count that was never filled in from passing for an empty trend.
        LONG count = -1;
        PlotviaPtr<IKvTrendLive>::Query(trend.Get())->get_SampleCount(&count);
        return count;
    }
    static std::string Title(ViewCommand& command) {
        WCHAR text[512] = {};
        GetWindowTextW(command.HostWindow(), text, 512);
        return Utf8FromWide(text);
    }

    fs::path dir;
    std::string data;
};

TEST_F(ViewLiveTest, LinesAnotherProcessWritesAppearAndAHalfLineWaits) {
    if (!HaveDisplay())
        PLOTVIA_SKIP_WITHOUT("no X display");
    ViewCommand command(ViewOptions({data, "--follow", "--window", "1min", "--size", "400x260"}));
    ASSERT_EQ(command.Open(), ViewCommand::kOk) << command.Error();
    EXPECT_EQ(Samples(command, 1), 3);
    EXPECT_NE(Title(command).find("log.csv - following"), std::string::npos) << Title(command);

    // The second line stops after "4" without a newline: a readable number, but B is still to
    // come. Only 00:00:03 counts, so A goes from 3 samples to 4.
    AppendFromAnotherProcess(data, "2026-03-02T00:00:03Z,3,7\n2026-03-02T00:00:04Z,4");
    ASSERT_TRUE(PumpUntil([&] { return Samples(command, 1) == 4; }));
    // Several looks at the file (one every 50 ms): the half line is not taken.
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(Samples(command, 1), 4);
    // Completes the waiting line to "00:00:04Z,4,8", which gives B its fifth sample.
    AppendFromAnotherProcess(data, ",8\n");
    ASSERT_TRUE(PumpUntil([&] { return Samples(command, 2) == 5; }));

    // The chart shows the last minute up to the newest sample.
    PlotviaPtr<IKvChartTimeScale> time;
    Chart(command)->get_TimeScale(time.Out());
    DATE start = 0, stop = 0;
    time->get_StartTime(&start);
    time->get_StopTime(&stop);
    // A DATE counts days, so the difference times 86400 is seconds; one minute is expected to
    // within a millisecond.
    EXPECT_NEAR((stop - start) * 86400.0, 60.0, 1e-3);
    // 46083 is the number of days from 1899-12-30, day zero of a DATE, to 2026-03-02.
    const DATE newest = 46083.0 + 4.0 / 86400; // 2026-03-02T00:00:04
    EXPECT_GE(stop, newest - 1e-9);
    EXPECT_LT(stop - newest, 0.5 / 86400);

    // A line after an outage (a minute, where samples came every second): the line breaks
    // before it, as the look breaks a file's lines.
    AppendFromAnotherProcess(data, "2026-03-02T00:01:00Z,9,9\n");
    // Five samples so far, one that marks the break and the new one make 7.
    ASSERT_TRUE(PumpUntil([&] { return Samples(command, 1) == 7; })) << Samples(command, 1);
}

TEST_F(ViewLiveTest, RotationIsFollowedAndABadLineIsToldOnce) {
    if (!HaveDisplay())
        PLOTVIA_SKIP_WITHOUT("no X display");
    std::vector<std::string> told;
    ViewCommand command(ViewOptions({data, "--follow", "--size", "400x260"}));
    // The sink writes into told, which is declared before the command and so outlives it. It is
    // set before Open so that notes made while opening are caught too.
    command.SetNoteSink([&](const std::string& line) { told.push_back(line); });
    ASSERT_EQ(command.Open(), ViewCommand::kOk) << command.Error();

    // The renamed file keeps its contents; the path then names a new file whose header adds column
    // C.
    fs::rename(data, dir / "log.csv.1");
    std::ofstream(data) << "time,A,B,C\n2026-03-02T00:00:03Z,3,7,70\n";
    // The three samples from before the rotation stay, and the new file's row makes four.
    ASSERT_TRUE(PumpUntil([&] { return Samples(command, 1) == 4; }));
    ASSERT_TRUE(PumpUntil([&] { return Trends(command) == 3; })) << "C joins as a trend";
    EXPECT_EQ(Samples(command, 3), 1);

    // The first line has three fields under a header of four columns and is refused whole; the
    // second is complete. Waiting for A's fifth sample proves that reading went on past the bad
    // line.
    AppendFromAnotherProcess(data, "2026-03-02T00:00:04Z,4,8\n2026-03-02T00:00:05Z,5,9,90\n");
    ASSERT_TRUE(PumpUntil([&] { return Samples(command, 1) == 5; }));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("log.csv:3:"), std::string::npos) << told[0];
    EXPECT_NE(Title(command).find("line 3:"), std::string::npos) << Title(command);
}

TEST_F(ViewLiveTest, MqttTopicsBecomeTrendsAndAnOutageIsShown) {
    if (!HaveDisplay())
        PLOTVIA_SKIP_WITHOUT("no X display");
    MqttBroker broker;
    ASSERT_TRUE(broker.Start());
    // The port is known only once the broker has started; "#" subscribes to every topic below
    // plant.
    const std::string url = "mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/plant/#";
    ViewCommand command(ViewOptions({url, "--size", "400x260"}));
    ASSERT_EQ(command.Open(), ViewCommand::kOk) << command.Error();
    ASSERT_TRUE(PumpUntil([&] { return Title(command).find("following") != std::string::npos; }))
        << Title(command);
    EXPECT_EQ(Trends(command), 0);

    {
        MqttPublisher publisher(broker.Port());
        // TI101 is published first and becomes trend 1, whose samples are counted at the end. FI7
        // sends JSON with its own time, then a payload that must reach the title without adding a
        // third trend.
        publisher.Send("plant/TI101", "21.5");
        publisher.Send("plant/FI7", R"({"t": "2026-03-02T00:00:01Z", "v": 3.5})");
        publisher.Send("plant/FI7", "not a number");
    }
    ASSERT_TRUE(PumpUntil([&] { return Trends(command) == 2; }));
    ASSERT_TRUE(PumpUntil([&] {
        return Title(command).find("bad payload on plant/FI7") != std::string::npos;
    })) << Title(command);

    broker.Stop();
    ASSERT_TRUE(PumpUntil([&] {
        return Title(command).find("no connection") != std::string::npos;
    })) << Title(command);
    // The command still holds the URL built above, so it can return to "following" only if the
    // broker listens on the same port again.
    ASSERT_TRUE(broker.Start());
    // Publishing has to wait for this: an ordinary message sent before the subscription is back
    // would not be delivered.
    ASSERT_TRUE(PumpUntil([&] { return Title(command).find("following") != std::string::npos; }))
        << Title(command);
    {
        MqttPublisher publisher(broker.Port());
        publisher.Send("plant/TI101", "22");
    }
    // The sample before, the gap, the sample after.
    ASSERT_TRUE(PumpUntil([&] { return Samples(command, 1) == 3; }));
}

TEST(ViewLiveOptionsTest, WhatLiveDataTakeAndRefuse) {
    struct Case {
        std::vector<std::string> args;
        const char* error; // nullptr: accepted
    } cases[] = {
        {{"a.csv", "--follow"}, nullptr},
        {{"a.csv", "--follow", "--window", "90s", "--clock"}, nullptr},
        {{"mqtt://broker/plant/#", "--mqtt-user", "plant", "--window", "2h"}, nullptr},
        {{"a.csv", "--window", "10min"}, "--window belongs to live data"},
        {{"a.csv", "--clock"}, "--clock belongs to live data"},
        {{"a.csv", "--follow", "--window", "soon"}, "--window wants a length of time"},
        {{"a.csv", "--follow", "--window", "0s"}, "--window wants a length of time"},
        {{"a.csv", "--mqtt-user", "x"}, "--mqtt-user belongs to an mqtt://"},
        {{"mqtt://broker/t", "--follow"}, "--follow reads a file"},
        {{"mqtt://broker/t", "--tags", "A"}, "--tags does not apply to an MQTT feed"},
        {{"a.csv", "--follow", "--from", "2026-01-01T00:00:00"}, "--from does not apply"},
        {{"a.csv", "--follow", "--chart", "xy", "--master", "A"}, "live data show as a time chart"},
        {{"mqtt://u:pw@broker/t"}, "--mqtt-user"},
        {{"mqtt://broker"}, "names no topic"},
    };
    // The table's text need only occur somewhere in the message, so wording around it may change.
    for (const Case& c : cases) {
        RenderOptions options;
        std::string error;
        const bool ok = options.ParseView(c.args, error);
        EXPECT_EQ(ok, c.error == nullptr) << c.args[0] << " " << error;
        if (c.error != nullptr) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            // No refusal may repeat the password; the case with "u:pw@broker" would show it if the
            // message quoted the URL.
            EXPECT_EQ(error.find("pw@"), std::string::npos) << error;
        }
    }
    double seconds = 0;
    EXPECT_TRUE(RenderOptions::ParseDuration("10min", seconds));
    EXPECT_EQ(seconds, 600);
    EXPECT_TRUE(RenderOptions::ParseDuration("250ms", seconds));
    // 250 ms is 0.25 s, which a double holds exactly, so plain equality is enough.
    EXPECT_EQ(seconds, 0.25);
}

} // namespace
