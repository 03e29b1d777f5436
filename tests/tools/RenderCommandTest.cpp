/*
 * Runs the render command inside the test process on small CSV files and checks what it leaves
 * behind: the status, the message, the pixels of the picture and the number of files in the
 * folder. Each test starts with an empty directory from SetUp, writes its data there with Write,
 * and passes its arguments through RenderOptions::Parse to RenderCommand::Run, usually by way of
 * Render. Pictures are read back with PixelSurface::LoadImageFile, so a chart counts as written
 * when it can be loaded again.
 */
#include "tools/plotvia/RenderCommand.h"

#include "platform/gdi/PixelSurface.h"
#include "platform/sys/RegistryStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class RenderCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        // The process id and the test name keep test programs running side by side, and the tests
        // within one, out of each other's files. The file counts below depend on that.
        dir = fs::temp_directory_path() /
              ("plotvia-render-" + std::to_string(::getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A killed run skips TearDown and process ids are reused, so a directory of the same name
        // may still hold old files.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Replaces a file of the same name and returns its full path. The stream is a temporary that
    // closes at the end of its statement, so the text is on disk before the path is handed out. A
    // name with a folder in it needs that folder to exist.
    std::string Write(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        std::ofstream(p) << text;
        return p.string();
    }
    // For arguments that Parse accepts: a refusal there fails the test, but the command still
    // runs. The status and the text put in error come from Run, so tests of parse errors call
    // Parse themselves.
    int Render(std::vector<std::string> args, std::string* error = nullptr) {
        RenderOptions options;
        std::string parseError;
        EXPECT_TRUE(options.Parse(args, parseError)) << parseError;
        RenderCommand command(options);
        int status = command.Run();
        if (error != nullptr)
            *error = command.Error();
        return status;
    }
    // Counts the direct entries of the directory, with links, fifos and subdirectories as one
    // each; what lies inside a subdirectory is not counted.
    size_t FilesInDir() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
    }

    fs::path dir;
};

// Both columns have an empty cell, PI201 in the second row and TI101 in the fourth, so tests using
// this data also cover samples without a value.
const char* const kGood = "time,TI101,PI201\n"
                          "2026-03-02T00:00:00,180.5,12.1\n"
                          "2026-03-02T00:00:01,181.0,\n"
                          "2026-03-02T00:00:02,181.5,12.3\n"
                          "2026-03-02T00:00:03,,12.2\n"
                          "2026-03-02T00:00:04,180.0,12.4\n";

TEST_F(RenderCommandTest, WritesThePictureAndNothingElse) {
    const std::string data = Write("good.csv", kGood);
    const std::string out = (dir / "chart.png").string();
    std::string error;
    ASSERT_EQ(Render({data, "-o", out, "--size", "320x200", "--markers", "circle"}, &error),
              RenderCommand::kOk)
        << error;
    PixelSurface picture;
    ASSERT_TRUE(PixelSurface::LoadImageFile(out, &picture));
    EXPECT_EQ(picture.Width(), 320);
    EXPECT_EQ(picture.Height(), 200);
    EXPECT_EQ(FilesInDir(), 2u) << "the data and the picture; no temporary file left";
}

// A JPEG is the same chart as the PNG, within what the compression changes.
TEST_F(RenderCommandTest, JpegShowsTheSameChartAsPng) {
    const std::string data = Write("good.csv", kGood);
    const std::string png = (dir / "chart.png").string();
    const std::string jpeg = (dir / "chart.jpg").string();
    ASSERT_EQ(Render({data, "-o", png, "--size", "320x200"}), RenderCommand::kOk);
    ASSERT_EQ(Render({data, "-o", jpeg, "--size", "320x200"}), RenderCommand::kOk);
    std::ifstream f(jpeg, std::ios::binary);
    char magic[3] = {};
    f.read(magic, 3);
    // A JPEG file starts with these three bytes. The array has no terminating zero, so the length
    // is passed explicitly.
    EXPECT_EQ(std::string(magic, 3), "\xFF\xD8\xFF");
    PixelSurface a;
    PixelSurface b;
    ASSERT_TRUE(PixelSurface::LoadImageFile(png, &a));
    ASSERT_TRUE(PixelSurface::LoadImageFile(jpeg, &b));
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    double sum = 0;
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            for (int shift = 0; shift <= 16; shift += 8) {
                // Shifts of 0, 8 and 16 pick out the three colour channels one at a time; the top
                // byte of the pixel is left out of the comparison.
                const int d = std::abs(static_cast<int>((a.Pixel(x, y) >> shift) & 0xFF) -
                                       static_cast<int>((b.Pixel(x, y) >> shift) & 0xFF));
                sum += d;
                worst = std::max(worst, d);
            }
    // A 320x200 picture has 3 * 320 * 200 = 192000 channel values, so the differences must add up
    // to less than 384000. A mean tolerates strong differences at a few sharp edges, where a limit
    // on the worst pixel would not.
    EXPECT_LT(sum / (3.0 * a.Width() * a.Height()), 2.0) << "mean difference per channel";
    EXPECT_GT(worst, 0) << "really compressed, not a PNG under another name";
}

