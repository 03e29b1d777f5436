// A table read through KvTableReader gives the samples a CSV file of the same rows gives, in
// every form a table stores times in; what is wrong with a table is said with the database's
// own words; and names and values never change what a statement does.
#include "TableFixture.h"
#include "kvsamples/KvCsvReader.h"
#include "kvtime/KvTimeZone.h"
#include "sources/KvTableReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

constexpr long long kStartMs = 1767225600000LL; // 2026-01-01 00:00:00 UTC

std::string Iso(long long ms, char separator, bool fraction, const char* suffix) {
    const time_t seconds = static_cast<time_t>(ms / 1000);
    std::tm t{};
    gmtime_r(&seconds, &t);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, separator, t.tm_hour, t.tm_min, t.tm_sec);
    std::string out = text;
    if (fraction) {
        std::snprintf(text, sizeof text, ".%03lld", ms % 1000);
        out += text;
    }
    return out + suffix;
}

struct TimeForm {
    Database database;
    const char* name;
    const char* declared; // the time column's SQL type
    std::function<std::string(long long ms)> literal;
    bool wholeSeconds; // the form keeps no fractions of a second
};

std::vector<TimeForm> Forms() {
    return {
        {Database::Sqlite, "UnixInteger", "INTEGER",
         [](long long ms) { return std::to_string(ms / 1000); }, true},
        {Database::Sqlite, "UnixReal", "REAL",
         [](long long ms) {
             return std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1);
         },
         false},
        {Database::Sqlite, "IsoText", "TEXT",
         [](long long ms) { return "'" + Iso(ms, 'T', true, "Z") + "'"; }, false},
        {Database::Sqlite, "WallText", "DATETIME",
         [](long long ms) { return "'" + Iso(ms, ' ', false, "") + "'"; }, true},
        {Database::Postgres, "TimestampZone", "timestamptz",
         [](long long ms) { return "'" + Iso(ms, ' ', true, "+00") + "'"; }, false},
        {Database::Postgres, "Timestamp", "timestamp",
         [](long long ms) { return "'" + Iso(ms, ' ', true, "") + "'"; }, false},
        {Database::Postgres, "UnixBigint", "bigint",
         [](long long ms) { return std::to_string(ms / 1000); }, true},
        {Database::Postgres, "UnixDouble", "double precision",
         [](long long ms) {
             return std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1);
         },
         false},
        {Database::Postgres, "IsoText", "text",
         [](long long ms) { return "'" + Iso(ms, 'T', false, "Z") + "'"; }, true},
    };
}

// The rows of two tags: values with none (NULL), bad and good qualities.
struct Row {
    const char* tag;
    long long ms;
    const char* value; // SQL literal
    const char* quality;
};
const Row kRows[] = {
    {"TI101", 0, "20.5", "-1"},      {"PI201", 0, "3", "-1"},       {"TI101", 1500, "21", "-1"},
    {"PI201", 1500, "NULL", "NULL"}, {"TI101", 2250, "22.25", "0"}, {"PI201", 2250, "4.5", "-1"},
    {"TI101", 4000, "NULL", "-1"},   {"PI201", 4000, "5", "192"},   {"TI101", 9000, "-7.5", "NULL"},
    {"PI201", 9000, "6", "-1"},
};

class TableSourceTest : public ::testing::TestWithParam<TimeForm> {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // The same rows as a long CSV file, read by the CSV reader.
    std::vector<KvTagSamples> CsvOf(bool wholeSeconds) {
        std::string csv = "tag,time,value,quality\n";
        for (const Row& r : kRows) {
            const long long ms = wholeSeconds ? r.ms / 1000 * 1000 : r.ms;
            csv += std::string(r.tag) + "," + Iso(kStartMs + ms, 'T', true, "Z") + "," +
                   (std::string(r.value) == "NULL" ? "" : r.value) + "," +
                   (std::string(r.quality) == "NULL" ? "" : r.quality) + "\n";
        }
        KvCsvReader reader;
        std::vector<KvTagSamples> tags;
        EXPECT_TRUE(reader.ReadText(csv, "rows.csv", tags)) << reader.LastError().ToString();
        return tags;
    }
};

