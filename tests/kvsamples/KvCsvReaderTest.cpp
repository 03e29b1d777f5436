/*
 * Feeds CSV text, and a few files on disk, to KvCsvReader and checks the tags, samples, notes and
 * error strings that come back. Most cases go through two fixture helpers: one expects the read to
 * succeed and also checks each tag's range, the other expects it to fail and hands back the
 * message. Bare times can depend on the process's time zone, so the fixture saves TZ before a test
 * and puts it back afterwards, and a test that reads local times sets its zone before it reads.
 * The larger tests read the same data by two routes, with one thread and with four, or as plain
 * cells and as padded ones, and compare the records byte for byte.
 */
#include "kvsamples/KvCsvReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Sample times count in the ticks of a Windows file time, ten million to the second, so the
// expected times below are built as whole-number offsets in this unit.
constexpr LONGLONG kSecond = KV_TICKS_PER_SECOND;
constexpr LONGLONG kHour = 3600 * kSecond;
// 2026-03-02T00:00:00Z as a file time.
constexpr LONGLONG kMarch2 = 134168832000000000LL;
// 2026-10-25T00:00:00Z, the day clocks go back in central Europe (03:00 CEST -> 02:00 CET).
constexpr LONGLONG kOctober25 = kMarch2 + 237 * 24 * kHour;

