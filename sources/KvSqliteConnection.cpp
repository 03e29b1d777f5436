/*
 * Runs read-only statements on a SQLite file and hands out their rows through the general
 * connection interface. Opening also probes the schema, so a connection that comes back has
 * already read the file once. A query is prepared, gets its parameters bound and passes the
 * statement to a row object, which steps it on demand and finalizes it when destroyed. The rows
 * borrow the connection's handle for stepping and for error messages, so they must be gone before
 * the connection is.
 */
#include "sources/KvSqliteConnection.h"

#include <sqlite3.h>

#include <cctype>

namespace {

class SqliteRows : public KvSqlConnection::Rows {
public:
    SqliteRows(sqlite3* db, sqlite3_stmt* statement) : m_db(db), m_statement(statement) {}
    ~SqliteRows() override { sqlite3_finalize(m_statement); }

    bool Next() override {
        // Stepping a finished statement again would restart it from the first row, so the end is
        // remembered and later calls keep returning false.
        if (m_done)
            return false;
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        m_done = true;
        // The message belongs to the connection and the next call on it may replace it, so it is
        // copied at once.
        if (rc != SQLITE_DONE)
            m_error = sqlite3_errmsg(m_db);
        return false;
    }
    const std::string& Error() const override { return m_error; }
    int Columns() const override { return sqlite3_column_count(m_statement); }
    std::string Name(int column) const override {
        const char* name = sqlite3_column_name(m_statement, column);
        return name != nullptr ? name : "";
    }
    std::string DeclaredName(int column) const override {
        const char* type = sqlite3_column_decltype(m_statement, column);
        return type != nullptr ? type : "";
    }
    // By the column's affinity, from its declared type as SQLite reads it.
    KvSqlConnection::ColumnType Declared(int column) const override {
        // Expressions have no declared type; they give an empty name here and end as Unknown.
        std::string type = DeclaredName(column);
        for (char& c : type)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        using T = KvSqlConnection::ColumnType;
        // The order of the tests matters, as in SQLite's own affinity rules: "FLOATING POINT"
        // contains INT and so counts as Integer, although FLOA would match further down.
        if (type.find("INT") != std::string::npos)
            return T::Integer;
        if (type.find("CHAR") != std::string::npos || type.find("CLOB") != std::string::npos ||
            type.find("TEXT") != std::string::npos)
            return T::Text;
        if (type.find("REAL") != std::string::npos || type.find("FLOA") != std::string::npos ||
            type.find("DOUB") != std::string::npos)
            return T::Real;
        return T::Unknown; // NUMERIC, DATETIME, none: what each row holds decides
    }
    KvSqlConnection::Value::Type TypeOf(int column) const override {
        using T = KvSqlConnection::Value::Type;
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            return T::Integer;
        case SQLITE_FLOAT:
            return T::Real;
        case SQLITE_NULL:
            return T::Null;
        default:
            return T::Text; // text, and a blob read as its bytes
        }
    }
    long long Integer(int column) const override {
        return sqlite3_column_int64(m_statement, column);
    }
    double Real(int column) const override { return sqlite3_column_double(m_statement, column); }
    std::string_view Text(int column) const override {
        // The text is fetched before its length because fetching may convert the cell, and the
        // byte count must describe the converted form. The view points into SQLite's memory and
        // ends with the next step or the finalizing. A null cell gives an empty view.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return text != nullptr
                   ? std::string_view(
                         text, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)))
                   : std::string_view();
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement;
    bool m_done = false;
    std::string m_error;
};

bool Bind(sqlite3_stmt* statement, const std::vector<KvSqlConnection::Value>& params) {
    using T = KvSqlConnection::Value::Type;
    for (std::size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers parameters from 1, so params[0] goes to ?1. A value with no matching
        // placeholder fails with a range error.
        const int n = static_cast<int>(i + 1);
        const KvSqlConnection::Value& p = params[i];
        int rc = SQLITE_OK;
        switch (p.type) {
        case T::Null:
            rc = sqlite3_bind_null(statement, n);
            break;
        case T::Integer:
            rc = sqlite3_bind_int64(statement, n, p.integer);
            break;
        case T::Real:
            rc = sqlite3_bind_double(statement, n, p.real);
            break;
        case T::Text:
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's params need not
            // outlive Query even though the rows are stepped later.
            rc = sqlite3_bind_text(statement, n, p.text.data(), static_cast<int>(p.text.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

} // namespace

std::unique_ptr<KvSqliteConnection> KvSqliteConnection::Open(const std::string& path,
                                                             std::string& error) {
    // Connections on several threads would otherwise meet at one lock per allocation, for
    // statistics nothing here reads. Only possible before SQLite starts.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
    // A name starting with "file:" would be read as a URI where SQLite is built to read them.
    const std::string name = path.rfind("file:", 0) == 0 ? "./" + path : path;
    // SQLITE_OPEN_NOMUTEX leaves out the connection's own lock, so one connection must not be used
    // by two threads at the same time.
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that holds the message and has to be closed.
        // Without a handle, only the result code can be turned into text.
        error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000); // a writer holding the file briefly is waited for
    // A file that is not a database fails at its first read, not at opening.
    char* message = nullptr;
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, &message) !=
        SQLITE_OK) {
        // The message is copied before its buffer is freed and before the handle that could supply
        // the fallback is closed.
        error = message != nullptr ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<KvSqliteConnection>(new KvSqliteConnection(db, path));
}

KvSqliteConnection::~KvSqliteConnection() {
    sqlite3_close(m_db);
}

std::unique_ptr<KvSqlConnection::Rows> KvSqliteConnection::Query(const std::string& sql,
                                                                 const std::vector<Value>& params,
                                                                 std::string& error) {
    sqlite3_stmt* statement = nullptr;
    // When preparing fails, SQLite leaves the statement null, so there is nothing to finalize on
    // this path.
    if (sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        error = sqlite3_errmsg(m_db);
        return nullptr;
    }
    if (!Bind(statement, params)) {
        // The message is taken before finalizing, and the statement is released here because no
        // row object owns it yet.
        error = sqlite3_errmsg(m_db);
        sqlite3_finalize(statement);
        return nullptr;
    }
    return std::make_unique<SqliteRows>(m_db, statement);
}