// One refused run. The name becomes the base name of both the data file and the picture, so the
// message can be searched for it; extra is appended after the output argument.
struct BadInput {
    const char* name;
    const char* csv; // null: no data file at all
    std::vector<std::string> extra;
    const char* where; // expected in the message
};

TEST_F(RenderCommandTest, BadInputGivesStatusTwoAMessageAndNoFile) {
    const BadInput cases[] = {
        {"missing", nullptr, {}, "missing.csv"},
        {"badtime", "time,A\n2026-03-02T00:00:00,1\nyesterday,2\n", {}, "badtime.csv:3:1"},
        {"fields",
         "time,A,B\n2026-03-02T00:00:00,1,2\n2026-03-02T00:00:01,3\n",
         {},
         "fields.csv:3"},
        {"backwards",
         "time,A\n2026-03-02T00:00:05,1\n2026-03-02T00:00:01,2\n",
         {"--strict"},
         "backwards.csv:3:1"},
        {"empty", "time,A\n", {}, "empty.csv"},
        {"onerow", "time,A\n2026-03-02T00:00:00,1\n", {}, "onerow.csv"},
        {"tags", kGood, {"--tags", "TI999"}, "TI999"},
        {"from", kGood, {"--from", "soon"}, "--from"},
        {"range", kGood, {"--from", "2026-03-02T00:00:03", "--to", "2026-03-02T00:00:01"}, "--to"},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = (dir / (std::string(c.name) + ".csv")).string();
        if (c.csv != nullptr)
            Write(std::string(c.name) + ".csv", c.csv);
        const std::string out = (dir / (std::string(c.name) + ".png")).string();
        std::vector<std::string> args = {data, "-o", out};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::string error;
        // EXPECT rather than ASSERT lets the remaining cases run after a failure, and SCOPED_TRACE
        // names the case it belongs to.
        EXPECT_EQ(Render(args, &error), RenderCommand::kBadInput);
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(out));
    }
}

