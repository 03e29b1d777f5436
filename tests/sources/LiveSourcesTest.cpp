// The live feeds: a CSV file being written (its lines as they are completed, rotation, bad lines)
// and MQTT against a real broker (numbers and JSON, a bad payload, the broker going away and
// coming back), with the payload and URL rules they read by.
#include "MqttBroker.h"
#include "kvsamples/KvMemorySampleSource.h"
#include "platform/sys/RegistryStore.h"
#include "sources/KvCsvFollower.h"
#include "sources/KvMqttFeed.h"
#include "sources/KvMqttPayload.h"
#include "sources/KvMqttUrl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

namespace {

constexpr LONGLONG kUnixEpoch = 116444736000000000LL;
constexpr LONGLONG kSecond = 10000000;

TEST(KvMqttPayload, NumbersAndJsonObjectsAreSamples) {
    struct Case {
        const char* payload;
        bool ok;
        bool hasValue = false;
        double value = 0;
        bool hasTime = false;
        LONGLONG time = 0;
        bool hasQuality = false;
        LONG quality = 0;
    } cases[] = {
        {"21.5", true, true, 21.5, false, 0, false, 0},
        {" -3e2\n", true, true, -300, false, 0, false, 0},
        {"null", true, false, 0, false, 0, false, 0},
        {R"({"v": 4})", true, true, 4, false, 0, false, 0},
        {R"({"t": 1700000000.5, "v": 1.25, "q": 192})", true, true, 1.25, true,
         kUnixEpoch + 17000000005000000LL, true, 192},
        {R"({"t":"2024-01-02T03:04:05Z","v":null,"q":"Bad"})", true, false, 0, true,
         kUnixEpoch + 1704164645LL * kSecond, true, 0},
        {R"({"q": 2147483648, "v": 0, "unit": {"x": [1, "a"]}})", true, true, 0, false, 0, true,
         static_cast<LONG>(0x80000000u)},
        {"21,5", false},
        {"nan", false},
        {"", false},
        {"{\"t\": 5}", false},            // no value
        {R"({"v": "4"})", false},         // a value as text
        {R"({"v": 1, "q": 1.5})", false}, // a quality that is no whole number
        {R"({"v": 1, "t": "yesterday"})", false},
        {R"({"v": 1, "t": "1012-01-02T03:04:05Z"})", false}, // before the earliest time shown
        {R"({"v": 1,})", false},
        {R"({"v": 1} x)", false},
    };
    for (const Case& c : cases) {
        KvMqttPayload p;
        std::string error;
        EXPECT_EQ(KvMqttPayload::Parse(c.payload, p, error), c.ok) << c.payload;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.payload;
            continue;
        }
        EXPECT_EQ(p.hasValue, c.hasValue) << c.payload;
        if (c.hasValue) {
            EXPECT_EQ(p.value, c.value) << c.payload;
        }
        EXPECT_EQ(p.hasTime, c.hasTime) << c.payload;
        if (c.hasTime) {
            EXPECT_EQ(p.time, c.time) << c.payload;
        }
        EXPECT_EQ(p.hasQuality, c.hasQuality) << c.payload;
        if (c.hasQuality && !p.qualityWord) {
            EXPECT_EQ(p.quality, c.quality) << c.payload;
        }
    }
}

TEST(KvMqttUrl, HostPortTopicAndTls) {
    struct Case {
        const char* text;
        bool ok;
        const char* host = "";
        int port = 0;
        const char* filter = "";
        bool tls = false;
    } cases[] = {
        {"mqtt://broker/plant/#", true, "broker", 1883, "plant/#", false},
        {"mqtts://broker.example:9999/a/+/b", true, "broker.example", 9999, "a/+/b", true},
        {"mqtts://10.0.0.5/x", true, "10.0.0.5", 8883, "x", true},
        {"mqtt://[::1]:1884/t", true, "::1", 1884, "t", false},
        {"mqtt://user:secret@broker/t", false},
        {"mqtt://broker", false},
        {"mqtt://broker:0/t", false},
        {"mqtt://broker:99999/t", false},
        {"mqtt:///t", false},
        {"http://broker/t", false},
    };
    for (const Case& c : cases) {
        KvMqttUrl url;
        std::string error;
        EXPECT_EQ(KvMqttUrl::Parse(c.text, url, error), c.ok) << c.text;
        if (!c.ok) {
            // A password in a refused URL is not repeated in the message.
            EXPECT_EQ(error.find("secret"), std::string::npos);
            continue;
        }
        EXPECT_EQ(url.host, c.host);
        EXPECT_EQ(url.port, c.port);
        EXPECT_EQ(url.filter, c.filter);
        EXPECT_EQ(url.tls, c.tls);
    }
}

