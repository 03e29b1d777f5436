// A PostgreSQL server of the test's own: a new cluster in a temporary folder (initdb), started
// on a free port (pg_ctl) and stopped and removed when the server goes. The server runs as the
// current user, or, when that is root (which initdb refuses), as the system user postgres in a
// folder that user may write. Any failure to set it up fails the test that asked for it.
#pragma once

#include <string>

class PostgresServer {
public:
    // The one server of the test program, started on first use; stopped at exit.
    static PostgresServer& Shared();

    bool Running() const { return m_running; }
    const std::string& Error() const { return m_error; }
    int Port() const { return m_port; }
    // postgresql://postgres@127.0.0.1:PORT/postgres
    std::string Url() const;
    // Runs SQL as the superuser; false with Error() set on failure.
    bool Execute(const std::string& sql);
    // Loads CSV text (no header) into a table with COPY.
    bool Copy(const std::string& table, const std::string& csv);

    ~PostgresServer();

private:
    PostgresServer();
    bool Start();
    bool Run(const std::string& command);

    std::string m_folder;
    std::string m_runAs; // "" or the user the server runs as
    std::string m_bin;
    int m_port = 0;
    bool m_running = false;
    std::string m_error;
};
