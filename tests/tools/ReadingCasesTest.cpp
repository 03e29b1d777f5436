// Process data as historians export it, one small file per case, read by the `plotvia` command a
// user runs: the exit status, every line on standard error (what was decided, left out, or is
// wrong and how to fix it), and what each trend holds as --describe tells it (its name, unit,
// samples, the uncertain and bad ones among them, and the outages that break its line).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The command runs with this folder as its working directory, so the cases name their files bare
// and the expected messages quote them bare, as in "week.csv:1:".
const fs::path kCases = fs::path(PLOTVIA_SOURCE_DIR) / "tests" / "tools" / "cases";

// Binary mode keeps the bytes as written, so line ends and UTF-8 text compare exactly. A file that
// cannot be opened reads as an empty string, which the cases rely on: a run that wrote no
// description then has no trends.
std::string ReadFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// "TI101 degC 4 1 1 0": a trend of the description, name, unit, samples, uncertain, bad, gaps.
std::vector<std::string> DescribedTrends(const std::string& json) {
    // The pattern ties the keys from name to gaps to this order and spacing; an entry written
    // otherwise is not matched and drops out of the list. The raw strings need the "re" delimiter
    // because the pattern itself holds a parenthesis followed by a quote, which would end a plain
    // raw string.
    static const std::regex trend(
        R"re(\{"name": "([^"]*)", "unit": "([^"]*)", "color": "[^"]*", "samples": (\d+), )re"
        R"re("uncertain": (\d+), "bad": (\d+), "gaps": (\d+))re");
    // Fields are joined by single spaces even when one is empty, so a trend without a unit has two
    // spaces after its name: "TI101  7 0 5 0" is 7 samples, none uncertain, 5 bad, no gaps.
    std::vector<std::string> trends;
    for (std::sregex_iterator m(json.begin(), json.end(), trend), end; m != end; ++m)
        trends.push_back((*m)[1].str() + " " + (*m)[2].str() + " " + (*m)[3].str() + " " +
                         (*m)[4].str() + " " + (*m)[5].str() + " " + (*m)[6].str());
    return trends;
}