// ---- a growing CSV file ---------------------------------------------------------------------

class CsvFollowerTest : public ::testing::TestWithParam<KvFileChanges::Mode> {
protected:
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        dir = std::filesystem::temp_directory_path() /
              ("plotvia-follow-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        path = (dir / "log.csv").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void Write(const std::string& text, std::ios::openmode mode = std::ios::app) {
        std::ofstream(path, std::ios::binary | mode) << text;
    }
    static std::vector<double> Values(KvCsvFollower& f, const std::string& tag) {
        std::vector<double> values;
        const std::size_t t = f.Tags().Find(tag);
        if (t == KvTagSources::npos)
            return values;
        for (const tagSampleStruct& r : f.Tags().Memory(t).Records())
            values.push_back(r.isValid ? r.value.dblVal : NAN);
        return values;
    }
    // Polls as a timer would, the clock moving on by 50 ms each time.
    void Poll(KvCsvFollower& f) { f.Poll(now += 50); }

    std::filesystem::path dir;
    std::string path;
    std::uint64_t now = 0;
};

TEST_P(CsvFollowerTest, LinesAppearAsTheyAreCompletedAndABadLineIsReportedOnce) {
    Write("time,TI101 [degC],FI7\n2024-01-01T00:00:00Z,1.5,10\n2024-01-01T00:00:01Z,2",
          std::ios::trunc);
    std::vector<std::string> problems;
    KvCsvFollower follower(path, {}, GetParam());
    follower.SetProblemSink([&](const std::string& p) { problems.push_back(p); });
    ASSERT_TRUE(follower.Open()) << follower.Error();
    EXPECT_EQ(follower.WatchMode(), GetParam());
    ASSERT_EQ(follower.Tags().Count(), 2u);
    EXPECT_EQ(follower.Tags().Unit(0), "degC");
    EXPECT_EQ(Values(follower, "TI101"), (std::vector<double>{1.5})); // the half line waits

    Write(".5,20\n2024-01-01T00:00:02Z,oops,30,40\n");
    Poll(follower);
    EXPECT_EQ(Values(follower, "TI101"), (std::vector<double>{1.5, 2.5}));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("log.csv:4:"), std::string::npos) << problems[0];

    Write("2024-01-01T00:00:03Z,3.5,40\n");
    Poll(follower);
    Poll(follower);
    EXPECT_EQ(Values(follower, "TI101"), (std::vector<double>{1.5, 2.5, 3.5}));
    EXPECT_EQ(Values(follower, "FI7"), (std::vector<double>{10, 20, 40}));
    EXPECT_EQ(problems.size(), 1u); // reported once, though looked at again

    // A line no reader takes is not held whole: said once, and the next line reads.
    Write(std::string(KvGrowingFile::kLongestLine + 10, 'x'));
    Poll(follower);
    Write("yyy\n2024-01-01T00:00:04Z,4.5,50\n");
    Poll(follower);
    EXPECT_EQ(Values(follower, "TI101"), (std::vector<double>{1.5, 2.5, 3.5, 4.5}));
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[1].find("log.csv:6: the line is longer than 1 MB"), std::string::npos)
        << problems[1];
}

