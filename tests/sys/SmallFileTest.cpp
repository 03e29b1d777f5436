// Reading small files whole: the size limit, and what is refused without being opened.
#include "platform/sys/SmallFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(SmallFile, ReadsUpToItsLimitAndRefusesWhatIsNotARegularFile) {
    const fs::path dir =
        fs::temp_directory_path() / ("plotvia-small-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "ten") << "0123456789";
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const struct {
        fs::path path;
        std::size_t limit;
        SmallFileRead expected;
        const char* why;
    } cases[] = {
        {dir / "ten", 10, SmallFileRead::Ok, ""},
        {dir / "ten", 9, SmallFileRead::TooLarge, "is larger than 9 bytes"},
        {dir / "missing", 10, SmallFileRead::CannotOpen, "cannot open: No such file or directory"},
        {dir, 10, SmallFileRead::NotRegular, "is a directory"},
        {dir / "pipe", 10, SmallFileRead::NotRegular, "is not a regular file"},
        {"/dev/zero", 10, SmallFileRead::NotRegular, "is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        std::string text = "old", why;
        EXPECT_EQ(ReadSmallFile(c.path.string(), c.limit, text, &why), c.expected);
        EXPECT_EQ(text, c.expected == SmallFileRead::Ok ? "0123456789" : "");
        if (c.expected != SmallFileRead::Ok) {
            EXPECT_EQ(why, c.why);
        }
    }
    fs::remove_all(dir);
}

TEST(SmallFile, SizesReadAsTheirLargestWholeUnit) {
    EXPECT_EQ(SizeText(16u << 20), "16 MB");
    EXPECT_EQ(SizeText(512u << 10), "512 kB");
    EXPECT_EQ(SizeText(1500), "1500 bytes");
}

} // namespace