// A sample whose quality cell is not -1 is drawn as a sample without a value: the line breaks,
// bad-data markers show where it stops and resumes, and its value (far off here) does not
// stretch the value axis.
TEST_F(RenderCommandTest, BadQualityBreaksTheLineAsAnEmptyCellDoes) {
    // Writes 60 rows one minute apart. Rows 20, 21 and 40 get the text in bad for both cells; the
    // others get 10 + i % 10 with quality -1, so row 23 ends in "13,-1". The files therefore
    // differ in those three rows alone.
    auto write = [&](const std::string& name, const char* bad) {
        std::string text = "time,A,A.quality\n";
        for (int i = 0; i < 60; ++i) {
            const bool isBad = i == 20 || i == 21 || i == 40;
            char row[80];
            // The string built for a good row is a temporary; it lives until the end of this
            // statement, so its c_str() is still valid while snprintf copies it.
            std::snprintf(row, sizeof row, "2026-03-02T00:%02d:00,%s\n", i,
                          isBad ? bad : std::to_string(10 + i % 10).append(",-1").c_str());
            text += row;
        }
        return Write(name, text);
    };
    // The same three rows are a value with a bad quality, a pair of empty cells, and an ordinary
    // good value. The first two pictures must match exactly, and the third is the reference
    // without gaps.
    const std::string files[] = {write("quality.csv", "500,192"), write("empty.csv", ","),
                                 write("good.csv", "15,-1")};
    PixelSurface pictures[3];
    for (int i = 0; i < 3; ++i) {
        const std::string out = (dir / ("chart" + std::to_string(i) + ".png")).string();
        std::string error;
        ASSERT_EQ(Render({files[i], "-o", out, "--size", "400x300"}, &error), RenderCommand::kOk)
            << error;
        ASSERT_TRUE(PixelSurface::LoadImageFile(out, &pictures[i]));
    }
    int differentFromEmpty = 0, markerPixels = 0;
    for (int y = 0; y < pictures[0].Height(); ++y)
        for (int x = 0; x < pictures[0].Width(); ++x) {
            differentFromEmpty += pictures[0].Pixel(x, y) != pictures[1].Pixel(x, y);
            // Counts pixels that are 0 in the bad-quality chart but not in the good one, so black
            // text and axes common to both drop out.
            markerPixels += pictures[0].Pixel(x, y) == 0 && pictures[2].Pixel(x, y) != 0;
        }
    EXPECT_EQ(differentFromEmpty, 0);
    // Rows 20 and 21 form one gap and row 40 another. Each has a point where the line stops and
    // one where it resumes, which makes four markers; 36 pixels is an average of nine for each.
    EXPECT_GE(markerPixels, 4 * 9) << "four black bad-data markers the good file does not have";
}

// An output in a folder that is not there is bad input, found before anything is read.
TEST_F(RenderCommandTest, AnOutputInAMissingFolderIsRefusedWithoutLeavingFiles) {
    const std::string data = Write("good.csv", kGood);
    RenderOptions options;
    std::string error;
    const std::string folder = (dir / "no-such-dir").string();
    // Parse itself checks the folder, so no command is built and the data file remains the single
    // entry in the directory.
    EXPECT_FALSE(options.Parse({data, "-o", folder + "/chart.png"}, error));
    EXPECT_EQ(error, "--output: the folder '" + folder + "' does not exist");
    EXPECT_EQ(FilesInDir(), 1u);
}