// The helpers use EXPECT, which reports a failure but lets the test run on. A caller that indexes
// their result should therefore assert its size first or use at(), which throws on an empty
// vector.
class KvCsvReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Copied into a string, because the pointer from getenv need not survive a later setenv.
        m_savedTz = tz ? tz : "";
        // An unset TZ and an empty one mean different things to the C library (the system's own
        // zone, and UTC), so the difference is kept apart from the text.
        m_hadTz = tz != nullptr;
    }
    // The zone belongs to the whole process. Without this, a test that chose Berlin would change
    // the local times read by the tests that run after it.
    void TearDown() override {
        if (m_hadTz)
            ::setenv("TZ", m_savedTz.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // setenv changes only the environment; tzset makes the C library take the new zone over. Call
    // it before a reader starts threads, since setenv must not run beside code that reads the
    // environment.
    static void SetZone(const char* tz) {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // Forces localTime off in its own copy of the options, so a time without an offset counts as
    // UTC and the result does not hang on the machine's zone. Messages and notes from here carry
    // the name t.csv.
    static std::vector<KvTagSamples> Read(const std::string& text, KvCsvReader::Options o = {}) {
        o.localTime = false;
        KvCsvReader reader(o);
        std::vector<KvTagSamples> tags;
        EXPECT_TRUE(reader.ReadText(text, "t.csv", tags)) << reader.LastError().ToString();
        for (const KvTagSamples& tag : tags) // the range is that of the valid records
            EXPECT_EQ(Range(tag.records), std::make_pair(tag.minValue, tag.maxValue)) << text;
        return tags;
    }
    // Starts from an inverted range, so a tag without one valid sample gives (DBL_MAX, -DBL_MAX);
    // Read demands the same pair from the reader. The value is looked at only when the sample is
    // valid, because a sample without a number holds no double.
    static std::pair<double, double> Range(const KvSampleRecords& records) {
        std::pair<double, double> range(DBL_MAX, -DBL_MAX);
        for (const tagSampleStruct& r : records)
            if (r.isValid) {
                range.first = std::min(range.first, r.value.dblVal);
                range.second = std::max(range.second, r.value.dblVal);
            }
        return range;
    }
    // Leaves localTime as the caller gave it, unlike Read. The text is named bad.csv, which is how
    // each expected message begins.
    static std::string ErrorOf(const std::string& text, KvCsvReader::Options o = {}) {
        KvCsvReader reader(o);
        std::vector<KvTagSamples> tags;
        EXPECT_FALSE(reader.ReadText(text, "bad.csv", tags));
        // A failed read must hand over nothing, not even the tags it had already found in the
        // header.
        EXPECT_TRUE(tags.empty());
        return reader.LastError().ToString();
    }
    // The value is a tagged union, so the tag is checked before the double is read. Do not use it
    // on a sample without a number, whose tag is VT_EMPTY.
    static double Value(const tagSampleStruct& r) {
        EXPECT_EQ(VT_R8, r.value.vt);
        return r.value.dblVal;
    }

    // Holds the old zone only while m_hadTz is true; an unset TZ leaves it empty as well.
    std::string m_savedTz;
    bool m_hadTz = false;
};

TEST_F(KvCsvReaderTest, ReadsTheExampleProcessFile) {
    // This reader keeps its default options, which take bare times as local ones. With the zone at
    // UTC, a bare midnight in the file is kMarch2.
    SetZone("UTC");
    KvCsvReader reader;
    std::vector<KvTagSamples> tags;
    ASSERT_TRUE(reader.ReadFile(PLOTVIA_SOURCE_DIR "/examples/data/process.csv", tags))
        << reader.LastError().ToString();
    ASSERT_EQ(5u, tags.size());
    EXPECT_EQ("TI101", tags[0].name);
    EXPECT_EQ("ZV401", tags[4].name);
    // One row a second for a whole day, 24 * 3600 = 86400, so a record's index is its second of
    // the day. The indices below rely on that.
    for (const auto& tag : tags)
        ASSERT_EQ(86400u, tag.records.size()) << tag.name;
    const tagSampleStruct& first = tags[2].records[0]; // PI201 at 00:00:00
    EXPECT_EQ(kMarch2, first.time);
    EXPECT_TRUE(first.isValid);
    EXPECT_DOUBLE_EQ(12.0, Value(first));
    EXPECT_EQ(KV_QUALITY_GOOD, first.quality);
    EXPECT_EQ(kMarch2 + 86399 * kSecond, tags[0].records.back().time);
    // TI101 has no values from 05:20:00 for four minutes.
    const tagSampleStruct& gap = tags[0].records[5 * 3600 + 1200];
    // Index 5 * 3600 + 1200 = 19200 is 05:20:00, and 240 further on is 05:24:00, where values are
    // back. The gap still has its records; they are only without a value.
    EXPECT_FALSE(gap.isValid);
    EXPECT_EQ(VT_EMPTY, gap.value.vt);
    EXPECT_EQ(KV_QUALITY_BAD, gap.quality);
    EXPECT_TRUE(tags[0].records[5 * 3600 + 1200 + 240].isValid);
    EXPECT_EQ(Range(tags[0].records), std::make_pair(tags[0].minValue, tags[0].maxValue));
}

// Each text is the only time cell of a small file read through Read, so a text without an offset
// counts as UTC. Most cases reach the same few instants by different spellings.
TEST_F(KvCsvReaderTest, TimeForms) {
    struct Case {
        // Empty lets the reader recognise the form by itself: ISO dates and times, or a serial day
        // number. A given format is lenient about width: "%d.%m.%Y %H:%M:%S" also takes one-digit
        // days and months, and its one space matches two.
        const char* format;
        // An offset in the text is removed to reach UTC: 23:30 at -0030 on 1 March becomes 00:00
        // on 2 March. A fraction of a serial day is a time of day, so 46083.25 is 06:00.
        const char* text;
        // Counted from the start of 1601, so a second before that is negative. Digits finer than a
        // tick are dropped and not rounded: .12345678 of a second gives 1234567 ticks, not
        // 1234568.
        LONGLONG expected;
    } cases[] = {
        {"", "2026-03-02T00:00:00", kMarch2},
        {"", "2026-03-02 00:00:01", kMarch2 + kSecond},
        {"", "2026-03-02", kMarch2},
        {"", "2026-03-02T00:01", kMarch2 + 60 * kSecond},
        {"", "2026-03-02T00:00:00.5", kMarch2 + kSecond / 2},
        {"", "2026-03-02T00:00:00.12345678", kMarch2 + 1234567},
        {"", "2026-03-02T01:00:00+01:00", kMarch2},
        {"", "2026-03-01T23:30:00-0030", kMarch2},
        {"", "2026-03-02T00:00:00Z", kMarch2},
        {"", "46083", kMarch2}, // serial day of 2 March 2026
        {"", "46083.25", kMarch2 + 6 * kHour},
        {"", "46083.000011574", kMarch2 + kSecond}, // rounded to the millisecond
        {"", "1600-12-31T23:59:59Z", -kSecond},
        {"%d.%m.%Y %H:%M:%S", "02.03.2026 13:45:00", kMarch2 + 13 * kHour + 45 * 60 * kSecond},
        {"%d.%m.%Y %H:%M:%S", "2.3.2026  13:45:00", kMarch2 + 13 * kHour + 45 * 60 * kSecond},
        {"%m/%d/%y %I:%M %p", "03/02/26 01:30 PM", kMarch2 + 13 * kHour + 30 * 60 * kSecond},
        {"%m/%d/%y %I:%M %p", "03/02/26 12:00 am", kMarch2},
        {"%d %b %Y %T.%f", "2 Mar 2026 00:00:01.25", kMarch2 + kSecond + kSecond / 4},
        {"%B %e, %Y", "March  2, 2026", kMarch2},
        {"%FT%R%z", "2026-03-02T01:00+0100", kMarch2},
        {"%Y%m%d %% %H", "20260302 % 06", kMarch2 + 6 * kHour},
    };
    for (const Case& c : cases) {
        KvCsvReader::Options o;
        o.timeFormat = c.format;
        // Separated by a semicolon because one of the texts, "March  2, 2026", holds a comma and
        // would otherwise fall into two cells.
        const auto tags = Read(std::string("t;a\n") + c.text + ";1\n", o);
        ASSERT_EQ(1u, tags.size());
        ASSERT_EQ(1u, tags[0].records.size()) << c.text;
        EXPECT_EQ(c.expected, tags[0].records[0].time) << c.format << " " << c.text;
    }
}

TEST_F(KvCsvReaderTest, LocalTimesFollowTheZoneAcrossDaylightSaving) {
    SetZone("Europe/Berlin"); // summer time from 2026-03-29 02:00 (UTC+1) to 03:00 (UTC+2)
    // Uses a reader with default options rather than Read, which would switch local time off.
    auto times = [](const std::string& text) {
        KvCsvReader reader;
        std::vector<KvTagSamples> tags;
        EXPECT_TRUE(reader.ReadText(text, "dst.csv", tags)) << reader.LastError().ToString();
        std::vector<LONGLONG> out;
        // at(0) throws when the read gave no tag, which fails the test instead of reading past an
        // empty vector.
        for (const tagSampleStruct& r : tags.at(0).records)
            out.push_back(r.time);
        return out;
    };
    const auto spring = times("t,a\n2026-03-02T01:00:00,1\n2026-03-29T01:59:59,2\n"
                              "2026-03-29T03:00:00,3\n2026-03-29T03:00:00Z,4\n");
    // Berlin is still at UTC+1 on 2 March, so 01:00 there is midnight UTC.
    EXPECT_EQ(kMarch2, spring[0]);
    EXPECT_EQ(kSecond, spring[2] - spring[1]); // the skipped hour does not count
    // A Z in the text outranks the zone: 03:00 UTC stands two hours after 03:00 summer time, which
    // is 01:00 UTC.
    EXPECT_EQ(2 * kHour, spring[3] - spring[2]);
    // On 25 October the hour from 02:00 comes twice: first in summer time, then in winter time.
    const auto autumn = times("t,a\n2026-10-25T01:30:00,1\n2026-10-25T02:00:00,2\n"
                              "2026-10-25T02:59:59,3\n2026-10-25T02:00:00,4\n"
                              "2026-10-25T02:30:00,5\n2026-10-25T03:00:00,6\n");
    // Only the order of the rows tells the two passes of the hour apart. The second 02:00:00 comes
    // after 02:59:59, so it must belong to winter time; read by itself it would get the same
    // instant as the first.
    const std::vector<LONGLONG> expected = {
        kOctober25 - 30 * 60 * kSecond, // 01:30 CEST is 23:30 UTC the day before
        kOctober25,
        kOctober25 + kHour - kSecond,
        kOctober25 + kHour, // 02:00 CET
        kOctober25 + kHour + 30 * 60 * kSecond,
        kOctober25 + 2 * kHour,
    };
    EXPECT_EQ(expected, autumn);
}

// Chunks of a large file are parsed by several threads: the result, the records and the first
// error must be those of one thread, wherever the chunks meet.
TEST_F(KvCsvReaderTest, ThreadsReadTheSameAsOne) {
    SetZone("Europe/Berlin");
    // 100 minutes at 10 ms from 02:20 CEST: the repeated hour fills most of the file, so chunks
    // begin on wall-clock times that occur twice.
    const int rows = 600000;
    // Kept as separate rows so that each variant below can replace or insert some and join them
    // anew.
    std::vector<std::string> lines;
    lines.reserve(rows);
    char line[64];
    for (int i = 0; i < rows; ++i) {
        // 140 minutes of 6000 centiseconds each are 840000, which is 02:20; the 600000 rows then
        // run for 6000 seconds.
        const int cs = i + 140 * 6000; // centiseconds after 00:00 CEST
        // From 03:00 summer time on, the clock shows an hour less. Row 240000 has cs = 1080000 and
        // is written 02:00:00.00 again, and the last row reads 02:59:59.99 in winter time.
        const int wall = cs < 180 * 6000 ? cs : cs - 60 * 6000;
        // The fixed field widths give each row 33 bytes, so a given share of the text lies at
        // nearly the same share of the rows. The search around a quarter of the file further down
        // depends on this.
        std::snprintf(line, sizeof line, "2026-10-25T%02d:%02d:%02d.%02d,%03d.%d,%s\n",
                      wall / 360000, wall / 6000 % 60, wall / 100 % 60, wall % 100, i % 1000, i % 7,
                      i % 3 ? "-01" : "192"); // every row as long as the others
        lines.emplace_back(line);
    }
    // Set by compare only when the read without strict succeeds; after a text that fails it still
    // holds the notes of an earlier one.
    std::string lastNotes; // of the last read compared
    auto join = [&](const std::vector<std::string>& body) {
        std::string text = "time,A,A.quality\n";
        // The room is worked out from the first row, so body must not be empty. The 64 spare bytes
        // take the header.
        text.reserve(body.size() * body[0].size() + 64);
        for (const std::string& l : body)
            text += l;
        return text;
    };
    // The error of a strict read, and that the read that is not strict reads the same records
    // and notes either way.
    auto compare = [&](const std::string& text, const char* what) {
        SCOPED_TRACE(what);
        std::vector<KvTagSamples> one, many;
        KvCsvReader::Options o;
        o.strict = true;
        std::string error;
        // The error stays empty when the strict read succeeds, and that is what a caller expects
        // of a text with nothing wrong in it.
        if (KvCsvReader strict(o); !strict.ReadText(text, "big.csv", one))
            error = strict.LastError().ToString();
        o.strict = false;
        o.threads = 1;
        KvCsvReader single(o);
        o.threads = 4;
        KvCsvReader parallel(o);
        // From here the two readers differ in the number of threads alone, so any difference in
        // result, message or notes comes from how the text was divided and put together again.
        const bool ok = single.ReadText(text, "big.csv", one);
        EXPECT_EQ(ok, parallel.ReadText(text, "big.csv", many));
        EXPECT_EQ(single.LastError().ToString(), parallel.LastError().ToString());
        const auto notesOf = [](const KvCsvReader& reader) {
            std::string text;
            for (const auto& note : reader.Notes())
                text += note.ToString() + "\n";
            return text;
        };
        const std::string notes = notesOf(single);
        EXPECT_EQ(notes, notesOf(parallel));
        // A text that is refused even without strict ends here: it has no records to compare, and
        // its message is returned in place of the strict one.
        if (!ok)
            return single.LastError().ToString();
        EXPECT_EQ(one[0].records.size(), many[0].records.size());
        // Comparing bytes covers padding and reserved fields too, so the reader must fill each
        // record completely and in the same way on every path. One byte left unset would fail
        // here.
        EXPECT_EQ(0, std::memcmp(one[0].records.data(), many[0].records.data(),
                                 one[0].records.size() * sizeof(tagSampleStruct)));
        EXPECT_EQ(one[0].minValue, many[0].minValue);
        EXPECT_EQ(one[0].maxValue, many[0].maxValue);
        // Holds for the texts with a time going back as well, since without strict the reader puts
        // their rows in order.
        EXPECT_TRUE(std::is_sorted(one[0].records.begin(), one[0].records.end(),
                                   [](const auto& a, const auto& b) { return a.time < b.time; }));
        lastNotes = notes;
        return error;
    };
    {
        const std::string text = join(lines);
        // About 19.8 million bytes (600000 rows of 33) against a bound of 12 * 1048576 = 12582912.
        ASSERT_GT(text.size(), 12u << 20) << "large enough for several chunks";
        EXPECT_EQ("", compare(text, "as written"));
        // The progress is told on the calling thread, in order, ending with 1.
        std::vector<double> told;
        const auto caller = std::this_thread::get_id();
        KvCsvReader::Options o;
        // told has no lock. That is right only while the callback runs on the thread that called
        // ReadText, which the first check demands.
        o.progress = [&](double fraction) {
            EXPECT_EQ(caller, std::this_thread::get_id());
            told.push_back(fraction);
        };
        std::vector<KvTagSamples> tags;
        KvCsvReader reader(o);
        ASSERT_TRUE(reader.ReadText(text, "big.csv", tags));
        ASSERT_FALSE(told.empty());
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        EXPECT_EQ(1.0, told.back());
        const auto& r = tags[0].records;
        ASSERT_EQ(static_cast<std::size_t>(rows), r.size());
        // The step must stay a hundredth of a second across row 240000 too, where the written
        // clock drops from 02:59:59.99 to 02:00:00.00. A chunk that took the wrong pass of the
        // hour would show here as a jump of an hour.
        for (std::size_t i = 1; i < r.size(); ++i)
            ASSERT_EQ(r[i - 1].time + kSecond / 100, r[i].time) << "row " << i;
        // Row 3 is written as 003.3 with quality 192, as 3 is divisible by 3. The column also
        // holds -01, so qualities are read in the convention where -1 is the good one and 192 is
        // bad.
        EXPECT_DOUBLE_EQ(3.3, Value(r[3])); // bad quality: the value is kept, the sample is bad
        EXPECT_EQ(192, r[3].quality);
        EXPECT_FALSE(r[3].isValid);
    }
    // Row i with its time and value quoted and a line end inside the value (no number then).
    auto quoted = [&](int i) {
        const std::string& l = lines[static_cast<std::size_t>(i)];
        const std::size_t c1 = l.find(','), c2 = l.find(',', c1 + 1);
        // The record then takes two lines, which raises the line number of each row after it by
        // one.
        return "\"" + l.substr(0, c1) + "\",\"" + l.substr(c1 + 1, c2 - c1 - 1) + "\n\"" +
               l.substr(c2);
    };
    // A step back to some time in the 02:00 hour could be taken for that hour's second pass; a
    // step back to 01:00 cannot.
    const std::string back = "2026-10-25T01:00:00.00,1,\n"; // CEST only: earlier than all
    // Keeps the row's time and quality, so the value is the one thing wrong with it.
    auto withValue = [&](int i, const char* value) {
        const std::string& l = lines[static_cast<std::size_t>(i)];
        const std::size_t c1 = l.find(','), c2 = l.find(',', c1 + 1);
        return l.substr(0, c1 + 1) + value + l.substr(c2);
    };
    struct Change {
        const char* what;
        std::vector<std::pair<int, std::string>> rows; // replaced rows
        // Zero inserts none.
        int blankEvery;                                // a blank line before every n-th row
        // What compare must return; empty means that the strict read succeeds too.
        std::string error;
    };
    const int quotedRows = (rows - 10 - 500 + 28999) / 29000; // each one line longer
    // The order matters. The quoted rows are added to the entry at index 1, and the check of
    // lastNotes after the loop needs the last entry to be one that reads successfully without
    // strict.
    std::vector<Change> changes = {
        {"blank lines", {}, 37001, ""},
        {"quoted line ends and a bad number after them",
         {{rows - 10, "2026-10-25T03:00:00.00,1.2.3,\n"}},
         0,
         "big.csv:" + std::to_string(rows - 10 + 2 + quotedRows) +
             ":2: \"1.2.3\" is not a number with a decimal point (\",\" only groups thousands)"},
        {"a time going back at the middle",
         {{rows / 2, back}},
         0,
         "big.csv:" + std::to_string(rows / 2 + 2) +
             ":1: time \"2026-10-25T01:00:00.00\" is earlier than the time on line " +
             std::to_string(rows / 2 + 1)},
        {"an unterminated quote",
         {{rows / 3, "2026-10-25T03:00:00.00,\"1,\n"}},
         0,
         "big.csv:" + std::to_string(rows / 3 + 2) + ":2: unterminated quoted field"},
        {"cells that are no number",
         {{rows / 4 + 1, withValue(rows / 4 + 1, "12e")}, {rows - 3, withValue(rows - 3, "x")}},
         0,
         "big.csv:" + std::to_string(rows / 4 + 3) + ":2: \"12e\" is not a number"},
    };
    // Stops short of row rows - 10, which holds the bad number, so every quoted row comes before
    // it and counts in its line number.
    for (int i = 500; i < rows - 10; i += 29000)
        changes[1].rows.emplace_back(i, quoted(i));
    for (const Change& c : changes) {
        std::vector<std::string> body = lines;
        for (const auto& [row, text] : c.rows)
            body[static_cast<std::size_t>(row)] = text;
        // Goes from the end to the start, so that an insertion does not move the rows still to be
        // visited. With 37001 this puts in 16 blank lines, the last before row 592016, and they
        // end in CR LF among rows that end in LF.
        if (c.blankEvery > 0)
            for (std::size_t i = body.size() - 1; i > 0; --i)
                if (i % static_cast<std::size_t>(c.blankEvery) == 0)
                    body.insert(body.begin() + static_cast<std::ptrdiff_t>(i), "\r\n");
        EXPECT_EQ(c.error, compare(join(body), c.what));
    }
    EXPECT_EQ("big.csv:" + std::to_string(rows / 4 + 3) +
                  ":2: A: 2 cells are not numbers (\"12e\" first); drawn as no value\n",
              lastNotes);
    // A time going back at every row around a quarter of the file, one at a time: one of them
    // is where two chunks meet.
    for (int i = rows / 4 - 2; i < rows / 4 + 3; ++i) {
        // Starts again from the untouched rows each time, so exactly one row is out of order:
        // 149998 first, 150002 last.
        std::vector<std::string> body = lines;
        body[static_cast<std::size_t>(i)] = back;
        // Row i stands on line i + 2. A chunk that begins with this row has to be checked against
        // the last time of the chunk before it, or the step would go unseen.
        EXPECT_EQ("big.csv:" + std::to_string(i + 2) +
                      ":1: time \"2026-10-25T01:00:00.00\" is earlier than the time on line " +
                      std::to_string(i + 1),
                  compare(join(body), "a time going back near a quarter"));
        // The rows after the moved one are later than all before them, so only one row counts as
        // out of order.
        EXPECT_EQ("big.csv:" + std::to_string(i + 2) +
                      ": 1 row is earlier than the row before it; drawn in time order\n",
                  lastNotes);
    }
}

TEST_F(KvCsvReaderTest, BadCellsQualityColumnsAndQuoting) {
    // One text joins several habits of real files: a byte order mark, CR LF line ends, a comma
    // inside a quoted name, an empty line and blanks around a number. All rows have the same time,
    // so the records must keep the order of the file.
    const auto tags = Read("\xEF\xBB\xBF"
                           "Time,\"Flow, main\",T1,T1.quality,Other.quality\r\n"
                           "46083,1.5,Comm Fail,,\r\n"
                           "\r\n"
                           "46083,,\"2\",192,\r\n"
                           "46083, +3e2 ,nan,-1,\r\n"
                           "46083,1,4,0,\r\n");
    ASSERT_EQ(3u, tags.size()); // "Other.quality" has no tag "Other": it is a tag itself
    EXPECT_EQ("Flow, main", tags[0].name);
    EXPECT_EQ("Other.quality", tags[2].name);
    const auto& flow = tags[0].records;
    const auto& t1 = tags[1].records;
    // Five lines follow the header, and the empty one gives no record.
    ASSERT_EQ(4u, flow.size());
    EXPECT_TRUE(flow[0].isValid);
    EXPECT_FALSE(flow[1].isValid);
    EXPECT_EQ(KV_QUALITY_BAD, flow[1].quality);
    // The blanks around +3e2 are not part of the number.
    EXPECT_DOUBLE_EQ(300.0, Value(flow[2]));
    EXPECT_FALSE(t1[0].isValid); // not a number
    EXPECT_EQ(VT_EMPTY, t1[0].value.vt);
    EXPECT_EQ(KV_QUALITY_BAD, t1[0].quality);
    // A number of bad quality keeps its value and its quality but is not valid.
    EXPECT_FALSE(t1[1].isValid);
    EXPECT_DOUBLE_EQ(2.0, Value(t1[1]));
    // The -1 in the next row settles how the column is read, and under that convention 192 is bad,
    // although OPC DA would call it good.
    EXPECT_EQ(192, t1[1].quality);
    EXPECT_FALSE(t1[2].isValid); // not finite
    // A quality given in the file is kept even where the value is unusable. In the first row,
    // where none was given, KV_QUALITY_BAD takes its place.
    EXPECT_EQ(-1, t1[2].quality);
    EXPECT_FALSE(t1[3].isValid);
    EXPECT_EQ(0, t1[3].quality);
    // Bad-quality values do not count in the tag's range.
    EXPECT_EQ(DBL_MAX, tags[1].minValue);
    EXPECT_EQ(1.0, tags[0].minValue);
    EXPECT_EQ(300.0, tags[0].maxValue);
}

// One separator before three digits can be read two ways: 1.000 is one or a thousand. Other cells
// may settle it: next to 12.5, which cannot be grouping, it is 1.0. With no such cell the
// delimiter decides, and in a semicolon file it is 1000.
TEST_F(KvCsvReaderTest, DelimitersAndDecimalSeparators) {
    using D = KvCsvReader::Decimal;
    struct Case {
        const char* text;
        // Point and Comma settle the question beforehand, so a lone 1.000 in a semicolon file is
        // 1.0 under Point and 1000 under Automatic.
        D decimal;
        double expected; // the value of the last row's first tag
        // Null when the text must be read; otherwise the whole message, and the expected value is
        // not looked at.
        const char* error;
    } cases[] = {
        {"t,A\n46083,1.25\n", D::Automatic, 1.25, nullptr},
        {"t,A\n46083,\"1,000.5\"\n", D::Automatic, 1000.5, nullptr},
        {"Zeit;A\n46083,5;1,25\n", D::Automatic, 1.25, nullptr},
        {"Zeit;A\n46083,5;1.000,5\n", D::Automatic, 1000.5, nullptr},
        {"Zeit;A\n46083;1.000\n46084;2,5\n", D::Automatic, 2.5, nullptr},
        {"Zeit;A\n46083;1.000\n", D::Automatic, 1000, nullptr},         // ',' unless the data say
        {"t;A\n46083;12.5\n46084;1.000\n", D::Automatic, 1.0, nullptr}, // they say '.'
        {"t\tA\tB\n46083\t1,5\t2\n", D::Automatic, 1.5, nullptr},
        {"t\tA\n46083\t1,000\n", D::Automatic, 1000, nullptr}, // '.' unless the data say
        {"t\tA\n46083\t-1.234.567,8\n", D::Automatic, -1234567.8, nullptr},
        {"t\tA\n46083\t1.234,5e3\n", D::Automatic, 1234500, nullptr},
        {"t;A\n46083;1.000\n", D::Point, 1.0, nullptr},
        {"Zeit;A\n46083;1 200,5\n", D::Automatic, 1200.5, nullptr},
        {"Zeit;A\n46083;-12\xC2\xA0"
         "345\xC2\xA0"
         "678\n",
         D::Automatic, -12345678, nullptr},
        {"Zeit;A\n46083;1\xE2\x80\xAF"
         "000,25\n",
         D::Automatic, 1000.25, nullptr},
        {"t\tA\n46083\t1 200,5\n", D::Automatic, 1200.5, nullptr}, // a space shows nothing
        {"t,A\n46083,1'234'567.5\n", D::Automatic, 1234567.5, nullptr},
        {"t\tA\n46083\t1,5\n", D::Comma, 1.5, nullptr},
        {"Zeit;A\n46083;1,0\n46084;1.5\n", D::Automatic, 0,
         "bad.csv:3:2: \"1.5\" is not a number with a decimal comma (\".\" only groups "
         "thousands)"},
        {"t;A\n46083;1.0\n46084;1,5\n", D::Automatic, 0,
         "bad.csv:3:2: \"1,5\" is not a number with a decimal point (\",\" only groups "
         "thousands)"},
        {"t;A\n46083;1,0\n46084;1.00.0\n", D::Automatic, 0,
         "bad.csv:3:2: \"1.00.0\" is not a number with a decimal comma (\".\" only groups "
         "thousands)"},
    };
    for (const Case& c : cases) {
        KvCsvReader::Options o;
        o.decimal = c.decimal;
        // A cell at odds with a separator already settled is refused even without strict: once 1,0
        // has shown a decimal comma, 1.5 is an error and not 15.
        if (c.error) {
            EXPECT_EQ(c.error, ErrorOf(c.text, o));
            continue;
        }
        const auto tags = Read(c.text, o);
        ASSERT_FALSE(tags.empty()) << c.text;
        EXPECT_DOUBLE_EQ(c.expected, Value(tags[0].records.back())) << c.text;
    }
    // The separator holds for serial times as well: 46083,5 is half a day past midnight, which is
    // noon.
    EXPECT_EQ(12 * 3600 * kSecond, Read("Zeit;A\n46083,5;1\n")[0].records[0].time - kMarch2);
}

// Cells without a number the reader can be sure of: texts of no value are bad samples in
// silence; other texts, and numbers grouped otherwise than their column, are samples without a
// value that one note per tag counts, or with strict an error at the first of them.
TEST_F(KvCsvReaderTest, CellsThatAreNoNumbers) {
    // Marks a row that must have no value. NaN is unequal even to itself, so the loop below asks
    // isnan instead of comparing.
    const double none = std::nan("");
    struct Case {
        const char* text;
        std::vector<double> values; // of tag A; none: no value
        // One for each tag that has such cells, in the order of the tags, placed at the tag's
        // first bad cell. Ten cells such as "Bad Input" or "n/a" leave it empty.
        std::vector<std::string> notes;
        const char* strictError; // null: as without strict
    } cases[] = {
        {"t,A\n46083,Bad Input\n46084,I/O Timeout\n46085,comm fail\n46086,No Data\n"
         "46087,SHUTDOWN\n46088,Calc Failed\n46089,NaN\n46090,n/a\n46091,-\n46092,\n",
         std::vector<double>(10, none),
         {},
         nullptr},
        {"t,A,B\n46083,12e,1\n46084,--5,2\n46085,0x1F,x\n46086,7,3\n",
         {none, none, none, 7},
         {"t.csv:2:2: A: 3 cells are not numbers (\"12e\" first); drawn as no value",
          "t.csv:4:3: B: 1 cell is not a number (\"x\"); drawn as no value"},
         "bad.csv:2:2: \"12e\" is not a number"},
        {"t,A\n46083,1 000\n46084,2\n", // a space groups only with a decimal comma
         {none, 2},
         {"t.csv:2:2: A: 1 cell is not a number (\"1 000\"); drawn as no value"},
         "bad.csv:2:2: \"1 000\" is not a number"},
        {"Zeit;A\n46083;1 000,5\n46084;2.000,5\n46085;3 000\n", // the column groups with ' '
         {1000.5, none, 3000},
         {"t.csv:3:2: A: 1 cell is not a number (\"2.000,5\"); drawn as no value"},
         "bad.csv:3:2: \"2.000,5\" is not a number"},
        {"tag;time;value\nA;46083;1 000,5\nA;46084;zero\nA;46085;7\n",
         {1000.5, none, 7},
         {"t.csv:3:3: A: 1 cell is not a number (\"zero\"); drawn as no value"},
         "bad.csv:3:3: \"zero\" is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KvCsvReader::Options o;
        // Spelt out instead of calling Read, because the notes are asked of the reader afterwards.
        o.localTime = false;
        KvCsvReader reader(o);
        std::vector<KvTagSamples> tags;
        ASSERT_TRUE(reader.ReadText(c.text, "t.csv", tags)) << reader.LastError().ToString();
        const KvSampleRecords& r = tags.at(0).records;
        ASSERT_EQ(c.values.size(), r.size());
        for (std::size_t i = 0; i < r.size(); ++i) {
            // A cell without a number still makes a record, so the rows of different tags keep the
            // same times.
            EXPECT_EQ(!std::isnan(c.values[i]), r[i].isValid != 0) << i;
            if (r[i].isValid) {
                EXPECT_DOUBLE_EQ(c.values[i], Value(r[i]));
            } else {
                EXPECT_EQ(KV_QUALITY_BAD, r[i].quality);
            }
        }
        std::vector<std::string> notes;
        for (const auto& note : reader.Notes())
            notes.push_back(note.ToString());
        EXPECT_EQ(c.notes, notes);
        o.strict = true;
        // Strict turns only the noted cells into errors. Texts known to mean no value must still
        // read, and the call of Read in the other branch checks that.
        if (c.strictError) {
            EXPECT_EQ(c.strictError, ErrorOf(c.text, o));
        } else {
            Read(c.text, o);
        }
    }
}

// The fast path takes plain cells only; blanks around every cell send each row down the
// general path, which must read the same records.
TEST_F(KvCsvReaderTest, TheFastPathReadsWhatTheGeneralPathReads) {
    // Each cell is paired with each cell as the values of A and B, so 16 cells make 256 rows,
    // repeated for 12 kinds of file: with and without quality, three delimiters and two decimal
    // signs.
    const std::vector<std::string> pointCells = {
        "1",       "-2.5",  "+3.25",     "1e3",   ".5", "7.",
        "",        "nan",   "bad",       "0.1",   "-0", "12345678901234567890",
        "1,000.5", "1,000", "99.999999", "-999kg"}; // text that starts like a number: no value, and
                                                    // not in the range
    const std::vector<std::string> qualities = {"", "-1", "0", "192", "+7", "1234567890"};
    // With no quality column a row ends in a value, and with one it ends in a quality, so both
    // kinds of cell are also met at a line end.
    for (const bool quality : {false, true})
        for (const char delimiter : {',', ';', '\t'})
            for (const char decimal : {'.', ','}) {
                // The same cells in this decimal style; commas in comma-separated files are quoted.
                std::vector<std::string> cells;
                // A copy, since the cell is rewritten while the list is still needed for the next
                // style.
                for (std::string cell : pointCells) {
                    // Both signs are swapped in one pass, so 1,000.5 becomes 1.000,5. Replacing
                    // first one sign and then the other would turn all of them into the same sign.
                    if (decimal == ',')
                        for (char& c : cell)
                            c = c == '.' ? ',' : c == ',' ? '.' : c;
                    // An unquoted comma would split the cell in two and give the row too many
                    // fields.
                    if (delimiter == ',' && cell.find(',') != std::string::npos)
                        cell = "\"" + cell + "\"";
                    cells.push_back(cell);
                }
                auto pad =
                    [](const std::string& cell) { // quoted cells take the general path anyway
                        // An empty cell becomes two blanks and must still count as empty. The test
                        // for empty comes first so that cell[0] is read only when there is a
                        // character.
                        return cell.empty() || cell[0] != '"' ? " " + cell + " " : cell;
                    };
                const std::string d(1, delimiter);
                std::string plain =
                    "time" + d + "A" + d + "B" + (quality ? d + "B.quality" : "") + "\n";
                std::string padded = plain;
                int row = 0;
                for (const std::string& a : cells)
                    for (const std::string& b : cells) {
                        // The row's second in one of the forms a time cell takes.
                        char time[40];
                        // There are only 256 rows, so the times run from 00:00:00 to 00:04:15, one
                        // second apart.
                        const int h = row / 3600, m = row / 60 % 60, sec = row % 60;
                        const char* forms[] = {
                            "2026-03-02T%02d:%02d:%02dZ", "2026-03-02 %02d:%02d:%02d",
                            "2026-03-02T%02d:%02d:%02d.000", "2026-03-02T%02d:%02d:%02d+00:00"};
                        // Every fifth row gives its time as a serial day with six decimals, steps
                        // of 0.0864 s. The last digit is rounded up so that the time does not fall
                        // short of its second: row 4 becomes 46083.000047, about 4.06 s, where
                        // 000046 would be 3.97 s. In comma-separated files it takes a point in
                        // either style, as the cell is not quoted.
                        if (row % 5 == 4)
                            std::snprintf(time, sizeof time, "46083%c%06d",
                                          delimiter == ',' ? '.' : decimal,
                                          row * 1000000 / 86400 + (row * 1000000 % 86400 ? 1 : 0));
                        else
                            std::snprintf(time, sizeof time, forms[row % 5], h, m, sec);
                        // row moves on here, after the time cell has used it. The 6 is the number
                        // of qualities and has to change with that list.
                        const std::string& q = qualities[static_cast<std::size_t>(row++) % 6];
                        plain += time + d + a + d + b + (quality ? d + q : "") + "\n";
                        padded += pad(time) + d + pad(a) + d + pad(b) +
                                  (quality ? d + pad(q) : "") + "\n";
                    }
                KvCsvReader::Options o;
                // The sign is given and not left to be found, because the cells include 1,000,
                // which alone could mean either.
                o.decimal =
                    decimal == ',' ? KvCsvReader::Decimal::Comma : KvCsvReader::Decimal::Point;
                o.localTime = false;
                KvCsvReader fast(o), general(o);
                std::vector<KvTagSamples> x, y;
                ASSERT_TRUE(fast.ReadText(plain, "f.csv", x)) << fast.LastError().ToString();
                ASSERT_TRUE(general.ReadText(padded, "f.csv", y)) << general.LastError().ToString();
                // Two tags in each kind of file: a quality column belongs to B and does not become
                // a third.
                for (std::size_t t = 0; t < 2; ++t) {
                    SCOPED_TRACE(std::string("delimiter ") + delimiter + ", decimal " + decimal);
                    ASSERT_EQ(cells.size() * cells.size(), x[t].records.size());
                    ASSERT_EQ(x[t].records.size(), y[t].records.size());
                    // Padding must not show in any byte of a record, the fields that the other
                    // checks do not name included.
                    EXPECT_EQ(0, std::memcmp(x[t].records.data(), y[t].records.data(),
                                             x[t].records.size() * sizeof(tagSampleStruct)));
                    EXPECT_EQ(x[t].minValue, y[t].minValue);
                    EXPECT_EQ(x[t].maxValue, y[t].maxValue);
                }
            }
}

TEST_F(KvCsvReaderTest, UnitsFromTheHeaderOrAUnitsLine) {
    // A unit may stand in brackets or parentheses at the end of the name, and only the last such
    // part is taken: "Flow (main) [m3/h]" keeps "(main)" in its name. An empty cell in the units
    // line leaves the header's unit alone.
    const auto tags = Read("time,TI101 [degC],PI201 (bar g),FI301,Flow (main) [m3/h],ZV401,"
                           "TI101.quality\n"
                           "Units,,,kg/h,,%,\n"
                           "46083,1,2,3,4,5,-1\n");
    ASSERT_EQ(5u, tags.size());
    const std::pair<const char*, const char*> expected[] = {{"TI101", "degC"},
                                                            {"PI201", "bar g"},
                                                            {"FI301", "kg/h"},
                                                            {"Flow (main)", "m3/h"},
                                                            {"ZV401", "%"}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(expected[i].first, tags[i].name);
        EXPECT_EQ(expected[i].second, tags[i].unit);
        // The units line must not count as a sample, so the only record comes from the row after
        // it.
        ASSERT_EQ(1u, tags[i].records.size());
        EXPECT_DOUBLE_EQ(static_cast<double>(i + 1), Value(tags[i].records[0]));
    }
    KvCsvReader::Options o;
    // Tags are asked for by the bare name, without the unit that stands in the header.
    o.tags = {"PI201"};
    EXPECT_EQ("bar", Read("t,PI201 (bar g)\nunit,bar\n46083,1\n", o).at(0).unit); // the line wins
}

TEST_F(KvCsvReaderTest, LongFilesNameATagInEveryRow) {
    // The header decides the layout: with tag, time and value columns, each row is one sample of
    // the tag it names, and the rows of different tags may be mixed.
    const std::string text = "Tag;Time;Value;Quality\n"
                             "PI201 [bar];46083;1,5;\n"
                             "TI101;46083;180;-1\n"
                             "PI201 [bar];46084;2,5;192\n"
                             "TI101;46084;;\n"
                             "TI101;46085;181;\n";
    const auto tags = Read(text);
    ASSERT_EQ(2u, tags.size());
    // Tags come out in the order in which they first appear.
    EXPECT_EQ("PI201", tags[0].name);
    EXPECT_EQ("bar", tags[0].unit);
    ASSERT_EQ(2u, tags[0].records.size());
    EXPECT_DOUBLE_EQ(1.5, Value(tags[0].records[0]));
    EXPECT_EQ(192, tags[0].records[1].quality);
    // The only -1 of the file is in a row of TI101, yet it settles the convention for the whole
    // file, so the 192 of this tag is bad.
    EXPECT_FALSE(tags[0].records[1].isValid);
    EXPECT_EQ(kMarch2 + 24 * kHour, tags[0].records[1].time);
    ASSERT_EQ(3u, tags[1].records.size());
    // The value cell of this row is empty: the sample stays as a gap at its time.
    EXPECT_FALSE(tags[1].records[1].isValid);
    EXPECT_EQ(181.0, tags[1].maxValue);
    KvCsvReader::Options o;
    o.tags = {"TI101"};
    // The columns may come in any order, and the rows of a tag that was not asked for are left
    // out.
    const auto selected = Read("time,value,tag\n46083,1,A\n46083,2,TI101\n", o);
    ASSERT_EQ(1u, selected.size());
    EXPECT_DOUBLE_EQ(2.0, Value(selected[0].records.at(0)));
}

// Left to itself, the reader decides by the whole set of qualities: a -1 means that only -1 is
// good, codes above 16 bits point to OPC UA, and 192 or 64 without a -1 to OPC DA. Four zeros fit
// several conventions and are read as minus-one, so all are bad.
TEST_F(KvCsvReaderTest, QualityConventions) {
    using C = KvQuality::Convention;
    using S = KvQuality::Severity;
    constexpr S G = S::Good, U = S::Uncertain, B = S::Bad;
    struct Case {
        const char* cells; // the quality cells of four rows, each with the value 1
        C asked;
        // Turns uncertain samples into bad ones, whether they came as a code or as a word.
        bool uncertainAsBad;
        C read;
        // In OPC DA the two top bits of the low byte count: 216 is 0xD8 and good like 192, while
        // 0x8018 ends in 0x18 and is bad. In OPC UA it is the two top bits of all 32: 1073741824
        // is 0x40000000, uncertain, and 2147483648 is 0x80000000, bad.
        std::vector<S> severities;
    } cases[] = {
        {"192 64 0 216", C::Automatic, false, C::OpcDa, {G, U, B, G}},
        {"0x00C0 0x0040 0x0018 0x8018", C::Automatic, false, C::OpcDa, {G, U, B, B}},
        {"0 1073741824 2147483648 0x80350000", C::Automatic, false, C::OpcUa, {G, U, B, B}},
        {"-1 0 192 3", C::Automatic, false, C::MinusOne, {G, B, B, B}},
        {"Good uncertain BAD good", C::Automatic, false, C::Words, {G, U, B, G}},
        {"Good 64 192 0", C::Automatic, false, C::OpcDa, {G, U, G, B}},
        {"0 0 0 0", C::Automatic, false, C::MinusOne, {B, B, B, B}},
        {"-1 192 0 64", C::OpcDa, false, C::OpcDa, {G, G, B, U}},
        {"192 -1 0 64", C::MinusOne, false, C::MinusOne, {B, G, B, B}},
        {"0 -1 0xC0000000 0x40000000", C::OpcUa, false, C::OpcUa, {G, B, B, U}},
        {"192 64 uncertain 0", C::Automatic, true, C::OpcDa, {G, B, B, B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        std::string text = "time,A,A.quality\n";
        std::istringstream cells(c.cells);
        std::vector<std::string> raw;
        for (std::string cell; cells >> cell;)
            raw.push_back(cell);
        // Row i has the value i + 1 and the day 46083 + i, so a row lost or swapped shows in the
        // values.
        for (std::size_t i = 0; i < raw.size(); ++i)
            text += std::to_string(46083 + i) + "," + std::to_string(i + 1) + "," + raw[i] + "\n";
        for (const bool longFile : {false, true}) {
            std::string input = text;
            // The columns are in reverse order and separated by semicolons; convention, note and
            // samples must come out the same as from the wide file.
            if (longFile) { // the same samples as a long file
                input = "Quality;Value;Time;Tag\n";
                for (std::size_t i = 0; i < raw.size(); ++i)
                    input += raw[i] + ";" + std::to_string(i + 1) + ";" +
                             std::to_string(46083 + i) + ";A\n";
            }
            KvCsvReader::Options o;
            o.localTime = false;
            o.quality = c.asked;
            o.uncertainAsBad = c.uncertainAsBad;
            KvCsvReader reader(o);
            std::vector<KvTagSamples> tags;
            ASSERT_TRUE(reader.ReadText(input, "q.csv", tags)) << reader.LastError().ToString();
            EXPECT_EQ(c.read, reader.QualityConvention());
            // A note names the convention that was decided on, unless it is minus-one.
            const bool noted = c.asked == C::Automatic && c.read != C::MinusOne;
            ASSERT_EQ(noted ? 1u : 0u, reader.Notes().size());
            if (noted) {
                EXPECT_EQ("q.csv: qualities read as " + KvQuality::Describe(c.read),
                          reader.Notes()[0].ToString());
            }
            const KvSampleRecords& r = tags.at(0).records;
            ASSERT_EQ(c.severities.size(), r.size());
            // Where all four samples are bad, both keep these values, which the reader must report
            // for such a tag too.
            double low = DBL_MAX, high = -DBL_MAX;
            for (std::size_t i = 0; i < r.size(); ++i) {
                EXPECT_EQ(c.severities[i], KvQuality::Of(r[i])) << i;
                EXPECT_EQ(0, r[i].reserved1);
                EXPECT_DOUBLE_EQ(i + 1.0, Value(r[i])); // every value is kept
                // Good samples all get one quality, whatever code they came with: 216 and the word
                // "Good" both end as KV_QUALITY_GOOD.
                if (c.severities[i] == G) {
                    EXPECT_EQ(KV_QUALITY_GOOD, r[i].quality);
                }
                if (r[i].isValid) {
                    low = std::min(low, Value(r[i]));
                    high = std::max(high, Value(r[i]));
                }
            }
            EXPECT_EQ(low, tags[0].minValue); // uncertain values count in the range
            EXPECT_EQ(high, tags[0].maxValue);
        }
    }
    // An uncertain sample keeps its raw quality, or 0x40 when it came as a word.
    KvCsvReader::Options da;
    da.quality = C::OpcDa;
    const auto tags = Read("t,A,A.quality\n46083,1,0x48\n46084,2,Uncertain\n", da);
    // 0x48 is 0x40, uncertain, with a further detail in its lower bits; that detail must not be
    // lost.
    EXPECT_EQ(0x48, tags[0].records[0].quality);
    EXPECT_EQ(KvQuality::kUncertainWord, tags[0].records[1].quality);
    EXPECT_TRUE(tags[0].records[0].isValid);
}

// UTF-16 text as a spreadsheet writes it: the mark, then each character in two bytes.
std::string Utf16(const std::u16string& text, bool bigEndian, bool mark = true) {
    // Neither mark holds a zero byte, so both can be written as C strings. Most characters below
    // do have a zero high byte and are appended byte by byte.
    std::string out = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    // Works on 16-bit units and not on characters, so a lone surrogate passes through unchanged;
    // one of the error cases needs that.
    for (const char16_t c : text) {
        const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

// Names and units come out as UTF-8 whatever the file was written in. Under Automatic, a byte that
// cannot be UTF-8 makes the reader take the text as Windows-1252 and say so in a note; an encoding
// that was asked for gives no note.
TEST_F(KvCsvReaderTest, EncodingsKeepTheCharactersOfNamesAndUnits) {
    using E = KvCsvEncoding::Encoding;
    const std::string note = "t.csv: not UTF-8: read as Windows-1252";
    struct Case {
        const char* what;
        // Some literals are cut after a hex escape, because a C or a digit that follows would be
        // taken as part of the escape.
        std::string text;
        E encoding;
        const char* name; // of the first tag
        // Where the wrong encoding is forced, this shows what becomes of the bytes: the two UTF-8
        // bytes of the degree sign turn into two characters of their own when read as
        // Windows-1252.
        const char* unit;
        double value; // its first value
        const char* note;
    } cases[] = {
        {"UTF-8 with a mark",
         "\xEF\xBB\xBFtime,TI101 [\xC2\xB0"
         "C]\n46083,1.5\n",
         E::Automatic, "TI101",
         "\xC2\xB0"
         "C",
         1.5, nullptr},
        {"UTF-8",
         "time;Durchfluss [m\xC2\xB3/h]\n46083;1\xC2\xA0"
         "200,5\n",
         E::Automatic, "Durchfluss", "m\xC2\xB3/h", 1200.5, nullptr},
        {"Windows-1252",
         "time;Temp\xE9rature [\xB0"
         "C]\n46083;1\xA0"
         "200,5\n",
         E::Automatic, "Temp\xC3\xA9rature",
         "\xC2\xB0"
         "C",
         1200.5, "t.csv: not UTF-8: read as Windows-1252"},
        {"UTF-16 LE", Utf16(u"time\tTI101 [\u00B0C]\r\n46083\t2,5\r\n", false), E::Automatic,
         "TI101",
         "\xC2\xB0"
         "C",
         2.5, nullptr},
        {"UTF-16 BE", Utf16(u"time;Niveau [m\u00B3]\n46083;3,5\n", true), E::Automatic, "Niveau",
         "m\xC2\xB3", 3.5, nullptr},
        {"UTF-16 without a mark", Utf16(u"time,A [\u20AC]\n46083,4\n", false, false), E::Utf16, "A",
         "\xE2\x82\xAC", 4, nullptr},
        {"UTF-8 read as Windows-1252",
         "time,A [\xC2\xB0"
         "C]\n46083,1\n",
         E::Windows1252, "A",
         "\xC3\x82\xC2\xB0"
         "C",
         1, nullptr},
        {"Windows-1252 read as UTF-8",
         "time,A [\xB0"
         "C]\n46083,1\n",
         E::Utf8, "A",
         "\xEF\xBF\xBD" // what is no UTF-8 shows as U+FFFD
         "C",
         1, nullptr},
        {"a long file's names", "tag,time,value,unit\nTemp\xE9rature,46083,1,\x80\n", E::Automatic,
         "Temp\xC3\xA9rature", "\xE2\x82\xAC", 1, "t.csv: not UTF-8: read as Windows-1252"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KvCsvReader::Options o;
        o.localTime = false;
        o.encoding = c.encoding;
        KvCsvReader reader(o);
        std::vector<KvTagSamples> tags;
        ASSERT_TRUE(reader.ReadText(c.text, "t.csv", tags)) << reader.LastError().ToString();
        EXPECT_EQ(c.name, tags.at(0).name);
        EXPECT_EQ(c.unit, tags[0].unit);
        EXPECT_DOUBLE_EQ(c.value, Value(tags[0].records.at(0)));
        ASSERT_EQ(c.note ? 1u : 0u, reader.Notes().size());
        if (c.note) {
            EXPECT_EQ(c.note, reader.Notes()[0].ToString());
        }
    }
    // A file on disk reads the same, and bytes that make no UTF-16 are an error.
    const std::string path = ::testing::TempDir() + "utf16-" + std::to_string(getpid()) + ".csv";
    // Binary mode writes the bytes as they are. The process number in the name keeps test programs
    // that run at the same time from writing the same file.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // Index 3 is the little-endian UTF-16 case, and the unit checked below is that case's. A case
    // added before it would move it.
    const std::string bytes = cases[3].text;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    KvCsvReader reader;
    std::vector<KvTagSamples> tags;
    EXPECT_TRUE(reader.ReadFile(path, tags)) << reader.LastError().ToString();
    EXPECT_EQ("\xC2\xB0"
              "C",
              tags.at(0).unit);
    std::remove(path.c_str());
    // Offsets count from zero and include the mark: 2 bytes for the mark and 4 * 2 for the
    // characters put the odd byte at 10.
    EXPECT_EQ("bad.csv: byte 10 is not UTF-16 (a lone surrogate or an odd last byte)",
              ErrorOf(Utf16(u"t,A\n", false) + "x"));
    // The lone surrogate comes after the mark and one character, 2 + 2 = 4.
    EXPECT_EQ("bad.csv: byte 4 is not UTF-16 (a lone surrogate or an odd last byte)",
              ErrorOf(Utf16(u"t\xD800,A\n", false)));
    // A cell quoted in a message is UTF-8 too.
    EXPECT_EQ("bad.csv:2:1: \"\xC2\xB0\" is not a time", ErrorOf("t,A\n\xB0,1\n"));
}

TEST_F(KvCsvReaderTest, LongFilesTakeUnitAndDescriptionColumns) {
    // Headings are matched without regard to case and in more than one spelling, here UNIT,
    // TagName and Timestamp.
    const auto tags = Read("Description;UNIT;Value;TagName;Timestamp;Quality\n"
                           "Reactor inlet;degC;180,5;TI101;46083;192\n"
                           "Pressure;bar;12;PI201 [psi];46083;192\n"
                           "Reactor inlet;K;181;TI101;46084;0\n");
    ASSERT_EQ(2u, tags.size());
    EXPECT_EQ("TI101", tags[0].name);
    EXPECT_EQ("degC", tags[0].unit); // the first unit given
    EXPECT_EQ("psi", tags[1].unit);  // the name's comes first
    ASSERT_EQ(2u, tags[0].records.size());
    EXPECT_DOUBLE_EQ(180.5, Value(tags[0].records[0]));
    EXPECT_TRUE(tags[0].records[0].isValid); // OPC DA: 192 good
    EXPECT_FALSE(tags[0].records[1].isValid);
    // The start that the three messages below share; each then adds what is wrong with its own
    // header.
    const std::string expected = "a long file has the columns tag, time and value, and may have "
                                 "quality, unit and description (in any order and case); ";
    EXPECT_EQ("bad.csv:1: " + expected + "\"Status\" is none of them",
              ErrorOf("Tag,Time,Value,Status\nTI101,46083,1,ok\n"));
    EXPECT_EQ("bad.csv:1: " + expected + "there is no time column",
              ErrorOf("Tag,Value\nTI101,1\n"));
    // Two spellings of one heading would leave it open which column gives the unit, so the header
    // is refused even without rows.
    EXPECT_EQ("bad.csv:1: " + expected + "\"Unit\" and \"Units\" are the same column",
              ErrorOf("Tag,Time,Value,Unit,Units\n"));
}

// A logger whose clock was set back repeats an hour: its rows are drawn in time order (equal
// times in file order), with one note; where the zone repeats the hour, the reading stays.
TEST_F(KvCsvReaderTest, RowsOutOfTimeOrderAreDrawnInOrder) {
    std::string wide = "time,A\n";
    std::string expected;
    // The first ten are minutes of the 02:00 hour and the last two of the 03:00 hour. The clock
    // goes back at index 4, from 02:55 to 02:00.
    const int minutes[] = {40, 45, 50, 55, 0, 5, 10, 45, 50, 55, 0, 5};
    for (int i = 0; i < 12; ++i)
        wide += "2026-03-0" + std::string(i < 10 ? "2T02" : "2T03") + ":" +
                (minutes[i] < 10 ? "0" : "") + std::to_string(minutes[i]) + ":00," +
                std::to_string(i) + "\n";
    // Berlin repeats an hour in autumn only. In March the step back must not pass for that hour,
    // so both zones have to give the same order.
    for (const char* zone : {"UTC", "Europe/Berlin"}) {
        SetZone(zone);
        KvCsvReader::Options o;
        KvCsvReader reader(o);
        std::vector<KvTagSamples> tags;
        ASSERT_TRUE(reader.ReadText(wide, "log.csv", tags)) << reader.LastError().ToString();
        std::vector<double> values;
        for (const auto& r : tags[0].records)
            values.push_back(Value(r));
        // 02:00..02:10 come first; the second 02:45..02:55 follow the first, each in file order.
        EXPECT_EQ(values, (std::vector<double>{4, 5, 6, 0, 1, 7, 2, 8, 3, 9, 10, 11})) << zone;
        ASSERT_EQ(1u, reader.Notes().size());
        EXPECT_EQ("log.csv:6: 5 rows are earlier than the row before them; drawn in time order",
                  reader.Notes()[0].ToString());
    }
    // Each tag is put in order by itself: A's values come out as 2, 1, 3, while B keeps its single
    // row.
    const auto tags = Read("tag,time,value\nA,46084,1\nB,46083,1\nA,46083,2\nA,46085,3\n");
    ASSERT_EQ(3u, tags[0].records.size());
    EXPECT_DOUBLE_EQ(2, Value(tags[0].records[0]));
    EXPECT_DOUBLE_EQ(3, Value(tags[0].records[2]));
    // The autumn hour that Berlin's clocks repeat is read as two hours, in order.
    SetZone("Europe/Berlin");
    KvCsvReader reader;
    std::vector<KvTagSamples> fold;
    ASSERT_TRUE(reader.ReadText("t,A\n2026-10-25T02:30:00,1\n2026-10-25T02:00:00,2\n"
                                "2026-10-25T02:30:00,3\n",
                                "fold.csv", fold));
    EXPECT_TRUE(reader.Notes().empty());
    // 02:30 is read in summer time and the 02:00 after it in winter time. What looks like half an
    // hour back is half an hour forward, so there is nothing to sort and nothing to note.
    EXPECT_EQ(fold[0].records[1].time - fold[0].records[0].time, 30 * 60 * kSecond);
}

TEST_F(KvCsvReaderTest, SelectedTagsInTheirOrder) {
    KvCsvReader::Options o;
    o.tags = {"C", "A"};
    const auto tags = Read("t,A,B,C\n46083,1,2,3\n", o);
    ASSERT_EQ(2u, tags.size());
    EXPECT_EQ("C", tags[0].name);
    // The values follow their names and not the position in the file: C is the third column and
    // comes first.
    EXPECT_DOUBLE_EQ(3.0, Value(tags[0].records[0]));
    EXPECT_DOUBLE_EQ(1.0, Value(tags[1].records[0]));
    EXPECT_EQ(0u, Read("t,A\n").at(0).records.size()); // a header alone is no error
}

TEST_F(KvCsvReaderTest, ReportsBadInputWithLineAndColumn) {
    // Each of these differs from the default options in one setting, so a case that uses it fails
    // for that setting or for its text.
    KvCsvReader::Options missing, twice, format, badFormat, dateless, strict, slip;
    strict.strict = true;
    // Differs from TI101 by case and one missing digit, near enough for the message to suggest
    // that name.
    slip.tags = {"ti10"};
    missing.tags = {"A", "Nope"};
    twice.tags = {"A", "A"};
    format.timeFormat = "%d.%m.%Y";
    // A format that cannot be used is a fault of the options and not of the text, so this message
    // and the next give no line.
    badFormat.timeFormat = "%d.%m.%Y %Q";
    dateless.timeFormat = "%H:%M";
    struct Case {
        const char* text;
        KvCsvReader::Options options;
        // After the name come the line and the number of the cell in it, not of the character: in
        // "t,A,,B" the empty name is 1:3. Empty lines count, and a row that is too short is
        // reported at the first cell it lacks. An empty string here means that the text must be
        // read.
        const char* expected;
    } cases[] = {
        {"", {}, "bad.csv:1: no header line"},
        {"\r\n\r\n\r\n", {}, "bad.csv:3: no header line"},
        {"t,A,,B\n", {}, "bad.csv:1:3: empty column name"},
        {"time\n46083\n", {}, "bad.csv:1: no tag columns after the time column"},
        {"t,A,A [x]\n", {}, "bad.csv:1:3: duplicate column \"A\""},
        {"t,A\n", missing, "bad.csv:1: unknown column \"Nope\"; the columns are A"},
        {"t,A\n", twice, "bad.csv:1: column \"A\" asked for twice"},
        {"t,TI101,PI201,TI101.quality\n", slip,
         "bad.csv:1: unknown column \"ti10\"; did you mean \"TI101\"? the columns are TI101, "
         "PI201"},
        {"tag,time,value\nTI101,46083,1\nPI201,46083,2\n", slip,
         "bad.csv: unknown tag \"ti10\"; did you mean \"TI101\"? the tags are TI101, PI201"},
        {"t,A,B.quality\n", {}, ""}, // B.quality is a tag when there is no B: no error
        {"t,A\n46083,1\n\n46083,1,2\n", {}, "bad.csv:4:3: row has 3 fields, the header has 2"},
        {"t,A,B\n46083,1\n", {}, "bad.csv:2:3: row has 2 fields, the header has 3"},
        {"t,A,B\nunit,x\n", {}, "bad.csv:2:3: the units line has 2 fields, the header has 3"},
        {"t,A\n2026-02-30T00:00:00,1\n", {}, "bad.csv:2:1: \"2026-02-30T00:00:00\" is not a time"},
        {"t,A\nyesterday,1\n", {}, "bad.csv:2:1: \"yesterday\" is not a time"},
        {"t,A\n46083.5,1\n46083,2\n", strict,
         "bad.csv:3:1: time \"46083\" is earlier than the time on line 2"},
        {"t,A,A.quality\n46083,1,fine\n",
         {},
         "bad.csv:2:3: \"fine\" is not a quality (a 32-bit integer, or Good, Uncertain or Bad)"},
        {"t,A,A.quality\n46083,1,4294967296\n",
         {},
         "bad.csv:2:3: \"4294967296\" is not a quality (a 32-bit integer, or Good, Uncertain or "
         "Bad)"},
        {"t,A\n46083,\"1\n", {}, "bad.csv:2:2: unterminated quoted field"},
        {"t,A\n46083,\"1\"x\n", {}, "bad.csv:2:2: text after a closing quote"},
        {"t,A\n2026-03-02,1\n", format,
         "bad.csv:2:1: \"2026-03-02\" does not match the time format \"%d.%m.%Y\""},
        {"t,A\n", badFormat, "bad.csv: time format \"%d.%m.%Y %Q\": unknown directive \"%Q\""},
        {"t,A\n", dateless, "bad.csv: time format \"%H:%M\" needs a year, a month and a day"},
        {"tag,time,value\nA,46084,1\nB,46083,1\nA,46083,2\n", strict,
         "bad.csv:4:2: time \"46083\" of tag \"A\" is earlier than its time on line 2"},
        {"tag,time,value\n,46084,1\n", {}, "bad.csv:2:1: empty tag name"},
        {"tag,time,value\nA,46084,1\n", missing, "bad.csv: unknown tag \"Nope\"; the tags are A"},
    };
    for (const Case& c : cases) {
        if (!*c.expected) {
            Read(c.text, c.options);
            continue;
        }
        EXPECT_EQ(c.expected, ErrorOf(c.text, c.options)) << c.text;
    }
    // No line is longer than 1 MB: a file without line breaks is never read whole.
    const std::string longLine(3 << 20, 'x');
    // 3 << 20 characters are well over the limit. They are tried as the header, as the first row
    // and after a good row.
    EXPECT_EQ("bad.csv:1: the header line is longer than 1 MB", ErrorOf(longLine));
    EXPECT_EQ("bad.csv:2: the row is longer than 1 MB", ErrorOf("t,A\n" + longLine));
    EXPECT_EQ("bad.csv:3: the row is longer than 1 MB", ErrorOf("t,A\n46083,1\n" + longLine));
    KvCsvReader reader;
    std::vector<KvTagSamples> tags;
    // This device never ends and never gives a line end, so the call returns only because the
    // reader gives up at the limit.
    EXPECT_FALSE(reader.ReadFile("/dev/zero", tags));
    EXPECT_EQ("/dev/zero:1: the header line is longer than 1 MB", reader.LastError().ToString());
    // The same reader is used again after a failure, so its last error must be replaced each time.
    // The reasons given are the system's own texts for the error.
    EXPECT_FALSE(reader.ReadFile("nofile.csv", tags));
    EXPECT_EQ("nofile.csv: cannot open: No such file or directory", reader.LastError().ToString());
    // On Linux a directory can be opened for reading and fails only at the first read, so a
    // successful open alone does not show that there is a file to read.
    EXPECT_FALSE(reader.ReadFile("/", tags));
    EXPECT_EQ("/: cannot open: Is a directory", reader.LastError().ToString());
}

} // namespace
