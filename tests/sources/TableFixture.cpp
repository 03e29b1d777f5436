#include "TableFixture.h"

#include <sqlite3.h>

#include <filesystem>
#include <unistd.h>

TableFixture::TableFixture(Database database) : m_database(database) {
    if (database == Database::Sqlite) {
        char folder[] = "/tmp/plotvia-sqlite-XXXXXX";
        if (mkdtemp(folder) != nullptr)
            m_folder = folder;
    } else if (!PostgresServer::Shared().Running()) {
        m_error = PostgresServer::Shared().Error();
    }
}

TableFixture::~TableFixture() {
    if (!m_folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
}

bool TableFixture::Execute(const std::string& sql) {
    if (m_database == Database::Postgres) {
        if (PostgresServer::Shared().Execute(sql))
            return true;
        m_error = PostgresServer::Shared().Error();
        return false;
    }
    sqlite3* db = nullptr;
    bool ok = sqlite3_open((m_folder + "/data.db").c_str(), &db) == SQLITE_OK;
    char* message = nullptr;
    ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok)
        m_error = message != nullptr ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    sqlite3_close(db);
    return ok;
}

bool TableFixture::Create(const std::string& table, const std::string& columns,
                          const std::vector<std::string>& rows) {
    std::string sql =
        "DROP TABLE IF EXISTS " + table + "; CREATE TABLE " + table + " (" + columns + ");";
    for (std::size_t i = 0; i < rows.size(); i += 500) {
        sql += "INSERT INTO " + table + " VALUES ";
        for (std::size_t j = i; j < rows.size() && j < i + 500; ++j)
            sql += (j > i ? ",(" : "(") + rows[j] + ")";
        sql += ";";
    }
    return Execute("BEGIN; " + sql + " COMMIT;");
}

KvTableSettings TableFixture::Settings(const std::string& table) const {
    KvTableSettings settings;
    settings.url = m_database == Database::Sqlite ? "sqlite:" + m_folder + "/data.db"
                                                  : PostgresServer::Shared().Url();
    settings.table = table;
    settings.zone = "UTC";
    return settings;
}