// Each column against the master at the same times: the picture, the fit and the figures.
TEST_F(RenderCommandTest, AnXYChartWithItsRegressionAndFigures) {
    // Y is exactly 2 * X + 1, so its linear fit has a known answer. Z has one value, 7, in the row
    // where X is 5, and is empty elsewhere.
    std::string csv = "time,X,Y,Z\n";
    for (int i = 0; i < 20; ++i) {
        char row[96];
        std::snprintf(row, sizeof row, "2026-03-02T00:00:%02d,%d,%d,%s\n", i, i, 2 * i + 1,
                      i == 5 ? "7" : "");
        csv += row;
    }
    const std::string data = Write("xy.csv", csv);
    const std::string out = (dir / "xy.png").string();
    RenderOptions options;
    std::string error;
    ASSERT_TRUE(options.Parse({data, "-o", out, "--size", "320x240", "--chart", "xy", "--tags",
                               "Y,Z", "--master", "X", "--regression", "linear", "--stats"},
                              error))
        << error;
    RenderCommand command(options);
    ASSERT_EQ(command.Run(), RenderCommand::kOk) << command.Error();
    PixelSurface picture;
    ASSERT_TRUE(PixelSurface::LoadImageFile(out, &picture));
    const std::string& stats = command.Statistics();
    // The master joins although --tags leaves it out, and comes first.
    EXPECT_EQ(stats.find("X "), stats.find('\n') + 1) << stats;
    EXPECT_NE(stats.find("y = x"), std::string::npos) << stats;
    EXPECT_NE(stats.find("y = 2x + 1"), std::string::npos) << stats;
    // Z has a single value: no line is determined, and no figure pretends one is.
    const std::size_t row = stats.find("\nZ ") + 1;
    const std::string z = stats.substr(row, stats.find('\n', row) + 1 - row);
    EXPECT_EQ(z.substr(z.size() - 2), "-\n") << z;
    EXPECT_NE(z.find("7 "), std::string::npos) << "its mean: " << z;

    // The fits as a reader writes them: minus signs, powers, no terms of 0.
    struct Fit {
        const char* regression;
        const char* values; // of Y against X = 1 .. 4
        const char* stats;
        const char* legend;
    };
    const Fit fits[] = {
        {"quadratic", "2.5,-1,-6.5,-14", "y = -x^2 - 0.5x + 4",
         "y = \u2212x\u00b2 \u2212 0.5x + 4"},
        {"linear", "-1,-3,-5,-7", "y = -2x + 1", "y = \u22122x + 1"},
        {"logarithmic", "3,3,3,3", "y = 3", "y = 3"},
        {"power", "1,8,27,64", "y = 1 * x^3", "y = 1 \u00b7 x^3"},
    };
    for (const Fit& fit : fits) {
        std::string text = "time,X,Y\n";
        std::string values = fit.values;
        for (int i = 1; i <= 4; ++i) {
            const std::string value = values.substr(0, values.find(','));
            // Removes the value and its comma. At the last value find returns npos, so substr
            // takes the rest, and erase stops at the end of the string although it is asked for
            // one character more.
            values.erase(0, value.size() + 1);
            text += "2026-03-02T00:00:0" + std::to_string(i) + "," + std::to_string(i) + "," +
                    value + "\n";
        }
        RenderOptions fitOptions;
        ASSERT_TRUE(fitOptions.Parse({Write("fit.csv", text), "-o", out, "--chart", "xy",
                                      "--master", "X", "--regression", fit.regression, "--stats",
                                      "--describe", (dir / "fit.json").string()},
                                     error))
            << error;
        RenderCommand fitCommand(fitOptions);
        ASSERT_EQ(fitCommand.Run(), RenderCommand::kOk) << fitCommand.Error();
        EXPECT_NE(fitCommand.Statistics().find(fit.stats), std::string::npos)
            << fit.regression << "\n"
            << fitCommand.Statistics();
        std::stringstream json;
        json << std::ifstream(dir / "fit.json").rdbuf();
        // The opening quote and the text after the equation pin down both ends, so "y = 3" cannot
        // match a longer formula that merely starts that way.
        EXPECT_NE(json.str().find(std::string("\"Y: ") + fit.legend + "   R"), std::string::npos)
            << fit.regression << "\n"
            << json.str();
    }
}

