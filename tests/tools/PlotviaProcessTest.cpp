// The `plotvia` command run as a user runs it: a process in a directory holding a small data
// file, with its exit status, its output and the files it leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class PlotviaProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("plotvia-process-" + std::to_string(::getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "good.csv") << "time,TI101,PI201\n"
                                           "2026-03-02T00:00:00,180.5,12.1\n"
                                           "2026-03-02T00:00:10,181.0,12.2\n"
                                           "2026-03-02T00:00:20,181.5,12.3\n";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs `env <environment> plotvia <arguments>` in dir, with the settings kept in memory
    // (or in the registry file named); the exit status, or -1. A run that hangs ends after a
    // minute with status 124.
    int Run(const std::string& environment, const std::string& arguments,
            const std::string& registry = "memory") {
        // env takes its options (-u NAME) before the assignments.
        const std::string command = "cd '" + dir.string() + "' && timeout 60 env " + environment +
                                    " PLOTVIA_REGISTRY='" + registry + "' '" + PLOTVIA_EXE + "' " +
                                    arguments + " >stdout.txt 2>stderr.txt";
        const int status = std::system(command.c_str());
        out = ReadFile(dir / "stdout.txt");
        err = ReadFile(dir / "stderr.txt");
        fs::remove(dir / "stdout.txt");
        fs::remove(dir / "stderr.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir;
    std::string out;
    std::string err;
};

TEST_F(PlotviaProcessTest, StatusOutputAndFiles) {
    struct Case {
        const char* environment;
        const char* arguments;
        int status;
        const char* stdoutText; // the whole of standard output
        const char* stderrText; // the whole of standard error
        const char* file;       // a file the run leaves beside the data, or null
        const char* magic;      // its first bytes
    };
    const Case cases[] = {
        {"", "--version", 0, "plotvia " PLOTVIA_VERSION "\n", "", nullptr, nullptr},
        {"", "render --version", 0, "plotvia " PLOTVIA_VERSION "\n", "", nullptr, nullptr},
        {"", "render good.csv -o c.png --bogus", 2, "", "plotvia render: unknown option --bogus\n",
         nullptr, nullptr},
        {"", "render good.csv -o c.bmp", 2, "",
         "plotvia render: --output: 'c.bmp' is not a picture name the chart can be written as "
         "(use .png, .jpg, .jpeg, .pdf, .svg or .ps)\n",
         nullptr, nullptr},
        {"", "render good.csv -o c.pdf", 0, "", "", "c.pdf", "%PDF-"},
        {"", "render good.csv -o c.svg --dpi 600", 0, "", "", "c.svg", "<?xml"},
        {"", "render good.csv -o c.ps --size 100x80mm", 0, "", "", "c.ps", "%!PS-Adobe"},
        {"", "render good.csv -o c.png --dpi 192", 0, "", "", "c.png", "\x89PNG"},
        {"", "render good.csv --output=c.png --from 2026-03-02T00:00:10", 0, "", "", "c.png",
         "\x89PNG"},
        {"", "render good.csv --to 2026-03-02T00:00:10 -oc.jpg", 0, "", "", "c.jpg",
         "\xFF\xD8\xFF"},
        {"", "render good.csv -o c.JPEG", 0, "", "", "c.JPEG", "\xFF\xD8\xFF"},
        {"", "render nofile.csv -o c.png", 2, "",
         "plotvia render: nofile.csv: cannot open: No such file or directory\n", nullptr, nullptr},
        {"", "render good.csv -o c.png --decimal dot", 2, "",
         "plotvia render: --decimal wants point or comma, not 'dot'\n", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Run(c.environment, c.arguments), c.status);
        EXPECT_EQ(out, c.stdoutText);
        EXPECT_EQ(err, c.stderrText);
        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().filename() == "good.csv")
                continue;
            ++files;
            ASSERT_NE(c.file, nullptr) << "unexpected " << entry.path();
            EXPECT_EQ(entry.path().filename(), c.file);
            EXPECT_EQ(ReadFile(entry.path()).substr(0, std::string(c.magic).size()), c.magic);
            fs::remove(entry.path());
        }
        EXPECT_EQ(files, c.file != nullptr ? 1u : 0u) << "the picture and nothing else";
    }
}