TEST_P(CsvFollowerTest, ARotatedOrRewrittenFileIsReadAnew) {
    Write("time,TI101\n2024-01-01T00:00:00Z,1\n", std::ios::trunc);
    KvCsvFollower follower(path, {}, GetParam());
    ASSERT_TRUE(follower.Open()) << follower.Error();

    // Rotation by rename: the old file's last line still counts, then the new file.
    Write("2024-01-01T00:00:01Z,2\n");
    std::filesystem::rename(path, dir / "log.csv.1");
    Write("time,TI101,TI102\n2024-01-01T00:00:02Z,3,30\n", std::ios::trunc);
    Poll(follower);
    EXPECT_EQ(Values(follower, "TI101"), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Values(follower, "TI102"), (std::vector<double>{30}));

    // Truncated and written again.
    Write("time,TI101\n2024-01-01T00:00:04Z,5\n", std::ios::trunc);
    Poll(follower);
    EXPECT_EQ(Values(follower, "TI101"), (std::vector<double>{1, 2, 3, 5}));

    // Truncated and written again beyond where the last look ended.
    Write("time,TI101\n2024-01-01T00:00:06Z,7\n2024-01-01T00:00:07Z,8\n", std::ios::trunc);
    Poll(follower);
    EXPECT_EQ(Values(follower, "TI101"), (std::vector<double>{1, 2, 3, 5, 7, 8}));
}