TEST_F(RenderCommandTest, AnXYChartNeedsItsMasterInTheData) {
    const std::string data = Write("good.csv", kGood);
    std::string error;
    // Parse accepts any tag as master because it does not look into the data; the missing column
    // comes to light in Run, before a picture is written.
    EXPECT_EQ(Render({data, "-o", (dir / "c.png").string(), "--chart", "xy", "--master", "FI999"},
                     &error),
              RenderCommand::kBadInput);
    EXPECT_EQ(error, "--master: " + data + " has no column 'FI999'");
    EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(RenderCommandTest, AnOutputThatIsNotARegularFileIsRefusedAndKept) {
    const std::string data = Write("good.csv", kGood);
    fs::create_directory(dir / "a-directory.png");
    // Nothing opens the other end of the fifo, so a command that simply opened it for writing
    // would block here instead of returning kFailed.
    ASSERT_EQ(::mkfifo((dir / "a-fifo.png").c_str(), 0600), 0);
    fs::create_symlink(dir / "a-fifo.png", dir / "link-to-fifo.png");
    for (const char* name : {"a-directory.png", "a-fifo.png", "link-to-fifo.png"}) {
        const fs::path out = dir / name;
        // symlink_status looks at the link itself. With fs::status, a link replaced by a new file
        // or fifo could go unnoticed.
        const fs::file_type before = fs::symlink_status(out).type();
        std::string error;
        EXPECT_EQ(Render({data, "-o", out.string()}, &error), RenderCommand::kFailed) << name;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
        EXPECT_EQ(fs::symlink_status(out).type(), before) << name << " is left as it was";
    }
    // The data file, the directory, the fifo and the link make four.
    EXPECT_EQ(FilesInDir(), 4u) << "no temporary file left";
}

TEST_F(RenderCommandTest, AnOutputThroughASymbolicLinkWritesItsTarget) {
    // The link stays a link; the picture lands in the file it leads to, also when that file does
    // not exist yet, and through a chain of links given relative to their own directories.
    const std::string data = Write("good.csv", kGood);
    fs::create_directory(dir / "pictures");
    // This text is not a picture, so loading the target afterwards shows that its contents were
    // replaced.
    Write("pictures/old.png", "old contents");
    // A relative link is resolved from the directory that holds it, not from the working
    // directory. to-to-old.png leads to to-old.png and from there to pictures/old.png.
    fs::create_symlink("pictures/old.png", dir / "to-old.png");
    fs::create_symlink("pictures/new.png", dir / "to-new.png");
    fs::create_symlink("to-old.png", dir / "to-to-old.png");
    const struct {
        const char* link;
        const char* target;
    } cases[] = {{"to-old.png", "pictures/old.png"},
                 {"to-new.png", "pictures/new.png"},
                 {"to-to-old.png", "pictures/old.png"}};
    for (const auto& c : cases) {
        std::string error;
        ASSERT_EQ(Render({data, "-o", (dir / c.link).string()}, &error), RenderCommand::kOk)
            << c.link << ": " << error;
        EXPECT_TRUE(fs::is_symlink(dir / c.link)) << c.link;
        PixelSurface picture;
        EXPECT_TRUE(PixelSurface::LoadImageFile((dir / c.target).string(), &picture)) << c.link;
        // Removing the target means that the next case cannot pass on an earlier picture. It also
        // makes the third case a chain to a file that does not exist, since the first case removed
        // old.png, and leaves pictures empty for the last check.
        fs::remove(dir / c.target);
    }
    EXPECT_EQ(FilesInDir(), 5u) << "the data, the directory and the three links";
    EXPECT_TRUE(fs::is_empty(dir / "pictures")) << "no temporary file left";
}

TEST_F(RenderCommandTest, FarTimeRangesRenderOrFailCleanly) {
    // Time spans and ranges that put points and markers far outside the picture draw; a range
    // before the earliest time a chart shows (1601) is bad input, not a chart of another range.
    const std::string span = Write("span.csv", "time,A\n0001-01-01T00:00:00,1\n"
                                               "5000-01-01T00:00:00,5\n9999-12-31T00:00:00,2\n");
    const std::string good = Write("good.csv", kGood);
    // The message is a fragment to be found in the error; an empty one is found in any string, so
    // successful cases are judged by status and picture. In the expected texts, seconds appear
    // when they are not zero: 00:00, but 00:00:01.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{span, "--from", "1601-01-01", "--markers", "square"}, RenderCommand::kOk, ""},
        {{span, "--from", "1601-01-01", "--to", "1601-01-02", "--markers", "x"},
         RenderCommand::kOk,
         ""},
        // A range without a sample of the data is no chart, and says where the data are.
        {{good, "--from", "1601-01-01", "--to", "1601-01-01T00:00:01", "--markers", "square"},
         RenderCommand::kBadInput,
         "no samples of TI101, PI201 between 1601-01-01 00:00 and 1601-01-01 00:00:01; the data "
         "span 2026-03-02 00:00 to 2026-03-02 00:00:04"},
        {{good, "--from", "9000-01-01", "--to", "9000-01-02", "--markers", "star"},
         RenderCommand::kBadInput,
         "no samples of TI101, PI201 between 9000-01-01 00:00 and 9000-01-02 00:00"},
        {{span}, RenderCommand::kBadInput, "span.csv: the data start before 1601-01-01"},
        {{good, "--from", "1000-01-01", "--to", "1000-01-02"},
         RenderCommand::kBadInput,
         "--from: the range starts before 1601-01-01"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        const std::string out = (dir / "far.png").string();
        // The output and size go in after the data path, which each case puts first, and ahead of
        // the case's own options.
        args.insert(args.begin() + 1, {"-o", out, "--size", "320x200"});
        std::string error;
        EXPECT_EQ(Render(args, &error), c.status) << args[0] << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        PixelSurface picture;
        // A refused range must leave no loadable picture, and a drawn one must leave one.
        EXPECT_EQ(PixelSurface::LoadImageFile(out, &picture), c.status == RenderCommand::kOk);
        // Does nothing when the case wrote no file; otherwise it keeps this picture from being
        // taken for the next case's.
        fs::remove(out);
    }
}

} // namespace