// Runs the command as a separate process for each call of Render, and passes results back through
// files in a scratch folder, so that nothing is written among the cases.
class ReadingCasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's files.
        out = fs::temp_directory_path() / ("plotvia-cases-" + std::to_string(::getpid()));
        fs::create_directories(out);
    }
    void TearDown() override { fs::remove_all(out); }

    // `plotvia render ARGUMENTS` in the folder of the cases, in UTC; the exit status.
    int Render(const std::string& arguments) {
        // The arguments go to the shell unquoted, so it splits them and honours quotes inside
        // them, as in --parse-time '%d.%m.%Y %H:%M'. The fixed zone and the in-memory settings
        // keep the machine's own from changing the expected text.
        const std::string command = "cd '" + kCases.string() + "' && env TZ=UTC " +
                                    "PLOTVIA_REGISTRY=memory '" + PLOTVIA_EXE + "' render " +
                                    arguments + " 2>'" + (out / "stderr.txt").string() + "'";
        // The result is a wait status, not the exit code, and has to be unpacked; a shell that did
        // not exit normally gives -1, which no case expects.
        const int status = std::system(command.c_str());
        err = ReadFile(out / "stderr.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path out;
    // Standard error of the latest Render only; the next call overwrites it, so check it first.
    std::string err;
};

TEST_F(ReadingCasesTest, EachCaseDrawsOrSaysWhatIsWrong) {
    const std::string p = "plotvia render: ";
    struct Case {
        const char* file;
        const char* options;
        int status;
        // A std::string rather than a pointer, because many rows build the text with p + and a
        // pointer into that temporary would dangle.
        std::string stderrText;
        // Empty when the description holds no trend entry: in the runs that fail, and also in the
        // histogram row that succeeds.
        std::vector<std::string> trends; // as DescribedTrends writes them
    } cases[] = {
        {"space-thousands.csv", "", 0, "", {"FI301  3 0 0 0"}},
        {"not-numbers.csv",
         "",
         0,
         p + "not-numbers.csv:2:3: TI102: 3 cells are not numbers (\"12e\" first); drawn as no "
             "value\n",
         {"TI101  7 0 0 0", "TI102  7 0 5 0"}},
        {"not-numbers.csv",
         "--strict",
         2,
         p + "not-numbers.csv:2:3: \"12e\" is not a number\n",
         {}},
        {"windows-1252.csv",
         "",
         0,
         p + "windows-1252.csv: not UTF-8: read as Windows-1252; --encoding chooses another\n",
         {"TI101 \u00b0C 2 0 0 0"}},
        {"windows-1252.csv", "--encoding latin-1", 0, "", {"TI101 \u00b0C 2 0 0 0"}},
        {"windows-1252.csv", "--encoding utf-8", 0, "", {"TI101 \ufffdC 2 0 0 0"}},
        {"utf-16.csv", "", 0, "", {"FI301 m\u00b3/h 2 0 0 0"}},
        {"week.csv",
         "--from 2026-10-30 --to 2026-10-31",
         2,
         p + "no samples of TI101, PI201 between 2026-10-30 00:00 and 2026-10-31 00:00; the "
             "data span 2026-10-21 00:00 to 2026-10-28 00:00\n",
         {}},
        {"week.csv",
         "--tags PI201 --from 2026-10-30 --to 2026-10-31",
         2,
         p + "no samples of PI201 between 2026-10-30 00:00 and 2026-10-31 00:00; the data span "
             "2026-10-21 00:00 to 2026-10-28 00:00\n",
         {}},
        {"opc-da-long.csv",
         "",
         0,
         p + "opc-da-long.csv: qualities read as OPC DA quality codes (192 good, 64 to 127 "
             "uncertain, 0 to 63 bad); --quality chooses another reading\n",
         {"TI101 degC 4 1 1 0"}},
        {"opc-da-long.csv", "--quality opc-da --uncertain bad", 0, "", {"TI101 degC 4 0 2 0"}},
        {"opc-da-long.csv",
         "--quality minus-one",
         2,
         p + "no samples of TI101 to draw: none of them has a value of good or uncertain "
             "quality\n",
         {}},
        {"opc-ua.csv",
         "",
         0,
         p + "opc-ua.csv: qualities read as OPC UA status codes (0 good, 0x40000000 uncertain, "
             "0x80000000 bad, by the top two bits); --quality chooses another reading\n",
         {"TI101  4 1 1 0"}},
        {"long-mismatch.csv",
         "",
         2,
         p + "long-mismatch.csv:1: a long file has the columns tag, time and value, and may have "
             "quality, unit and description (in any order and case); \"Status\" is none of "
             "them\n",
         {}},
        {"outage.csv", "", 0, "", {"TI101  29 0 0 1", "XV601  29 0 0 1"}},
        {"outage.csv", "--stepped --gaps 4h", 0, "", {"TI101  29 0 0 0", "XV601  29 0 0 0"}},
        {"outage.csv", "--gaps none", 0, "", {"TI101  29 0 0 0", "XV601  29 0 0 0"}},
        // A range of one sample before the outage: the interval stays the file's 15 minutes.
        {"outage.csv",
         "--from 2026-03-02T02:40:00 --to 2026-03-02T05:00:00",
         0,
         "",
         {"TI101  1 0 0 1", "XV601  1 0 0 1"}},
        {"clock-reset.csv",
         "",
         0,
         p + "clock-reset.csv:6: 3 rows are earlier than the row before them; drawn in time "
             "order\n",
         {"TI101  8 0 0 1"}}, // 02:10 to 02:40 is six typical intervals
        {"clock-reset.csv",
         "--strict",
         2,
         p + "clock-reset.csv:6:1: time \"2026-03-02T02:00:00\" is earlier than the time on line "
             "5\n",
         {}},
        {"german.csv",
         "",
         2,
         p + "german.csv:2:1: \"21.10.2026 00:05\" is not a time; --parse-time '%d.%m.%Y %H:%M' "
             "reads it (day first)\n",
         {}},
        {"german.csv", "--parse-time '%d.%m.%Y %H:%M'", 0, "", {"TI101  2 0 0 0"}},
        {"all-bad.csv",
         "",
         2,
         p + "no samples of TI101 to draw: none of them has a value of good or uncertain "
             "quality\n",
         {}},
        {"week.csv",
         "--tags TI10",
         2,
         p + "week.csv:1: unknown column \"TI10\"; did you mean \"TI101\"? the columns are "
             "TI101, PI201\n",
         {}},
        // Between two samples a line crosses the range; a histogram has nothing to count.
        {"week.csv",
         "--chart histogram --from 2026-10-22 --to 2026-10-23",
         2,
         p + "no samples of TI101, PI201 between 2026-10-22 00:00 and 2026-10-23 00:00; the data "
             "span 2026-10-21 00:00 to 2026-10-28 00:00\n",
         {}},
        {"week.csv", "--tag TI101", 2, p + "unknown option --tag; did you mean --tags?\n", {}},
        {"week.csv",
         "--size 100x50",
         2,
         p + "--size 100x50 is too small to read: at least 320x200\n",
         {}},
        {"five-tags.csv",
         "--chart histogram --size 320x240",
         2,
         p + "--size 320x240 is too small to read 5 histograms side by side: at least 450x200 "
             "(or fewer columns with --tags)\n",
         {}},
        {"five-tags.csv",
         "--chart histogram --size 320x240 --tags TI101,TI102,TI103,PI201",
         0,
         "",
         {}},
    };
    for (const Case& c : cases) {
        // Absolute, since a relative name would land in the folder of the cases.
        const std::string picture = (out / "chart.png").string();
        // Several rows share a file, so the options are needed to tell which one failed.
        SCOPED_TRACE(std::string(c.file) + " " + c.options);
        const fs::path described = out / "chart.json";
        // EXPECT rather than ASSERT, so that a wrong status still lets the clean-up below run and
        // the remaining rows be tried.
        EXPECT_EQ(Render(std::string(c.file) + " -o '" + picture + "' --describe '" +
                         described.string() + "' " + c.options),
                  c.status);
        // The whole text must match, so an empty expectation also proves that the run gave no
        // notice.
        EXPECT_EQ(err, c.stderrText);
        // Compares the complete list in order. For opc-da-long.csv, "4 1 1 0" becomes "4 0 2 0"
        // under --uncertain bad: the one uncertain sample joins the one bad.
        EXPECT_EQ(DescribedTrends(ReadFile(described)), c.trends);
        // All rows share these two names. A description left here would be read as the result of a
        // following run that fails and writes none; removing a file that does not exist is no
        // error.
        fs::remove(described);
        EXPECT_EQ(fs::exists(picture), c.status == 0) << "a picture exactly when it succeeds";
        // A picture left behind would make the next row that expects a failure find one.
        fs::remove(picture);
    }
    // An output in a folder that is not there.
    EXPECT_EQ(Render("week.csv -o missing/dir/chart.png"), 2);
    // The message quotes the folder part of the output name as it was given, not made absolute.
    EXPECT_EQ(err, p + "--output: the folder 'missing/dir' does not exist\n");
}

} // namespace
