#include "tools/plotvia/RenderCommand.h"

#include "platform/gdi/PixelSurface.h"
#include "platform/sys/RegistryStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class RenderCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        dir = fs::temp_directory_path() /
              ("plotvia-render-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Write(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        std::ofstream(p) << text;
        return p.string();
    }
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
    size_t FilesInDir() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
    }

    fs::path dir;
};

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
         {},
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
        EXPECT_EQ(Render(args, &error), RenderCommand::kBadInput);
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(RenderCommandTest, AnUnwritableOutputFailsWithoutLeavingFiles) {
    const std::string data = Write("good.csv", kGood);
    std::string error;
    EXPECT_EQ(Render({data, "-o", (dir / "no-such-dir" / "chart.png").string()}, &error),
              RenderCommand::kFailed);
    EXPECT_NE(error.find("chart.png"), std::string::npos) << error;
    EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(RenderCommandTest, AnOutputThatIsNotARegularFileIsRefusedAndKept) {
    const std::string data = Write("good.csv", kGood);
    fs::create_directory(dir / "a-directory");
    ASSERT_EQ(::mkfifo((dir / "a-fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "a-fifo", dir / "link-to-fifo");
    for (const char* name : {"a-directory", "a-fifo", "link-to-fifo"}) {
        const fs::path out = dir / name;
        const fs::file_type before = fs::symlink_status(out).type();
        std::string error;
        EXPECT_EQ(Render({data, "-o", out.string()}, &error), RenderCommand::kFailed) << name;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
        EXPECT_EQ(fs::symlink_status(out).type(), before) << name << " is left as it was";
    }
    EXPECT_EQ(FilesInDir(), 4u) << "no temporary file left";
}

TEST_F(RenderCommandTest, AnOutputThroughASymbolicLinkWritesItsTarget) {
    // The link stays a link; the picture lands in the file it leads to, also when that file does
    // not exist yet, and through a chain of links given relative to their own directories.
    const std::string data = Write("good.csv", kGood);
    fs::create_directory(dir / "pictures");
    Write("pictures/old.png", "old contents");
    fs::create_symlink("pictures/old.png", dir / "to-old");
    fs::create_symlink("pictures/new.png", dir / "to-new");
    fs::create_symlink("to-old", dir / "to-to-old");
    const struct {
        const char* link;
        const char* target;
    } cases[] = {{"to-old", "pictures/old.png"},
                 {"to-new", "pictures/new.png"},
                 {"to-to-old", "pictures/old.png"}};
    for (const auto& c : cases) {
        std::string error;
        ASSERT_EQ(Render({data, "-o", (dir / c.link).string()}, &error), RenderCommand::kOk)
            << c.link << ": " << error;
        EXPECT_TRUE(fs::is_symlink(dir / c.link)) << c.link;
        PixelSurface picture;
        EXPECT_TRUE(PixelSurface::LoadImageFile((dir / c.target).string(), &picture)) << c.link;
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
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{span, "--from", "1601-01-01", "--markers", "square"}, RenderCommand::kOk, ""},
        {{span, "--from", "1601-01-01", "--to", "1601-01-02", "--markers", "x"},
         RenderCommand::kOk,
         ""},
        {{good, "--from", "1601-01-01", "--to", "1601-01-01T00:00:01", "--markers", "square"},
         RenderCommand::kOk,
         ""},
        {{good, "--from", "9000-01-01", "--to", "9000-01-02", "--markers", "star"},
         RenderCommand::kOk,
         ""},
        {{span}, RenderCommand::kBadInput, "span.csv: the data start before 1601-01-01"},
        {{good, "--from", "1000-01-01", "--to", "1000-01-02"},
         RenderCommand::kBadInput,
         "--from: the range starts before 1601-01-01"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        const std::string out = (dir / "far.png").string();
        args.insert(args.begin() + 1, {"-o", out, "--size", "320x200"});
        std::string error;
        EXPECT_EQ(Render(args, &error), c.status) << args[0] << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        PixelSurface picture;
        EXPECT_EQ(PixelSurface::LoadImageFile(out, &picture), c.status == RenderCommand::kOk);
        fs::remove(out);
    }
}

} // namespace