TEST_P(TableSourceTest, ReadsTheSamplesACsvFileOfTheSameRowsGives) {
    const TimeForm& form = GetParam();
    TableFixture db(form.database);
    ASSERT_TRUE(db.Error().empty()) << db.Error();
    std::vector<std::string> rows;
    for (const Row& r : kRows)
        rows.push_back(std::string("'") + r.tag + "', " + form.literal(kStartMs + r.ms) + ", " +
                       r.value + ", " + r.quality);
    ASSERT_TRUE(db.Create("samples",
                          std::string("tag text, time ") + form.declared +
                              ", value double precision, quality integer",
                          rows))
        << db.Error();
    std::string error;
    auto reader = KvTableReader::Open(db.Settings("samples"), error);
    ASSERT_NE(reader, nullptr) << error;
    std::vector<std::string> names;
    ASSERT_TRUE(reader->ListTags(names, error)) << error;
    EXPECT_EQ(names, (std::vector<std::string>{"PI201", "TI101"})) << "first samples, then names";
    for (const KvTagSamples& expected : CsvOf(form.wholeSeconds)) {
        SCOPED_TRACE(expected.name);
        KvTableReader::Tag tag;
        ASSERT_TRUE(reader->FindTag(expected.name, tag, error)) << error;
        KvTableReader::Extent extent;
        ASSERT_TRUE(reader->GetExtent(tag, extent, error)) << error;
        ASSERT_TRUE(extent.any);
        EXPECT_EQ(extent.first, expected.records.front().time);
        EXPECT_EQ(extent.last, expected.records.back().time);
        KvSampleRecords got;
        ASSERT_TRUE(reader->ReadAll(tag, extent.first, extent.last, {}, got, error)) << error;
        ASSERT_EQ(got.size(), expected.records.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            const tagSampleStruct &g = got[i], &e = expected.records[i];
            EXPECT_EQ(g.time, e.time) << i;
            EXPECT_EQ(g.isValid != 0, e.isValid != 0) << i;
            EXPECT_EQ(g.quality, e.quality) << i;
            EXPECT_EQ(g.value.vt, e.value.vt) << i;
            if (g.value.vt == VT_R8 && e.value.vt == VT_R8) {
                EXPECT_EQ(g.value.dblVal, e.value.dblVal) << i;
            }
        }
        // The range from its second sample on: the summary counts what lies inside and takes
        // the range of values with the nearest sample on either side.
        KvTableReader::Summary summary;
        ASSERT_TRUE(reader->Summarize(tag, expected.records[1].time, expected.records[3].time,
                                      summary, error))
            << error;
        EXPECT_EQ(summary.count, 3);
        double lo = 1e300, hi = -1e300;
        long long good = 0;
        for (std::size_t i = 0; i < expected.records.size(); ++i)
            if (expected.records[i].isValid) {
                good += i >= 1 && i <= 3;
                lo = std::min(lo, expected.records[i].value.dblVal);
                hi = std::max(hi, expected.records[i].value.dblVal);
            }
        const KvTableReader::Summary::Drawn& drawn = summary.In(summary.detector.Decide());
        EXPECT_EQ(drawn.good, good);
        EXPECT_EQ(drawn.min, lo);
        EXPECT_EQ(drawn.max, hi);
    }
}

INSTANTIATE_TEST_SUITE_P(TimeForms, TableSourceTest, ::testing::ValuesIn(Forms()),
                         [](const auto& info) {
                             return std::string(NameOf(info.param.database)) + info.param.name;
                         });

class TableSourceErrorTest : public ::testing::TestWithParam<Database> {};

