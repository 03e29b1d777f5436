// A connection to a SQLite file, opened for reading only: the file is never created or changed.
#pragma once

#include "sources/KvSqlConnection.h"

struct sqlite3;

class KvSqliteConnection : public KvSqlConnection {
public:
    // Opens path (a file name, never read as a URI). Null with error set when it cannot be
    // opened or is not a database.
    static std::unique_ptr<KvSqliteConnection> Open(const std::string& path, std::string& error);
    ~KvSqliteConnection() override;

    std::unique_ptr<Rows> Query(const std::string& sql, const std::vector<Value>& params,
                                std::string& error) override;
    std::string Placeholder(int n) const override { return "?" + std::to_string(n); }
    // For functions of the reader's own that the statements call.
    sqlite3* Handle() const { return m_db; }
    const std::string& Path() const { return m_path; }

private:
    KvSqliteConnection(sqlite3* db, std::string path) : m_db(db), m_path(std::move(path)) {}
    sqlite3* m_db;
    std::string m_path;
};
