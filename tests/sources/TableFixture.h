// Tables for the source tests, the same rows in either database: a SQLite file in a temporary
// folder or a table of the test's own PostgreSQL server.
#pragma once

#include "PostgresServer.h"
#include "sources/KvTableSettings.h"

#include <string>
#include <vector>

enum class Database { Sqlite, Postgres };

inline const char* NameOf(Database d) {
    return d == Database::Sqlite ? "Sqlite" : "Postgres";
}

class TableFixture {
public:
    explicit TableFixture(Database database);
    ~TableFixture();

    // Creates table (dropping one of that name) with the columns as declared (SQL), and fills it
    // with rows, each the SQL literals of one row ("'TI101', 1767225600, 12.5, -1").
    bool Create(const std::string& table, const std::string& columns,
                const std::vector<std::string>& rows);
    // Runs a statement; false with Error() on failure.
    bool Execute(const std::string& sql);
    // The settings of a table of this database.
    KvTableSettings Settings(const std::string& table) const;
    const std::string& Error() const { return m_error; }
    Database Which() const { return m_database; }

private:
    Database m_database;
    std::string m_folder;
    std::string m_error;
};