// Quality codes read as the CSV reader reads the same cells: the convention their values show,
// uncertain samples drawn (or not, when they count as bad), words in a text column.
TEST_P(TableSourceErrorTest, QualityCodesReadAsInACsvFile) {
    TableFixture db(GetParam());
    ASSERT_TRUE(db.Error().empty()) << db.Error();
    struct Case {
        const char* what;
        const char* type;
        std::vector<const char*> codes; // SQL literals, and the same cells in the CSV file
        bool uncertainAsBad;
    };
    const std::vector<Case> cases = {
        {"OPC DA", "integer", {"192", "64", "0", "216", "NULL"}, false},
        {"OPC DA, uncertain as bad", "integer", {"192", "64", "0", "216"}, true},
        {"OPC UA", "bigint", {"0", "1073741824", "2147483648", "3221225472"}, false},
        {"words", "text", {"'Good'", "'uncertain'", "'BAD'", "NULL"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows;
        std::string csv = "tag,time,value,quality\n";
        for (std::size_t i = 0; i < c.codes.size(); ++i) {
            rows.push_back("'A', " + std::to_string(1767225600 + i) + ", " +
                           std::to_string(10 + i) + ", " + c.codes[i]);
            std::string cell = c.codes[i];
            cell = cell == "NULL"
                       ? ""
                       : cell.substr(cell[0] == '\'', cell.size() - 2 * (cell[0] == '\''));
            csv += "A," + Iso((1767225600 + static_cast<long long>(i)) * 1000, 'T', false, "Z") +
                   "," + std::to_string(10 + i) + "," + cell + "\n";
        }
        ASSERT_TRUE(db.Create("q",
                              std::string("tag text, time bigint, value double precision, "
                                          "quality ") +
                                  c.type,
                              rows))
            << db.Error();
        KvCsvReader::Options options;
        options.uncertainAsBad = c.uncertainAsBad;
        KvCsvReader csvReader(options);
        std::vector<KvTagSamples> expected;
        ASSERT_TRUE(csvReader.ReadText(csv, "q.csv", expected));
        KvTableSettings settings = db.Settings("q");
        settings.uncertainAsBad = c.uncertainAsBad;
        std::string error;
        auto reader = KvTableReader::Open(settings, error);
        ASSERT_NE(reader, nullptr) << error;
        KvTableReader::Tag tag;
        KvTableReader::Summary summary;
        ASSERT_TRUE(reader->FindTag("A", tag, error));
        ASSERT_TRUE(reader->Summarize(tag, 0, 1LL << 62, summary, error)) << error;
        EXPECT_EQ(summary.detector.Decide(), csvReader.QualityConvention());
        reader->SetConvention(summary.detector.Decide());
        KvSampleRecords got;
        ASSERT_TRUE(reader->ReadAll(tag, 0, 1LL << 62, {}, got, error)) << error;
        ASSERT_EQ(got.size(), expected[0].records.size());
        long long drawn = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].isValid != 0, expected[0].records[i].isValid != 0) << i;
            EXPECT_EQ(got[i].quality, expected[0].records[i].quality) << i;
            drawn += got[i].isValid != 0;
        }
        EXPECT_EQ(summary.In(reader->Convention()).good, drawn) << "the database's own count";
    }
}

// A wide table: a column per tag with its "<tag>.quality" column, tags in column order.
TEST_P(TableSourceErrorTest, AWideTableHasAColumnPerTag) {
    TableFixture db(GetParam());
    ASSERT_TRUE(db.Error().empty()) << db.Error();
    ASSERT_TRUE(db.Create("wide",
                          "time bigint, \"TI101\" double precision, \"TI101.quality\" integer, "
                          "\"FI301\" double precision, note text",
                          {"1767225600, 1.5, -1, 7, 'x'", "1767225601, 2.5, 0, NULL, 'y'"}))
        << db.Error();
    std::string error;
    auto reader = KvTableReader::Open(db.Settings("wide"), error);
    ASSERT_NE(reader, nullptr) << error;
    std::vector<std::string> names;
    ASSERT_TRUE(reader->ListTags(names, error));
    EXPECT_EQ(names, (std::vector<std::string>{"TI101", "FI301"})) << "the text column is no tag";
    KvTableReader::Tag tag;
    ASSERT_TRUE(reader->FindTag("ti101", tag, error)) << error;
    KvSampleRecords got;
    ASSERT_TRUE(reader->ReadAll(tag, 0, 1LL << 62, {}, got, error)) << error;
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].isValid);
    EXPECT_FALSE(got[1].isValid) << "quality 0";
    EXPECT_EQ(got[1].value.dblVal, 2.5);
    ASSERT_TRUE(reader->FindTag("FI301", tag, error));
    got.clear();
    ASSERT_TRUE(reader->ReadAll(tag, 0, 1LL << 62, {}, got, error));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].value.vt, VT_EMPTY);
    EXPECT_FALSE(reader->FindTag("TI102", tag, error));
    EXPECT_NE(error.find("TI101, FI301"), std::string::npos) << error;
}

