#include "sources/KvSqliteReader.h"

#include "sources/KvColumnReducer.h"
#include "sources/KvTableUrl.h"

#include <sqlite3.h>

#include <algorithm>
#include <thread>

namespace {

using Value = KvSqlConnection::Value;

// What the aggregate of one slice keeps while SQLite steps through its rows.
struct SliceJob {
    SliceJob(KvTimeColumn time, const std::vector<LONGLONG>& starts, KvSampleRecords& out)
        : timeColumn(std::move(time)), row(timeColumn), reducer(starts, out) {}
    KvTimeColumn timeColumn;
    KvRowSample row;
    KvColumnReducer reducer;
    std::string error;
    LONGLONG last = 0;
    long long rows = 0;
};

KvSqlConnection::Cell CellOf(sqlite3_value* v) {
    KvSqlConnection::Cell cell;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        cell.type = Value::Type::Integer;
        cell.integer = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        cell.type = Value::Type::Real;
        cell.real = sqlite3_value_double(v);
        break;
    case SQLITE_NULL:
        break;
    default:
        cell.type = Value::Type::Text;
        cell.text = std::string_view(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                     static_cast<size_t>(sqlite3_value_bytes(v)));
        break;
    }
    return cell;
}

void Step(sqlite3_context* context, int, sqlite3_value** argv) {
    auto* job = static_cast<SliceJob*>(sqlite3_user_data(context));
    if (!job->error.empty())
        return;
    tagSampleStruct sample;
    if (!job->row.Read(CellOf(argv[0]), CellOf(argv[1]), CellOf(argv[2]), sample, job->error)) {
        sqlite3_result_error(context, job->error.c_str(), -1);
        return;
    }
    if (job->rows > 0 && sample.time < job->last) {
        job->error = "the rows do not come in time order";
        sqlite3_result_error(context, job->error.c_str(), -1);
        return;
    }
    job->last = sample.time;
    ++job->rows;
    job->reducer.Add(sample);
}

void Final(sqlite3_context* context) {
    auto* job = static_cast<SliceJob*>(sqlite3_user_data(context));
    job->reducer.Finish();
    sqlite3_result_int64(context, job->rows);
}

// Slices of about equal numbers of columns, at least this many columns each.
constexpr std::size_t kColumnsPerSlice = 64;

} // namespace

KvSqliteReader::KvSqliteReader(KvTableSpec spec, std::unique_ptr<KvSqliteConnection> connection,
                               std::string path)
    : KvTableReader(std::move(spec), std::move(connection)), m_path(std::move(path)) {}

std::unique_ptr<KvTableReader> KvSqliteReader::Connect(const KvTableSpec& spec,
                                                       std::string& error) {
    const std::string path = KvTableUrl::SqlitePath(spec.url);
    auto connection = KvSqliteConnection::Open(path, error);
    if (connection == nullptr)
        return nullptr;
    return std::unique_ptr<KvTableReader>(new KvSqliteReader(spec, std::move(connection), path));
}

// SQLite keeps what a row holds, whatever the column declares: a text value, or a time of
// another storage than the first, cannot be read.
std::string KvSqliteReader::UnreadableCountSql(const Tag& tag) const {
    return "count(*) FILTER (WHERE typeof(" + ValueSql(tag) + ") = 'text')";
}

bool KvSqliteReader::ReduceSlice(KvSqliteConnection& connection, const std::string& sql,
                                 const std::vector<Value>& params,
                                 const std::vector<LONGLONG>& starts, KvSampleRecords& out,
                                 std::string& error) {
    SliceJob job(TimeColumn(), starts, out);
    if (sqlite3_create_function_v2(connection.Handle(), "plotvia_reduce", 3, SQLITE_UTF8, &job,
                                   nullptr, Step, Final, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(connection.Handle());
        return false;
    }
    std::string message;
    auto rows = connection.Query(sql, params, message);
    const bool ran = rows != nullptr && rows->Next();
    if (!job.error.empty())
        error = job.error;
    else if (!ran)
        error = rows == nullptr ? message : rows->Error();
    return error.empty();
}

bool KvSqliteReader::ReduceRange(const Tag& tag, const Value& lo, const Value& hi,
                                 const std::vector<LONGLONG>& starts, KvSampleRecords& out,
                                 std::string& error) {
    // Slices that start at column starts, so that each column is one slice's.
    const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t slices = std::clamp<std::size_t>(starts.size() / kColumnsPerSlice, 1,
                                                       std::min<std::size_t>(8, hardware));
    std::vector<Value> bounds{lo};
    for (std::size_t i = 1; i < slices; ++i)
        bounds.push_back(TimeColumn().Bound(starts[i * starts.size() / slices]));
    bounds.push_back(hi);

    std::vector<std::string> sqls(slices);
    std::vector<std::vector<Value>> params(slices);
    for (std::size_t i = 0; i < slices; ++i)
        sqls[i] = "SELECT plotvia_reduce(t, v, q) FROM (SELECT " + SelectList(tag) + " FROM " +
                  TableSql() + " WHERE " + RangeSql(tag, params[i], bounds[i], bounds[i + 1]) +
                  " ORDER BY 1)";
    std::vector<KvSampleRecords> parts(slices);
    std::vector<std::string> errors(slices);
    std::vector<std::unique_ptr<KvSqliteConnection>> connections(slices);
    auto run = [&](std::size_t i) {
        KvSqliteConnection* connection = static_cast<KvSqliteConnection*>(&Connection());
        if (i > 0) {
            connections[i] = KvSqliteConnection::Open(m_path, errors[i]);
            connection = connections[i].get();
        }
        if (connection != nullptr)
            ReduceSlice(*connection, sqls[i], params[i], starts, parts[i], errors[i]);
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < slices; ++i)
        threads.emplace_back(run, i);
    run(0);
    for (std::thread& t : threads)
        t.join();
    for (std::size_t i = 0; i < slices; ++i) {
        if (!errors[i].empty()) {
            error = Failed(errors[i]);
            return false;
        }
        CountFetched(static_cast<long long>(parts[i].size()));
        out.insert(out.end(), parts[i].begin(), parts[i].end());
    }
    return true;
}