TEST_P(CsvFollowerTest, AUtf16FileIsFollowedWhateverPiecesItArrivesIn) {
    // Little-endian by its mark, big-endian by its mark, and without one when told.
    struct Case {
        const char* name;
        bool bigEndian;
        bool mark;
    } cases[] = {{"LE", false, true}, {"BE", true, true}, {"LE unmarked", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto utf16 = [&](const std::u16string& text) {
            std::string bytes;
            for (char16_t u : text) {
                const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
                bytes += c.bigEndian ? std::string{hi, lo} : std::string{lo, hi};
            }
            return bytes;
        };
        const std::string mark = !c.mark ? "" : c.bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        Write(mark + utf16(u"time,TI101 [\u00B0C],FI7 [m\u00B3/h]\r\n2024-01-01T00:00:00Z,1,2\r\n"),
              std::ios::trunc);
        KvCsvReader::Options options;
        if (!c.mark)
            options.encoding = KvCsvEncoding::Encoding::Utf16;
        KvCsvFollower follower(path, options, GetParam());
        ASSERT_TRUE(follower.Open()) << follower.Error();
        ASSERT_EQ(follower.Tags().Count(), 2u);
        EXPECT_EQ(follower.Tags().Unit(0), "\u00B0C");
        EXPECT_EQ(follower.Tags().Unit(1), "m\u00B3/h");
        // A line in pieces that split its code units.
        const std::string line = utf16(u"2024-01-01T00:00:01Z,3.5,4\r\n");
        for (std::size_t at = 0; at < line.size(); at += 3) {
            Write(line.substr(at, 3));
            Poll(follower);
        }
        EXPECT_EQ(Values(follower, "TI101"), (std::vector<double>{1, 3.5}));
        EXPECT_EQ(Values(follower, "FI7"), (std::vector<double>{2, 4}));
    }
}

TEST_P(CsvFollowerTest, AMissingFileOrABadHeaderIsAnError) {
    KvCsvFollower missing(path, {}, GetParam());
    EXPECT_FALSE(missing.Open());
    EXPECT_NE(missing.Error().find("cannot open"), std::string::npos);
    Write("time;\"open\n1,2\n", std::ios::trunc);
    KvCsvFollower bad(path, {}, GetParam());
    EXPECT_FALSE(bad.Open());
    EXPECT_FALSE(bad.Error().empty());
}

INSTANTIATE_TEST_SUITE_P(Watch, CsvFollowerTest,
                         ::testing::Values(KvFileChanges::Mode::Inotify,
                                           KvFileChanges::Mode::Polling),
                         [](const auto& info) {
                             return info.param == KvFileChanges::Mode::Inotify ? "inotify"
                                                                               : "polling";
                         });

// ---- MQTT ---------------------------------------------------------------------------------------

class MqttFeedTest : public ::testing::Test {
protected:
    void SetUp() override { RegistryStore::Instance().UseMemory(); }

    // Polls the feed until done() holds (or ten seconds pass).
    static bool PollUntil(KvMqttFeed& feed, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            feed.Poll();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    static KvMqttUrl Url(int port, const char* filter = "plant/#") {
        KvMqttUrl url;
        std::string error;
        EXPECT_TRUE(KvMqttUrl::Parse("mqtt://127.0.0.1:" + std::to_string(port) + "/" + filter, url,
                                     error));
        return url;
    }
    static const KvSampleRecords& Records(KvMqttFeed& feed, const std::string& topic) {
        static const KvSampleRecords none;
        const std::size_t t = feed.Tags().Find(topic);
        return t == KvTagSources::npos ? none : feed.Tags().Memory(t).Records();
    }
};

TEST_F(MqttFeedTest, TopicsBecomeTagsOfNumbersAndJsonAndABadPayloadIsReported) {
    MqttBroker broker;
    ASSERT_TRUE(broker.Start());
    std::vector<std::string> problems;
    KvMqttFeed feed(Url(broker.Port()), {});
    feed.SetProblemSink([&](const std::string& p) { problems.push_back(p); });
    ASSERT_TRUE(feed.Start()) << feed.Error();
    ASSERT_TRUE(PollUntil(feed, [&] { return feed.Connected(); }));

    MqttPublisher publisher(broker.Port());
    ASSERT_TRUE(publisher.Connected());
    publisher.Send("plant/TI101", "21.5");
    publisher.Send("plant/FI7", R"({"t": 1700000000, "v": 3.25, "q": 192})");
    publisher.Send("plant/FI7", R"({"t": 1700000001, "v": 4, "q": 64})");
    publisher.Send("plant/FI7", "twelve");
    publisher.Send("plant/FI7", "also bad");
    publisher.Send("plant/PI3", std::string(70 * 1024, '1')); // longer than any sample's
    publisher.Send("other/TI9", "1");                         // outside the filter
    ASSERT_TRUE(PollUntil(feed, [&] { return Records(feed, "plant/FI7").size() == 2; }));
    ASSERT_TRUE(PollUntil(feed, [&] { return problems.size() == 2; }));
    EXPECT_NE(problems[0].find("plant/FI7"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("plant/PI3: longer than 64 KB"), std::string::npos) << problems[1];
    ASSERT_EQ(Records(feed, "plant/TI101").size(), 1u);
    EXPECT_EQ(Records(feed, "plant/TI101")[0].value.dblVal, 21.5);
    const KvSampleRecords& fi = Records(feed, "plant/FI7");
    EXPECT_EQ(fi[0].time, kUnixEpoch + 1700000000LL * kSecond);
    EXPECT_EQ(KvQuality::Of(fi[0]), KvQuality::Severity::Good); // OPC DA codes, by the detector
    EXPECT_EQ(KvQuality::Of(fi[1]), KvQuality::Severity::Uncertain);
    EXPECT_EQ(feed.Tags().Find("other/TI9"), KvTagSources::npos);
}

// The broker goes away and comes back: what came before stays, the outage is a gap, and the
// feed connects again by itself.
TEST_F(MqttFeedTest, ABrokerThatGoesAwayAndComesBackLeavesAGap) {
    MqttBroker broker;
    ASSERT_TRUE(broker.Start());
    std::vector<std::string> status;
    KvMqttFeed feed(Url(broker.Port()), {});
    feed.SetStatusSink([&](const std::string& s) { status.push_back(s); });
    ASSERT_TRUE(feed.Start()) << feed.Error();
    ASSERT_TRUE(PollUntil(feed, [&] { return feed.Connected(); }));
    {
        MqttPublisher publisher(broker.Port());
        publisher.Send("plant/TI101", "1");
        publisher.Send("plant/TI101", "2");
    }
    ASSERT_TRUE(PollUntil(feed, [&] { return Records(feed, "plant/TI101").size() == 2; }));

    broker.Stop();
    ASSERT_TRUE(PollUntil(feed, [&] { return !feed.Connected(); }));
    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(PollUntil(feed, [&] { return feed.Connected(); }));
    {
        MqttPublisher publisher(broker.Port());
        publisher.Send("plant/TI101", "3");
    }
    ASSERT_TRUE(PollUntil(feed, [&] { return Records(feed, "plant/TI101").size() == 4; }));
    const KvSampleRecords& r = Records(feed, "plant/TI101");
    EXPECT_EQ(r[0].value.dblVal, 1.0);
    EXPECT_EQ(r[1].value.dblVal, 2.0);
    EXPECT_EQ(r[2].isValid, VARIANT_FALSE); // the gap
    EXPECT_EQ(r[3].value.dblVal, 3.0);
    ASSERT_GE(status.size(), 3u);
    EXPECT_NE(status.front().find("connected to 127.0.0.1"), std::string::npos);
    EXPECT_NE(status[1].find("no connection"), std::string::npos);
}

// Nothing listens on the port: the status says what the system said to the network thread.
TEST_F(MqttFeedTest, NoBrokerOnThePortIsSaidInTheSystemsWords) {
    MqttBroker none; // a free port, the broker not started
    std::vector<std::string> status;
    KvMqttFeed feed(Url(none.Port()), {});
    feed.SetStatusSink([&](const std::string& s) { status.push_back(s); });
    ASSERT_TRUE(feed.Start()) << feed.Error();
    ASSERT_TRUE(PollUntil(feed, [&] { return !status.empty(); }));
    EXPECT_NE(status[0].find("(Connection refused)"), std::string::npos) << status[0];
}

// A broker that wants a user: the password reaches it, and no status line ever shows it.
TEST_F(MqttFeedTest, AUserAndPasswordAreSentAndNeverShown) {
    MqttBroker probe; // for its folder
    const auto passwords = probe.Dir() / "passwords";
    const std::string command = "/usr/bin/mosquitto_passwd -b -c " + passwords.string() +
                                " plant s3cr3t-word > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    MqttBroker broker("allow_anonymous false\npassword_file " + passwords.string() + "\n");
    ASSERT_TRUE(broker.Start());
    std::vector<std::string> lines;
    auto collect = [&](const std::string& s) { lines.push_back(s); };

    KvMqttFeed wrong(Url(broker.Port()), {.user = "plant", .password = "wrong"});
    wrong.SetStatusSink(collect);
    ASSERT_TRUE(wrong.Start());
    ASSERT_TRUE(PollUntil(wrong, [&] { return !lines.empty(); }));
    // The close that follows the refusal does not hide the broker's reason.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    PollUntil(wrong, [&] { return std::chrono::steady_clock::now() > settled; });
    EXPECT_FALSE(wrong.Connected());
    ASSERT_EQ(lines.size(), 1u) << lines.back();
    EXPECT_NE(lines[0].find("no connection"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("not authorised"), std::string::npos) << lines[0];

    KvMqttFeed right(Url(broker.Port()), {.user = "plant", .password = "s3cr3t-word"});
    right.SetStatusSink(collect);
    ASSERT_TRUE(right.Start());
    ASSERT_TRUE(PollUntil(right, [&] { return right.Connected(); }));
    MqttPublisher publisher(broker.Port(), "plant", "s3cr3t-word");
    publisher.Send("plant/TI101", "7");
    ASSERT_TRUE(PollUntil(right, [&] { return Records(right, "plant/TI101").size() == 1; }));
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
}

// mqtts:// speaks TLS: the broker's certificate is checked against the CA given (and its name
// against the host), and samples arrive as over a plain connection.
TEST_F(MqttFeedTest, TlsChecksTheBrokersCertificate) {
    MqttBroker probe; // for its folder
    const std::string dir = probe.Dir().string();
    const std::string make =
        "cd " + dir +
        " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout key.pem -out cert.pem"
        " > /dev/null 2>&1 && chmod 644 key.pem"; // a broker started as root reads it as its own
                                                  // user
    ASSERT_EQ(std::system(make.c_str()), 0);
    MqttBroker broker("allow_anonymous true\ncertfile " + dir + "/cert.pem\nkeyfile " + dir +
                      "/key.pem\n");
    ASSERT_TRUE(broker.Start());
    KvMqttUrl url;
    std::string error;
    ASSERT_TRUE(KvMqttUrl::Parse("mqtts://127.0.0.1:" + std::to_string(broker.Port()) + "/plant/#",
                                 url, error));
    KvMqttFeed trusting(url, {.caFile = dir + "/cert.pem"});
    ASSERT_TRUE(trusting.Start()) << trusting.Error();
    ASSERT_TRUE(PollUntil(trusting, [&] { return trusting.Connected(); }));

    // Without the CA the system's certificates do not vouch for it: no connection.
    std::vector<std::string> status;
    KvMqttFeed doubting(url, {});
    doubting.SetStatusSink([&](const std::string& s) { status.push_back(s); });
    ASSERT_TRUE(doubting.Start()) << doubting.Error();
    ASSERT_TRUE(PollUntil(doubting, [&] { return !status.empty(); }));
    EXPECT_FALSE(doubting.Connected());
}

} // namespace
