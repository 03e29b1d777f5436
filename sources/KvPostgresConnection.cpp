/*
 * Runs SQL through libpq, either one statement at a time with Query or a batch over several
 * connections with RunAll. Both send parameters as text and receive text results, which
 * PostgresRows owns and converts as columns are read. Open sets up the session before handing the
 * connection out, so the conversions can rely on its date and number formats. RunAll keeps one
 * statement in flight per connection, waits on all their sockets in a single thread, and gives a
 * connection its next job once its last result is drained.
 */
#include "sources/KvPostgresConnection.h"

#include <libpq-fe.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <poll.h>

namespace {

// Type identifiers of the server's built-in types (pg_type.oid), which never change.
enum : Oid {
    kBool = 16,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kFloat4 = 700,
    kFloat8 = 701,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestampZone = 1184,
    kNumeric = 1700,
};

// Makes a message fit on one line; null gives an empty string. The break-and-tab pairs go first,
// since replacing the breaks alone would leave the tabs behind.
std::string Trimmed(const char* message) {
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    // libpq puts a tab after a line break of its own messages
    for (std::size_t at = 0; (at = text.find("\n\t", at)) != std::string::npos;)
        text.replace(at, 2, " ");
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

// Owns a complete result that already sits in memory, so Next only moves an index. Column names
// and declared types can be asked for at once, but values need a successful Next first.
class PostgresRows : public KvSqlConnection::Rows {
public:
    explicit PostgresRows(PGresult* result) : m_result(result), m_rows(PQntuples(result)) {}
    ~PostgresRows() override { PQclear(m_result); }

    bool Next() override { return ++m_row < m_rows; }
    const std::string& Error() const override { return m_error; }
    int Columns() const override { return PQnfields(m_result); }
    std::string Name(int column) const override {
        const char* name = PQfname(m_result, column);
        return name != nullptr ? name : "";
    }
    KvSqlConnection::ColumnType Declared(int column) const override {
        using T = KvSqlConnection::ColumnType;
        switch (PQftype(m_result, column)) {
        case kInt2:
        case kInt4:
        case kInt8:
            return T::Integer;
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return T::Real;
        case kText:
        case kVarchar:
        case kBpchar:
            return T::Text;
        case kTimestamp:
            return T::Timestamp;
        case kTimestampZone:
            return T::TimestampZone;
        default:
            return T::Other;
        }
    }
    std::string DeclaredName(int column) const override {
        switch (PQftype(m_result, column)) {
        case kBool:
            return "boolean";
        case kInt2:
            return "smallint";
        case kInt4:
            return "integer";
        case kInt8:
            return "bigint";
        case kFloat4:
            return "real";
        case kFloat8:
            return "double precision";
        case kNumeric:
            return "numeric";
        case kText:
            return "text";
        case kVarchar:
            return "character varying";
        case kBpchar:
            return "character";
        case kDate:
            return "date";
        case kTimestamp:
            return "timestamp without time zone";
        case kTimestampZone:
            return "timestamp with time zone";
        default:
            return "type " + std::to_string(PQftype(m_result, column));
        }
    }
    KvSqlConnection::Value::Type TypeOf(int column) const override {
        using T = KvSqlConnection::Value::Type;
        if (PQgetisnull(m_result, m_row, column))
            return T::Null;
        // Types without a number kind, such as boolean, date and the timestamps, are handed over
        // as the server's text.
        switch (Declared(column)) {
        case KvSqlConnection::ColumnType::Integer:
            return T::Integer;
        case KvSqlConnection::ColumnType::Real:
            return T::Real;
        default:
            return T::Text;
        }
    }
    long long Integer(int column) const override {
        // The text format gives zero-terminated digits. A null field reads as an empty string and
        // so as 0, which is why callers must ask TypeOf to tell the two apart.
        return std::strtoll(PQgetvalue(m_result, m_row, column), nullptr, 10);
    }
    // "NaN", "Infinity" and "-Infinity" read as such.
    double Real(int column) const override {
        return std::strtod(PQgetvalue(m_result, m_row, column), nullptr);
    }
    // The view points into the result and dies with this object; copy the text to keep it longer.
    std::string_view Text(int column) const override {
        return std::string_view(PQgetvalue(m_result, m_row, column),
                                static_cast<std::size_t>(PQgetlength(m_result, m_row, column)));
    }

private:
    PGresult* m_result;
    int m_rows;
    // Before the first row, so the first Next lands on row 0.
    int m_row = -1;
    // Stays empty: a failed statement is reported before a rows object is made.
    std::string m_error;
};

// Parameters as text, which the server reads by the type their place in the statement needs.
struct TextParams {
    std::vector<std::string> texts;
    // Pointers into texts, or null for an SQL NULL; they are valid only while this object lives
    // and texts is unchanged.
    std::vector<const char*> values;

    explicit TextParams(const std::vector<KvSqlConnection::Value>& params) {
        using T = KvSqlConnection::Value::Type;
        texts.reserve(params.size());
        for (const auto& p : params) {
            switch (p.type) {
            case T::Null:
                // An unused entry that keeps texts and params at the same index.
                texts.emplace_back();
                break;
            case T::Integer:
                texts.push_back(std::to_string(p.integer));
                break;
            case T::Real: {
                char buffer[32];
                // 17 significant digits bring back the same double: 0.1 is sent as
                // 0.10000000000000001.
                std::snprintf(buffer, sizeof buffer, "%.17g", p.real);
                texts.emplace_back(buffer);
                break;
            }
            case T::Text:
                texts.push_back(p.text);
                break;
            }
        }
        // A separate pass, after texts is complete: short strings keep their characters inside the
        // string object, so a vector that grew would leave earlier pointers dangling.
        for (std::size_t i = 0; i < params.size(); ++i)
            values.push_back(params[i].type == T::Null ? nullptr : texts[i].c_str());
    }
};

// Statements with rows and those without, such as SET, both count as success. The result is not
// freed here; that stays with the caller.
bool ResultFailed(PGresult* result, std::string& error) {
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        return false;
    error = Trimmed(PQresultErrorMessage(result));
    return true;
}

} // namespace

std::unique_ptr<KvPostgresConnection> KvPostgresConnection::Open(const std::string& url,
                                                                 std::string& error) {
    PGconn* connection = PQconnectdb(url.c_str());
    if (connection == nullptr || PQstatus(connection) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish frees it.
        // PQfinish accepts null.
        error = connection != nullptr ? Trimmed(PQerrorMessage(connection)) : "out of memory";
        PQfinish(connection);
        return nullptr;
    }
    // From here the object owns the connection, so a failed setup below closes it on return.
    std::unique_ptr<KvPostgresConnection> result(new KvPostgresConnection(connection));
    // Times with a zone come back in UTC and dates in ISO order; numbers as their shortest
    // exact text.
    std::vector<Value> none;
    // Several statements in one string work only because the parameter list is empty, which sends
    // them through PQexec; PQexecParams takes a single one.
    if (!result->Query("SET TimeZone = 'UTC'; SET DateStyle = 'ISO, YMD'; "
                       "SET extra_float_digits = 1; SET application_name = 'plotvia'",
                       none, error))
        return nullptr;
    return result;
}

KvPostgresConnection::~KvPostgresConnection() {
    PQfinish(m_connection);
}

std::unique_ptr<KvSqlConnection::Rows> KvPostgresConnection::Query(const std::string& sql,
                                                                   const std::vector<Value>& params,
                                                                   std::string& error) {
    PGresult* result = nullptr;
    if (params.empty()) {
        result = PQexec(m_connection, sql.c_str());
    } else {
        TextParams text(params);
        // The null type list lets the server infer each parameter's type, and the final 0 asks for
        // text results, which PostgresRows needs.
        result = PQexecParams(m_connection, sql.c_str(), static_cast<int>(params.size()), nullptr,
                              text.values.data(), nullptr, nullptr, 0);
    }
    // No result at all means libpq could not send the statement or ran out of memory, so the
    // message is on the connection and not on a result.
    if (result == nullptr) {
        error = Trimmed(PQerrorMessage(m_connection));
        return nullptr;
    }
    if (ResultFailed(result, error)) {
        PQclear(result);
        return nullptr;
    }
    return std::make_unique<PostgresRows>(result);
}

bool KvPostgresConnection::RunAll(const std::vector<KvPostgresConnection*>& connections,
                                  const std::vector<Job>& jobs,
                                  const std::function<bool(std::size_t, Rows&)>& done,
                                  std::string& error) {
    std::deque<std::size_t> waiting;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        waiting.push_back(i);
    // -1 marks an idle connection; the loop below ends when all are idle.
    std::vector<long> running(connections.size(), -1); // the job on each connection
    std::vector<PGresult*> results(connections.size(), nullptr);
    bool failed = false;
    // Gives connection c the oldest waiting job. After a failure, or with no job left, it does
    // nothing and the connection stays idle. With 3 connections and 5 jobs, jobs 0 to 2 start at
    // once and whichever connection finishes first takes job 3.
    auto send = [&](std::size_t c) {
        if (failed || waiting.empty())
            return;
        const std::size_t j = waiting.front();
        waiting.pop_front();
        // May go out of scope after the call: libpq has copied the parameters into its own send
        // buffer by then.
        TextParams text(jobs[j].params);
        if (!PQsendQueryParams(connections[c]->m_connection, jobs[j].sql.c_str(),
                               static_cast<int>(jobs[j].params.size()), nullptr, text.values.data(),
                               nullptr, nullptr, 0)) {
            error = Trimmed(PQerrorMessage(connections[c]->m_connection));
            failed = true;
            return;
        }
        running[c] = static_cast<long>(j);
    };
    for (std::size_t c = 0; c < connections.size(); ++c)
        send(c);
    auto busy = [&] {
        for (long j : running)
            if (j >= 0)
                return true;
        return false;
    };
    while (busy()) {
        std::vector<pollfd> fds;
        // Maps an entry of fds back to its connection, since idle ones are left out.
        std::vector<std::size_t> owner;
        for (std::size_t c = 0; c < connections.size(); ++c)
            if (running[c] >= 0) {
                fds.push_back(pollfd{PQsocket(connections[c]->m_connection), POLLIN, 0});
                owner.push_back(c);
            }
        // A signal is no failure: revents are still 0, so the pass below skips each connection and
        // the wait starts over.
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
            error = "cannot wait for the server";
            failed = true;
        }
        for (std::size_t k = 0; k < fds.size(); ++k) {
            const std::size_t c = owner[k];
            PGconn* pg = connections[c]->m_connection;
            if (!failed && (fds[k].revents & (POLLIN | POLLERR | POLLHUP)) == 0)
                continue;
            if (failed) { // stop what still runs and drain its results
                // PQcancel only asks the server to stop. The results must still be read to the end
                // below before the connection can take another statement.
                if (PGcancel* cancel = PQgetCancel(pg)) {
                    char buffer[256];
                    PQcancel(cancel, buffer, sizeof buffer);
                    PQfreeCancel(cancel);
                }
            } else if (!PQconsumeInput(pg)) {
                error = Trimmed(PQerrorMessage(pg));
                failed = true;
            }
            // Without this test PQgetResult would block on a half-received result and hold up the
            // other connections.
            if (!failed && PQisBusy(pg))
                continue;
            // Reading until null is required: libpq refuses a new statement on the connection
            // before that. The first result is kept and further ones are freed.
            while (PGresult* r = PQgetResult(pg)) { // every result of the statement, then null
                if (results[c] == nullptr)
                    results[c] = r;
                else
                    PQclear(r);
            }
            const std::size_t j = static_cast<std::size_t>(running[c]);
            running[c] = -1;
            PGresult* result = results[c];
            results[c] = nullptr;
            // Once failed is set, later results are dropped unread, so the errors of cancelled
            // statements do not replace the first message.
            if (!failed && result != nullptr && !ResultFailed(result, error)) {
                PostgresRows rows(result);
                // rows now owns the result and clears it; nulling the pointer prevents a second
                // PQclear below. The rows end with this block, so done must not keep a reference
                // to them.
                result = nullptr;
                if (!done(j, rows))
                    failed = true;
            } else if (!failed) {
                if (result == nullptr)
                    error = Trimmed(PQerrorMessage(pg));
                failed = true;
            }
            if (result != nullptr)
                PQclear(result);
            // The connection is idle and drained here, so it can take the next job at once.
            send(c);
        }
    }
    return !failed;
}
