/*
 * Builds a throwaway PostgreSQL cluster with the server's own command line tools and talks to it
 * through libpq. The first call of Shared runs Start, whose steps build on each other: find the
 * programs, make the folder, choose the user and port, run initdb, start the server, and last
 * leave a watcher process behind. The first step that fails leaves its reason in m_error and ends
 * the setup. Execute and Copy each open a connection for one call, so session state such as
 * temporary tables does not carry over.
 */
#include "PostgresServer.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The newest server of the system's PostgreSQL packages (/usr/lib/postgresql/VERSION/bin).
std::string ServerBin() {
    namespace fs = std::filesystem;
    std::string best;
    // Versions are compared as numbers, so 16 wins over 9, which as text would sort last. If the
    // folder is missing, ec takes the error, the loop does not run and the result is empty.
    int version = -1;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const fs::path bin = entry.path() / "bin";
        const int v = std::atoi(entry.path().filename().c_str());
        if (fs::exists(bin / "initdb") && fs::exists(bin / "pg_ctl") && v > version) {
            version = v;
            best = bin.string();
        }
    }
    return best;
}

// A process that waits for this one to end, however it ends, and then runs command: the server
// is stopped even when a test crashes.
void StopWhenGone(const std::string& command) {
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const pid_t child = fork();
    if (child == 0) {
        // The child must drop its own copy of the write end, or the read below would never see the
        // end of the pipe.
        close(fds[1]);
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != fds[0])
                close(fd);
        char c;
        // Nothing is ever written: read blocks until the kernel closes the parent's write end,
        // then returns 0.
        while (read(fds[0], &c, 1) > 0) {
        }
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(1);
    }
    close(fds[0]); // the write end stays open for as long as this process lives
}

int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

// Adds quotes for the shell but escapes nothing, so s must not contain a single quote.
std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

} // namespace

PostgresServer& PostgresServer::Shared() {
    // Built once: after a failed start, later calls get the same stopped server with its error,
    // not another try.
    static PostgresServer server;
    return server;
}

PostgresServer::PostgresServer() {
    m_running = Start();
}

std::string PostgresServer::Url() const {
    return "postgresql://postgres@127.0.0.1:" + std::to_string(m_port) + "/postgres";
}

bool PostgresServer::Run(const std::string& command) {
    // Each command overwrites setup.log, so it holds the output of the latest one only.
    const std::string line = (m_runAs.empty() ? "" : "runuser -u " + m_runAs + " -- ") + command +
                             " >" + Quoted(m_folder + "/setup.log") + " 2>&1";
    if (std::system(line.c_str()) == 0)
        return true;
    m_error = "failed: " + command + " (see " + m_folder + "/setup.log)";
    return false;
}

bool PostgresServer::Start() {
    m_bin = ServerBin();
    if (m_bin.empty()) {
        m_error = "no PostgreSQL server under /usr/lib/postgresql (install postgresql)";
        return false;
    }
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char folder[] = "/tmp/plotvia-pg-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        m_error = "cannot make a temporary folder";
        return false;
    }
    m_folder = folder;
    if (geteuid() == 0) {
        const passwd* user = getpwnam("postgres");
        if (user == nullptr) {
            m_error = "running as root, and there is no user postgres to run the server as";
            return false;
        }
        m_runAs = "postgres";
        // mkdtemp makes a folder that only its owner, here root, can enter; initdb running as
        // postgres could not use it otherwise.
        if (chown(folder, user->pw_uid, user->pw_gid) != 0) {
            m_error = "cannot give the temporary folder to postgres";
            return false;
        }
    }
    m_port = FreePort();
    const std::string data = m_folder + "/data";
    if (!Run(m_bin + "/initdb -D " + Quoted(data) + " -A trust -U postgres --no-sync -E UTF8"))
        return false;
    // The quoted folder ends up inside Quoted(options): in 'a -k '/tmp/x' -c b' the inner quotes
    // close and reopen the outer ones, and the shell still sees one word because the path has no
    // spaces.
    const std::string options = "-p " + std::to_string(m_port) + " -k " + Quoted(m_folder) +
                                " -c listen_addresses=127.0.0.1 -c fsync=off"
                                " -c synchronous_commit=off -c full_page_writes=off";
    // With -w pg_ctl returns only when the server is ready, or fails after 60 seconds, so callers
    // can connect as soon as Start is true.
    if (!Run(m_bin + "/pg_ctl -D " + Quoted(data) + " -l " + Quoted(m_folder + "/server.log") +
             " -w -t 60 -o " + Quoted(options) + " start"))
        return false;
    StopWhenGone((m_runAs.empty() ? "" : "runuser -u " + m_runAs + " -- ") + m_bin + "/pg_ctl -D " +
                 Quoted(data) + " -m immediate -w stop >/dev/null 2>&1; rm -rf " +
                 Quoted(m_folder));
    return true;
}

PostgresServer::~PostgresServer() {
    if (m_running)
        Run(m_bin + "/pg_ctl -D " + Quoted(m_folder + "/data") + " -m immediate -w stop");
    // Also runs after a failed start, when there may be a folder but no server.
    if (!m_folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
}

bool PostgresServer::Execute(const std::string& sql) {
    PGconn* c = PQconnectdb(Url().c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, sql.c_str());
        // Commands without rows give the first status, queries the second, even when they find
        // nothing.
        ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!ok)
            m_error = PQresultErrorMessage(r);
        PQclear(r);
    } else {
        m_error = PQerrorMessage(c);
    }
    // Needed after a failed connection too, since PQconnectdb still hands out an object to free.
    PQfinish(c);
    return ok;
}

bool PostgresServer::Copy(const std::string& table, const std::string& csv) {
    PGconn* c = PQconnectdb(Url().c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, ("COPY " + table + " FROM STDIN WITH (FORMAT csv)").c_str());
        ok = PQresultStatus(r) == PGRES_COPY_IN;
        PQclear(r);
        ok = ok && PQputCopyData(c, csv.data(), static_cast<int>(csv.size())) == 1 &&
             PQputCopyEnd(c, nullptr) == 1;
        // The server's verdict on the rows arrives here: PQputCopyData only queues the text, so a
        // malformed line shows up in this result.
        r = PQgetResult(c);
        ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok)
            m_error = PQerrorMessage(c);
        PQclear(r);
        while ((r = PQgetResult(c)) != nullptr)
            PQclear(r);
    } else {
        m_error = PQerrorMessage(c);
    }
    PQfinish(c);
    return ok;
}