// Without a display, view fails at once with one line, whichever window system the environment
// names, and leaves no snapshot.
TEST_F(PlotviaProcessTest, ViewWithoutADisplayFailsWithOneLine) {
    for (const char* backend :
         {"", "PLOTVIA_BACKEND=headless", "PLOTVIA_BACKEND=x11", "PLOTVIA_BACKEND=bogus"}) {
        SCOPED_TRACE(backend);
        const std::string environment = std::string("-u DISPLAY ") + backend;
        EXPECT_EQ(Run(environment, "view good.csv"), 1);
        EXPECT_EQ(Run(environment, "view good.csv --snapshot v.png"), 1);
        EXPECT_EQ(err.rfind("plotvia view: cannot open a window: ", 0), 0u) << err;
        EXPECT_NE(err.find("display"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_FALSE(fs::exists(dir / "v.png"));
    }
}

// The chart's stored properties go into a property file and come back from one; a wrong one is
// bad input and leaves no picture.
TEST_F(PlotviaProcessTest, PropertiesAreSavedAndLoaded) {
    std::ofstream(dir / "in.properties") << "# plotvia properties 1\nShowScales=BOOL:0\n"
                                            "PlotOrientation=I4:0\n";
    ASSERT_EQ(Run("", "render good.csv -o c.png --properties in.properties --save-properties "
                      "out.properties"),
              0)
        << err;
    EXPECT_EQ(ReadFile(dir / "out.properties"), "# plotvia properties 1\n"
                                                "_Version=I4:65536\n"
                                                "BackColor=UI4:50331647\n"
                                                "BorderStyle=I2:0\n"
                                                "PlotType=I4:0\n"
                                                "PlotOrientation=I4:0\n"
                                                "AllowSelection=BOOL:0\n"
                                                "AllowScooters=BOOL:-1\n"
                                                "ShowScales=BOOL:0\n");
    EXPECT_TRUE(fs::exists(dir / "c.png"));
    fs::remove(dir / "c.png");

    std::ofstream(dir / "bad.properties") << "# plotvia properties 1\nShowScales=BOOL:0\n"
                                             "Colour=UI4:255\n";
    EXPECT_EQ(Run("", "render good.csv -o c.png --properties bad.properties"), 2);
    EXPECT_EQ(err, "plotvia render: bad.properties: Colour: not a property of this control\n");
    EXPECT_EQ(Run("", "render good.csv -o c.png --properties none.properties"), 2);
    EXPECT_EQ(err, "plotvia render: none.properties: cannot open: No such file or directory\n");
    EXPECT_FALSE(fs::exists(dir / "c.png"));
}

// Input that is not a regular file (a directory, a pipe that would block a reader for ever, the
// endless zero device) is refused at once with exit 2 and what it is; an output that is not a
// regular file is left as it was, and the picture of that run is not left behind.
TEST_F(PlotviaProcessTest, WhatIsNotARegularFileIsRefusedAndLeftAsItWas) {
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::ofstream(dir / "pumps.csv") << "flow,head\n0,10\n1,9\n";
    const struct {
        const char* arguments;
        int status;
        const char* message;
    } cases[] = {
        {"render good.csv -o c.png --annotate folder", 2, "folder: is a directory"},
        {"render folder -o c.png --chart custom", 2, "folder: is a directory"},
        {"render good.csv -o c.png --annotate /dev/zero", 2, "/dev/zero: is not a regular file"},
        {"render /dev/zero -o c.png --chart custom", 2, "/dev/zero: is not a regular file"},
        {"render good.csv -o c.png --properties folder", 2, "folder: is a directory"},
        {"render good.csv -o c.png --properties pipe", 2, "pipe: is not a regular file"},
        {"render good.csv -o c.png --save-properties pipe", 1,
         "pipe: cannot write: is not a regular file"},
        {"render good.csv -o c.png --save-properties folder", 1,
         "folder: cannot write: is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Run("", c.arguments), c.status) << err;
        EXPECT_EQ(err, std::string("plotvia render: ") + c.message + "\n");
        EXPECT_FALSE(fs::exists(dir / "c.png")) << "no picture";
    }
    EXPECT_EQ(fs::symlink_status(dir / "pipe").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_empty(dir / "folder"));

    // A registry file that is a pipe, or behind a link to one, is neither read nor replaced.
    fs::create_symlink("pipe", dir / "registry-link");
    for (const char* registry : {"pipe", "registry-link"}) {
        EXPECT_EQ(Run("", "register", (dir / registry).string()), 1) << registry;
        EXPECT_NE(err.find(std::string(registry) + ": is not a regular file"), std::string::npos)
            << err;
    }
    EXPECT_EQ(fs::symlink_status(dir / "pipe").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(dir / "registry-link"));

    // Through a link to a regular file, the file takes the properties and the link stays.
    std::ofstream(dir / "saved.properties") << "old";
    fs::create_symlink("saved.properties", dir / "link.properties");
    ASSERT_EQ(Run("", "render good.csv -o c.png --save-properties link.properties"), 0) << err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.properties"));
    EXPECT_EQ(ReadFile(dir / "saved.properties").rfind("# plotvia properties 1\n", 0), 0u);
}

// A write that the system refuses (here a file-size limit; a full disk takes the same path) is
// reported with the system's reason, and leaves no file.
TEST_F(PlotviaProcessTest, AFailedWriteSaysWhy) {
    const std::string command = "cd '" + dir.string() + "' && trap '' XFSZ && ulimit -f 2 && " +
                                "PLOTVIA_REGISTRY=memory '" + PLOTVIA_EXE +
                                "' render good.csv -o c.png 2>stderr.txt";
    const int status = std::system(("bash -c \"" + command + "\"").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(ReadFile(dir / "stderr.txt"),
              "plotvia render: c.png: cannot write the picture: File too large\n");
    fs::remove(dir / "stderr.txt");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "only the data";
}

// register writes the classes into the registry file hosts read, with the control's name in the
// language the "Locale" setting names (from the resource module next to the command).
TEST_F(PlotviaProcessTest, RegisterAndUnregisterTheChartsClasses) {
    const std::string registry = (dir / "registry").string();
    std::ofstream(registry) << "plotvia-registry 1\n"
                               "[HKEY_CURRENT_USER\\Software\\Brennick\\Tellor Localization]\n"
                               "\"Locale\"=sz:\"407\"\n";
    ASSERT_EQ(Run("", "register", registry), 0) << err;
    EXPECT_EQ(out, "registered the chart's classes and the type library KvPlotvias 1.0 in " +
                       registry + "\n");
    EXPECT_EQ(err, "");
    std::string text = ReadFile(registry);
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Norvane.Plotvia.1\\CLSID]"),
              std::string::npos);
    EXPECT_NE(text.find("@=sz:\"Plotvia-Diagrammsteuerelement\""), std::string::npos);
    EXPECT_NE(text.find("Norvane.ToolTips.1"), std::string::npos);

    ASSERT_EQ(Run("", "unregister", registry), 0) << err;
    EXPECT_EQ(out, "removed the chart's classes and the type library KvPlotvias 1.0 from " +
                       registry + "\n");
    text = ReadFile(registry);
    EXPECT_EQ(text.find("Norvane."), std::string::npos);
    EXPECT_NE(text.find("\"Locale\"=sz:\"407\""), std::string::npos); // the rest stays
    EXPECT_EQ(Run("", "unregister", registry), 1);
    EXPECT_EQ(err, "plotvia unregister: the type library KvPlotvias 1.0 is not registered in " +
                       registry + " (0x80040200)\n");
    EXPECT_EQ(Run("", "register now", registry), 2);
    EXPECT_EQ(err, "plotvia register: unexpected argument 'now' (try --help)\n");
}

} // namespace