// Each wrong table, column or type fails with a message that names it (the database's own
// message where the database found it), and a password is never part of it.
TEST_P(TableSourceErrorTest, WhatIsWrongIsNamed) {
    TableFixture db(GetParam());
    ASSERT_TRUE(db.Error().empty()) << db.Error();
    const bool pg = GetParam() == Database::Postgres;
    ASSERT_TRUE(db.Create("samples", "tag text, time bigint, value double precision, flag boolean",
                          {"'A', 1767225600, 1.0, true"}))
        << db.Error();
    // SQLite keeps text in a column declared for numbers; PostgreSQL declares the column text.
    ASSERT_TRUE(db.Create(
        "texts", pg ? "tag text, time bigint, value text" : "tag text, time bigint, value real",
        {"'A', 1767225600, 1.5", "'A', 1767225601, 'x'"}));
    struct Case {
        const char* what;
        std::function<void(KvTableSettings&)> change;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no such table", [](KvTableSettings& s) { s.table = "nosuch"; },
         pg ? "relation \"nosuch\" does not exist" : "no such table: nosuch"},
        {"no such time column", [](KvTableSettings& s) { s.timeColumn = "stamp"; },
         "--time-column stamp: the table has no such column (its columns: tag, time, value, "
         "flag)"},
        {"no such tag column", [](KvTableSettings& s) { s.tagColumn = "name"; },
         "--tag-column name: the table has no such column"},
        {"a value that cannot be a number", [](KvTableSettings& s) { s.valueColumn = "flag"; },
         pg ? "column flag is of type boolean, which cannot be a number" : ""},
        {"a time that cannot be a time", [](KvTableSettings& s) { s.timeColumn = "flag"; },
         pg ? "column flag is of type boolean, which cannot be a time" : ""},
        {"text in a value column", [](KvTableSettings& s) { s.table = "texts"; },
         pg ? "column value is of type text, which cannot be a number"
            : "the value \"x\" is text, not a number"},
    };
    for (const Case& c : cases) {
        if (c.expected.empty())
            continue; // SQLite declares no such types
        SCOPED_TRACE(c.what);
        KvTableSettings settings = db.Settings("samples");
        c.change(settings);
        std::string error;
        auto reader = KvTableReader::Open(settings, error);
        if (reader != nullptr) { // SQLite finds text values when it reads them
            KvTableReader::Tag tag;
            KvTableReader::Summary summary;
            ASSERT_TRUE(reader->FindTag("A", tag, error)) << error;
            EXPECT_FALSE(reader->Summarize(tag, 0, 1LL << 62, summary, error));
        }
        EXPECT_NE(error.find(c.expected), std::string::npos) << "[" << error << "]";
    }
    if (!pg)
        return;
    // A server that is not there: libpq's message, and no password in it.
    std::string error;
    KvTableSettings settings;
    settings.url = "postgresql://someone:s3cret@127.0.0.1:1/plant";
    settings.table = "samples";
    EXPECT_EQ(KvTableReader::Open(settings, error), nullptr);
    EXPECT_NE(error.find("postgresql://someone@127.0.0.1:1/plant"), std::string::npos) << error;
    EXPECT_NE(error.find("Connection refused"), std::string::npos) << error;
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
}

// Names are quoted as identifiers and values bound as parameters: text that would be SQL is
// only a name that is not there, or a tag without samples.
TEST_P(TableSourceErrorTest, NamesAndValuesNeverBecomeStatements) {
    TableFixture db(GetParam());
    ASSERT_TRUE(db.Error().empty()) << db.Error();
    ASSERT_TRUE(db.Create("samples", "tag text, time bigint, value double precision",
                          {"'A', 1767225600, 1.0"}));
    std::string error;
    KvTableSettings settings = db.Settings("samples\"; DROP TABLE samples; --");
    EXPECT_EQ(KvTableReader::Open(settings, error), nullptr);
    auto reader = KvTableReader::Open(db.Settings("samples"), error);
    ASSERT_NE(reader, nullptr) << "the table is still there: " << error;
    KvTableReader::Tag tag;
    EXPECT_FALSE(reader->FindTag("A' OR '1'='1", tag, error));
    EXPECT_NE(error.find("no samples of tag A' OR '1'='1"), std::string::npos) << error;
    ASSERT_TRUE(reader->FindTag("A", tag, error)) << error;
}

INSTANTIATE_TEST_SUITE_P(Databases, TableSourceErrorTest,
                         ::testing::Values(Database::Sqlite, Database::Postgres),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

} // namespace
