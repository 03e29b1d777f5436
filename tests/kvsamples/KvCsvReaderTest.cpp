#include "kvsamples/KvCsvReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr LONGLONG kSecond = KV_TICKS_PER_SECOND;
// 2026-03-02T00:00:00Z as a file time.
constexpr LONGLONG kMarch2 = 134168832000000000LL;

class KvCsvReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        m_savedTz = tz ? tz : "";
        m_hadTz = tz != nullptr;
    }
    void TearDown() override {
        if (m_hadTz)
            ::setenv("TZ", m_savedTz.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    static void SetZone(const char* tz) {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    static std::vector<KvTagSamples> Read(const std::string& text, KvCsvReader::Options o = {}) {
        o.localTime = false;
        KvCsvReader reader(o);
        std::vector<KvTagSamples> tags;
        EXPECT_TRUE(reader.ReadText(text, "t.csv", tags)) << reader.LastError().ToString();
        return tags;
    }
    static std::string ErrorOf(const std::string& text, KvCsvReader::Options o = {}) {
        KvCsvReader reader(o);
        std::vector<KvTagSamples> tags;
        EXPECT_FALSE(reader.ReadText(text, "bad.csv", tags));
        EXPECT_TRUE(tags.empty());
        return reader.LastError().ToString();
    }

    std::string m_savedTz;
    bool m_hadTz = false;
};

TEST_F(KvCsvReaderTest, ReadsTheExampleProcessFile) {
    SetZone("UTC");
    KvCsvReader reader;
    std::vector<KvTagSamples> tags;
    ASSERT_TRUE(reader.ReadFile(PLOTVIA_SOURCE_DIR "/examples/data/process.csv", tags))
        << reader.LastError().ToString();
    ASSERT_EQ(5u, tags.size());
    EXPECT_EQ("TI101", tags[0].name);
    EXPECT_EQ("ZV401", tags[4].name);
    for (const auto& tag : tags)
        ASSERT_EQ(86400u, tag.samples.size()) << tag.name;
    const KvSample& first = tags[2].samples[0]; // PI201 at 00:00:00
    EXPECT_EQ(kMarch2, first.time);
    EXPECT_TRUE(first.valid);
    EXPECT_DOUBLE_EQ(12.0, first.value);
    EXPECT_EQ(KV_QUALITY_GOOD, first.quality);
    EXPECT_EQ(kMarch2 + 86399 * kSecond, tags[0].samples.back().time);
    // TI101 has no values from 05:20:00 for four minutes.
    const KvSample& gap = tags[0].samples[5 * 3600 + 1200];
    EXPECT_FALSE(gap.valid);
    EXPECT_EQ(KV_QUALITY_BAD, gap.quality);
    EXPECT_TRUE(tags[0].samples[5 * 3600 + 1200 + 240].valid);
}

TEST_F(KvCsvReaderTest, TimeForms) {
    struct Case {
        const char* text;
        LONGLONG expected;
    } cases[] = {
        {"2026-03-02T00:00:00", kMarch2},
        {"2026-03-02 00:00:01", kMarch2 + kSecond},
        {"2026-03-02", kMarch2},
        {"2026-03-02T00:01", kMarch2 + 60 * kSecond},
        {"2026-03-02T00:00:00.5", kMarch2 + kSecond / 2},
        {"2026-03-02T00:00:00.12345678", kMarch2 + 1234567},
        {"2026-03-02T01:00:00+01:00", kMarch2},
        {"2026-03-01T23:30:00-0030", kMarch2},
        {"2026-03-02T00:00:00Z", kMarch2},
        {"46083", kMarch2}, // serial day of 2 March 2026
        {"46083.25", kMarch2 + 6 * 3600 * kSecond},
        {"46083.000011574", kMarch2 + kSecond}, // rounded to the millisecond
        {"1600-12-31T23:59:59Z", -kSecond},
    };
    for (const Case& c : cases) {
        const auto tags = Read(std::string("t,a\n") + c.text + ",1\n");
        ASSERT_EQ(1u, tags.size());
        ASSERT_EQ(1u, tags[0].samples.size()) << c.text;
        EXPECT_EQ(c.expected, tags[0].samples[0].time) << c.text;
    }
}

TEST_F(KvCsvReaderTest, LocalTimesFollowTheZoneAcrossDaylightSaving) {
    SetZone(
        "CET-1CEST,M3.5.0,M10.5.0/3"); // summer time from 2026-03-29 02:00 (UTC+1) to 03:00 (UTC+2)
    KvCsvReader reader;
    std::vector<KvTagSamples> tags;
    ASSERT_TRUE(reader.ReadText("t,a\n2026-03-02T01:00:00,1\n2026-03-29T01:59:59,2\n"
                                "2026-03-29T03:00:00,3\n2026-03-29T03:00:00Z,4\n",
                                "dst.csv", tags))
        << reader.LastError().ToString();
    const auto& s = tags[0].samples;
    EXPECT_EQ(kMarch2, s[0].time);
    EXPECT_EQ(kSecond, s[2].time - s[1].time); // the skipped hour does not count
    EXPECT_EQ(2 * 3600 * kSecond, s[3].time - s[2].time);
}

TEST_F(KvCsvReaderTest, BadCellsQualityColumnsAndQuoting) {
    const auto tags = Read("\xEF\xBB\xBF"
                           "Time,\"Flow, main\",T1,T1.quality,Other.quality\r\n"
                           "46083,1.5,Comm Fail,,\r\n"
                           "\r\n"
                           "46083,,\"2\",192,\r\n"
                           "46083, +3e2 ,nan,-1,\r\n");
    ASSERT_EQ(3u, tags.size()); // "Other.quality" has no tag "Other": it is a tag itself
    EXPECT_EQ("Flow, main", tags[0].name);
    EXPECT_EQ("Other.quality", tags[2].name);
    const auto& flow = tags[0].samples;
    const auto& t1 = tags[1].samples;
    ASSERT_EQ(3u, flow.size());
    EXPECT_TRUE(flow[0].valid);
    EXPECT_FALSE(flow[1].valid);
    EXPECT_EQ(KV_QUALITY_BAD, flow[1].quality);
    EXPECT_DOUBLE_EQ(300.0, flow[2].value);
    EXPECT_FALSE(t1[0].valid); // not a number
    EXPECT_EQ(KV_QUALITY_BAD, t1[0].quality);
    EXPECT_TRUE(t1[1].valid); // quoted number, quality from its column
    EXPECT_EQ(192, t1[1].quality);
    EXPECT_FALSE(t1[2].valid); // not finite
    EXPECT_EQ(-1, t1[2].quality);
}

TEST_F(KvCsvReaderTest, SemicolonFilesUseDecimalCommas) {
    const auto tags = Read("Zeit;A\n46083,5;1,25\n");
    ASSERT_EQ(1u, tags[0].samples.size());
    EXPECT_EQ(kMarch2 + 12 * 3600 * kSecond, tags[0].samples[0].time);
    EXPECT_DOUBLE_EQ(1.25, tags[0].samples[0].value);
}

TEST_F(KvCsvReaderTest, SelectedTagsInTheirOrder) {
    KvCsvReader::Options o;
    o.tags = {"C", "A"};
    const auto tags = Read("t,A,B,C\n46083,1,2,3\n", o);
    ASSERT_EQ(2u, tags.size());
    EXPECT_EQ("C", tags[0].name);
    EXPECT_DOUBLE_EQ(3.0, tags[0].samples[0].value);
    EXPECT_DOUBLE_EQ(1.0, tags[1].samples[0].value);
    EXPECT_EQ(0u, Read("t,A\n").at(0).samples.size()); // a header alone is no error
}

TEST_F(KvCsvReaderTest, ReportsBadInputWithLineAndColumn) {
    KvCsvReader::Options missing, twice;
    missing.tags = {"A", "Nope"};
    twice.tags = {"A", "A"};
    struct Case {
        const char* text;
        KvCsvReader::Options options;
        const char* expected;
    } cases[] = {
        {"", {}, "bad.csv:1: no header line"},
        {"t,A,,B\n", {}, "bad.csv:1:3: empty column name"},
        {"time\n46083\n", {}, "bad.csv:1: no tag columns after the time column"},
        {"t,A,A\n", {}, "bad.csv:1:3: duplicate column \"A\""},
        {"t,A\n", missing, "bad.csv:1: unknown column \"Nope\""},
        {"t,A\n", twice, "bad.csv:1: column \"A\" asked for twice"},
        {"t,A,B.quality\n", {}, ""}, // B.quality is a tag when there is no B: no error
        {"t,A\n46083,1\n\n46083,1,2\n", {}, "bad.csv:4:3: row has 3 fields, the header has 2"},
        {"t,A,B\n46083,1\n", {}, "bad.csv:2:3: row has 2 fields, the header has 3"},
        {"t,A\n2026-02-30T00:00:00,1\n", {}, "bad.csv:2:1: \"2026-02-30T00:00:00\" is not a time"},
        {"t,A\nyesterday,1\n", {}, "bad.csv:2:1: \"yesterday\" is not a time"},
        {"t,A\n46083.5,1\n46083,2\n",
         {},
         "bad.csv:3:1: time \"46083\" is earlier than the time on line 2"},
        {"t,A,A.quality\n46083,1,good\n",
         {},
         "bad.csv:2:3: \"good\" is not a quality (a 32-bit integer)"},
        {"t,A\n46083,\"1\n", {}, "bad.csv:2:2: unterminated quoted field"},
        {"t,A\n46083,\"1\"x\n", {}, "bad.csv:2:2: text after a closing quote"},
    };
    for (const Case& c : cases) {
        if (!*c.expected) {
            Read(c.text, c.options);
            continue;
        }
        EXPECT_EQ(c.expected, ErrorOf(c.text, c.options)) << c.text;
    }
    KvCsvReader reader;
    std::vector<KvTagSamples> tags;
    EXPECT_FALSE(reader.ReadFile("/nonexistent/x.csv", tags));
    EXPECT_EQ("/nonexistent/x.csv:0: cannot open: No such file or directory",
              reader.LastError().ToString());
}

} // namespace
