// plotvia::Chart printed: to a real CUPS server the test starts on a free port, with a printer
// whose backend keeps each job in a file, and to PDF and PostScript files. The printed page is
// A4 with the chart's texts on it; a printer that is not there is an error that names it.
#include "plotvia/Chart.h"

#include "platform/sys/RegistryStore.h"
#include "tests/RequireAll.h"
#include "tests/gdi/DocumentReaders.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
// With TZ set to UTC the four hours of samples run from 00:00 to 04:00, so the 02:00 looked for on
// the printed page is kStart + 7200.
constexpr double kStart = 1772409600.0; // 2026-03-02 00:00 UTC

// A CUPS server of the test's own: its files under a temporary directory, listening on a free
// port of the loopback interface, with one printer, "plotvia-test", whose backend writes each
// job it gets to out/page.pdf. Stopped and removed with the object.
class PrivateCupsServer {
public:
    // The order matters: directories, configuration and backend must exist before cupsd starts,
    // and lpadmin needs the server listening. Ok() stays false when the server does not come up or
    // lpadmin fails, so check it before printing.
    PrivateCupsServer()
        : m_dir(fs::temp_directory_path() / ("plotvia-cups-" + std::to_string(getpid()))) {
        // A directory left by an earlier process with the same id would make create_symlink below
        // throw, because the link would exist already.
        fs::remove_all(m_dir);
        for (const char* sub :
             {"etc", "spool", "tmp", "cache", "state", "log", "out", "bin/backend"})
            fs::create_directories(m_dir / sub);
        fs::permissions(m_dir / "tmp", fs::perms::all | fs::perms::sticky_bit);
        // ServerBin is the test's own bin directory so that cupsd finds the copy backend there;
        // the link supplies the installed helper programs it also looks for under ServerBin.
        fs::create_symlink("/usr/lib/cups/daemon", m_dir / "bin/daemon");
        m_port = FreePort();
        Write("etc/cupsd.conf", "Listen 127.0.0.1:" + std::to_string(m_port) +
                                    "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                    "DefaultAuthType None\n"
                                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                    "<Policy default>\n  <Limit All>\n    Order allow,deny\n"
                                    "    Allow all\n  </Limit>\n</Policy>\n");
        std::string files;
        for (const auto& [key, sub] : {std::pair{"ServerRoot", "etc"},
                                       {"RequestRoot", "spool"},
                                       {"TempDir", "tmp"},
                                       {"CacheDir", "cache"},
                                       {"StateDir", "state"},
                                       {"ServerBin", "bin"}})
            files += std::string(key) + " " + (m_dir / sub).string() + "\n";
        files += "ErrorLog " + (m_dir / "log/error_log").string() + "\nDataDir /usr/share/cups\n";
        Write("etc/cups-files.conf", files);
        // Run by the server as root (its mode is 0700): the job's data, given as a file or on
        // standard input, goes to the path after "copy:".
        Write("bin/backend/copy",
              "#!/bin/sh\n"
              "[ $# -eq 0 ] && { echo 'direct copy \"Unknown\" \"Keeps each job\"'; exit 0; }\n"
              "out=\"${DEVICE_URI#copy:}\"\n"
              "if [ -n \"$6\" ]; then cat \"$6\" >\"$out.part\"; else cat >\"$out.part\"; fi &&\n"
              "mv \"$out.part\" \"$out\"\n");
        fs::permissions(m_dir / "bin/backend/copy", fs::perms::owner_all);
        const std::string conf = (m_dir / "etc/cupsd.conf").string();
        const std::string filesConf = (m_dir / "etc/cups-files.conf").string();
        // -f keeps cupsd in the foreground, so m_pid is the server itself, which the destructor
        // signals and waits for.
        m_pid = Spawn({"/usr/sbin/cupsd", "-f", "-c", conf, "-s", filesConf});
        if (m_pid <= 0 || !WaitForPort())
            return;
        // The copy: scheme selects the backend file of that name. -E enables the queue and lets it
        // accept jobs, and raw passes the data on unfiltered, so page.pdf holds what the chart
        // sent.
        m_ok = readers::Run({"lpadmin", "-h", Server(), "-p", "plotvia-test", "-E", "-v",
                             "copy:" + Page(), "-m", "raw"},
                            "", true); // quiet: lpadmin warns that raw queues are old
    }
    // Waiting after SIGTERM makes sure the server has ended before its directory goes. The id must
    // be positive, because kill(0, ...) would signal the test's whole process group.
    ~PrivateCupsServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        fs::remove_all(m_dir);
    }
    bool Ok() const { return m_ok; }
    std::string Server() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string Page() const { return (m_dir / "out/page.pdf").string(); }

