// A connection to a PostgreSQL server through libpq, given a postgresql:// URL (the password,
// when there is one, comes from the URL or PGPASSWORD as libpq reads them, and never appears in
// a message). The session reads times in UTC and writes numbers so that they read back exactly.
#pragma once

#include "sources/KvSqlConnection.h"

#include <functional>

struct pg_conn;

class KvPostgresConnection : public KvSqlConnection {
public:
    // Null with error set (the server's or libpq's message) when the server cannot be reached or
    // refuses the connection.
    static std::unique_ptr<KvPostgresConnection> Open(const std::string& url, std::string& error);
    ~KvPostgresConnection() override;

    std::unique_ptr<Rows> Query(const std::string& sql, const std::vector<Value>& params,
                                std::string& error) override;
    std::string Placeholder(int n) const override { return "$" + std::to_string(n); }

    // One statement of a batch run on several connections at once.
    struct Job {
        std::string sql;
        std::vector<Value> params;
    };
    // Runs every job on one of the connections, as many at a time as there are connections, and
    // hands each job's rows to done (on this thread, in the order the jobs finish; index is the
    // job's). False with error set when a job fails or done answers false: the jobs still
    // running are cancelled.
    static bool RunAll(const std::vector<KvPostgresConnection*>& connections,
                       const std::vector<Job>& jobs,
                       const std::function<bool(std::size_t index, Rows& rows)>& done,
                       std::string& error);

private:
    explicit KvPostgresConnection(pg_conn* connection) : m_connection(connection) {}
    pg_conn* m_connection;
};