private:
    // sin_port is zero, so bind lets the kernel choose a port and getsockname reads it back;
    // closing the socket leaves the number for cupsd to bind.
    static int FreePort() {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
        close(s);
        return ntohs(a.sin_port);
    }
    // Makes up to 200 attempts 25 ms apart, about five seconds in all, with a new socket for each,
    // since one whose connect failed cannot be relied on for another.
    bool WaitForPort() const {
        for (int tries = 0; tries < 200; ++tries) {
            int s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(m_port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool up = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(s);
            if (up)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    // Returns 0 when the process cannot be started. posix_spawn does no PATH search, so argv[0]
    // must be a full path; args only borrows the strings of argv, which outlive the call.
    static pid_t Spawn(const std::vector<std::string>& argv) {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the next step reads it.
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(m_dir / name) << text;
    }

    fs::path m_dir;
    int m_port = 0;
    pid_t m_pid = 0;
    bool m_ok = false;
};

class ChartPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        // The time labels must not depend on the machine's zone; tzset makes the C library take up
        // the new value.
        setenv("TZ", "UTC", 1);
        tzset();
        dir = fs::temp_directory_path() / ("plotvia-print-" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::vector<double> t, v;
        for (int minute = 0; minute <= 240; ++minute) {
            t.push_back(kStart + 60.0 * minute);
            v.push_back(50.0 + 20.0 * std::sin(minute / 30.0));
        }
        chart.addTrend(t, v, {.name = "TI101", .unit = "degC"});
        chart.pump();
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    // Declared before the chart, so it is constructed first and destroyed last; both exist before
    // SetUp runs.
    plotvia::Session session{"headless"};
    plotvia::Chart chart{800, 500, {.title = "Reactor feed"}};
};

TEST_F(ChartPrintTest, APrinterOfACupsServerGetsThePage) {
    if (!fs::exists("/usr/sbin/cupsd"))
        PLOTVIA_SKIP_WITHOUT("no CUPS server (cups-daemon)");
    if (geteuid() != 0)
        PLOTVIA_SKIP_WITHOUT("a CUPS server of the test's own runs as root");
    PrivateCupsServer server;
    ASSERT_TRUE(server.Ok()) << "the test's CUPS server did not start";
    cupsSetServer(server.Server().c_str());
    const int job = chart.print("plotvia-test");
    EXPECT_GT(job, 0);
    // Waits up to about ten seconds. The backend writes page.pdf.part and renames it when done, so
    // a page.pdf that exists is complete.
    for (int tries = 0; tries < 400 && !fs::exists(server.Page()); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(fs::exists(server.Page())) << "the printer got no job";
    const std::string text = readers::PdfText(server.Page());
    for (const char* word : {"Reactor feed", "degC", "02:00"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in:\n" << text;
    // At 72 pixels to the inch a pixel is one point: 297 mm / 25.4 * 72 is 841.9 and 210 mm gives
    // 595.3, hence the tolerance of 1.
    const PixelSurface page = readers::PdfPage(server.Page(), 72);
    EXPECT_NEAR(page.Width(), 842, 1) << "A4 landscape for a wide chart";
    EXPECT_NEAR(page.Height(), 595, 1);

    try {
        // ADD_FAILURE, unlike FAIL, does not return, so the server setting below is put back even
        // when nothing is thrown.
        chart.print("no-such-printer");
        ADD_FAILURE() << "a printer that is not there";
    } catch (const plotvia::Error& e) {
        EXPECT_NE(std::string(e.what()).find("there is no printer named 'no-such-printer'"),
                  std::string::npos)
            << e.what();
    }
    cupsSetServer(nullptr);
}

TEST_F(ChartPrintTest, APrintedPageAsPdfOrPostScript) {
    chart.printToFile(dir / "page.pdf");
    EXPECT_NE(readers::PdfText((dir / "page.pdf").string()).find("Reactor feed"),
              std::string::npos);
    chart.printToFile(dir / "page.ps");
    const std::string ps = readers::ReadText((dir / "page.ps").string());
    // rfind from position 0 can match only at the start of the text, so this is a starts-with
    // check.
    EXPECT_EQ(ps.rfind("%!PS-Adobe", 0), 0u);
    EXPECT_NE(ps.find("%%DocumentMedia: 297x210mm 842 595"), std::string::npos)
        << ps.substr(0, 600);
    // The file name's extension chooses the format; one that is refused must leave no file behind.
    EXPECT_THROW(chart.printToFile(dir / "page.svg"), plotvia::Error);
    EXPECT_FALSE(fs::exists(dir / "page.svg"));
}

} // namespace
