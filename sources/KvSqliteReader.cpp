/*
 * Reads a table by letting SQLite call back into C++ aggregates, so that rows are counted, sampled
 * or reduced while a statement steps through them. Each kind of read cuts its range into slices
 * and gives each slice a job, which is the aggregate's user data and gathers its results. Parallel
 * gives every slice its own connection, and RunFunction registers the aggregate there and runs the
 * statement. The statement's own result is not used: after all threads are joined, the calling
 * method collects counts, times or samples from the jobs in slice order.
 */
#include "sources/KvSqliteReader.h"

#include "sources/KvColumnReducer.h"
#include "sources/KvTableUrl.h"

#include <sqlite3.h>

#include <algorithm>
#include <thread>

namespace {

using Value = KvSqlConnection::Value;

// Text and blobs become views into SQLite's memory, which holds only during the step call that
// received the value, so a job must copy whatever it keeps. A null value leaves the cell at its
// default type, Null.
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

// What the reduction of one slice keeps while SQLite steps through its rows.
struct ReduceJob {
    ReduceJob(KvTimeColumn time, KvQuality::Convention convention, bool uncertainAsBad,
              const std::vector<LONGLONG>& starts, const KvGapBreaker::Rule& gaps,
              KvSampleRecords& out)
        : timeColumn(std::move(time)), row(timeColumn, convention, uncertainAsBad),
          reducer(starts, out) {
        reducer.SetGaps(gaps);
    }
    // Members are constructed in the order of declaration, and row is built from timeColumn, so
    // timeColumn has to stay ahead of it.
    KvTimeColumn timeColumn;
    KvRowSample row;
    KvColumnReducer reducer;
    std::string error;
    // Meaningful once rows is above 0; until then the 0 is no real time and must not be compared
    // with.
    LONGLONG last = 0;
    long long rows = 0;
};

void ReduceStep(sqlite3_context* context, int, sqlite3_value** argv) {
    auto* job = static_cast<ReduceJob*>(sqlite3_user_data(context));
    // The first error is kept, and any further row is ignored so that it cannot overwrite the
    // message.
    if (!job->error.empty())
        return;
    tagSampleStruct sample;
    if (!job->row.Read(CellOf(argv[0]), CellOf(argv[1]), CellOf(argv[2]), sample, job->error)) {
        sqlite3_result_error(context, job->error.c_str(), -1);
        return;
    }
    // The reducer is fed in time order, and this checks it row by row instead of relying on the
    // statement. Equal times pass; only a step backwards fails.
    if (job->rows > 0 && sample.time < job->last) {
        job->error = "the rows do not come in time order";
        sqlite3_result_error(context, job->error.c_str(), -1);
        return;
    }
    job->last = sample.time;
    ++job->rows;
    job->reducer.Add(sample);
}

void ReduceFinal(sqlite3_context* context) {
    auto* job = static_cast<ReduceJob*>(sqlite3_user_data(context));
    // SQLite also calls the final function when a slice has no rows, so the reducer is finished
    // there too.
    job->reducer.Finish();
    sqlite3_result_int64(context, job->rows);
}

// What the summary of one slice counts: the rows by quality cell.
struct CountJob {
    std::vector<KvTableReader::QualityCount> counts;
    std::size_t last = 0; // where the previous row's cell was found
    long long rows = 0;
    std::string error;
};

// The times of the rows at positions p with p mod stride 0 or 1, in one slice.
struct TimesJob {
    explicit TimesJob(KvTimeColumn time) : timeColumn(std::move(time)) {}
    KvTimeColumn timeColumn;
    long long position = 0; // of the next row
    long long stride = 1;
    std::vector<std::pair<long long, LONGLONG>> times;
    std::string error;
};

void TimesStep(sqlite3_context* context, int, sqlite3_value** argv) {
    auto* job = static_cast<TimesJob*>(sqlite3_user_data(context));
    if (!job->error.empty())
        return;
    // Positions count the rows of the whole range, not of the slice. With stride 100, a slice that
    // starts at position 250 skips to 300 and 301 and then to 400 and 401. With stride 1 or 2
    // every row is kept. The position advances before the test, so skipped rows count as well.
    const long long p = job->position++;
    if (p % job->stride > 1)
        return;
    LONGLONG time = 0;
    if (!job->timeColumn.Read(CellOf(argv[0]), time)) {
        job->error = "a time that cannot be read";
        sqlite3_result_error(context, job->error.c_str(), -1);
        return;
    }
    job->times.emplace_back(p, time);
}

void TimesFinal(sqlite3_context* context) {
    // An aggregate has to return something; the times themselves are picked up from the job.
    sqlite3_result_int64(context, 0);
}

void CountStep(sqlite3_context* context, int, sqlite3_value** argv) {
    auto* job = static_cast<CountJob*>(sqlite3_user_data(context));
    if (!job->error.empty())
        return;
    double value = 0;
    KvRowSample::Raw raw;
    // The time in argv[0] is not looked at, so a row whose time cannot be read is still counted
    // here.
    if (!KvRowSample::ReadCells(CellOf(argv[1]), CellOf(argv[2]), value, raw, job->error)) {
        sqlite3_result_error(context, job->error.c_str(), -1);
        return;
    }
    auto same = [&](const KvTableReader::QualityCount& c) {
        return c.raw.kind == raw.kind && c.raw.code == raw.code;
    };
    // Neighbouring rows often share a quality, so the previous row's entry is tried before the
    // list is searched. The size test comes first because the list is empty at the first row. An
    // index is kept instead of a pointer, since adding an entry may move the others.
    if (job->last >= job->counts.size() || !same(job->counts[job->last])) {
        job->last = static_cast<std::size_t>(
            std::find_if(job->counts.begin(), job->counts.end(), same) - job->counts.begin());
        if (job->last == job->counts.size()) {
            job->counts.emplace_back();
            job->counts.back().raw = raw;
        }
    }
    KvTableReader::QualityCount& c = job->counts[job->last];
    ++c.rows;
    ++job->rows;
    // Rows without a value add to the row count but leave finite, min and max alone.
    if (raw.hasValue) {
        ++c.finite;
        c.min = std::min(c.min, value);
        c.max = std::max(c.max, value);
    }
}

void CountFinal(sqlite3_context* context) {
    sqlite3_result_int64(context, 0);
}

// Runs the statement of a function registered with its job on connection.
bool RunFunction(KvSqliteConnection& connection, const char* name, void* job,
                 void (*step)(sqlite3_context*, int, sqlite3_value**),
                 void (*final)(sqlite3_context*), const std::string& sql,
                 const std::vector<Value>& params, const std::string& jobError,
                 std::string& error) {
    // Passing no scalar function but a step and a final one makes this an aggregate, and the 3
    // matches the (t, v, q) of the statements. Registering the same name again replaces the
    // earlier function, so a pooled connection gets the job of the current read.
    if (sqlite3_create_function_v2(connection.Handle(), name, 3, SQLITE_UTF8, job, nullptr, step,
                                   final, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(connection.Handle());
        return false;
    }
    std::string message;
    // The rows are destroyed on return, which finalizes the statement. That matters for the next
    // read, because SQLite refuses to replace a function while statements are active on the
    // connection.
    auto rows = connection.Query(sql, params, message);
    // An aggregate without GROUP BY gives exactly one row, even over no input, so a single step
    // runs the whole slice and a missing row means failure.
    const bool ran = rows != nullptr && rows->Next();
    // jobError refers to the job's own string, so it is looked at only after the statement has
    // run.
    if (!jobError.empty())
        error = jobError;
    else if (!ran)
        error = rows == nullptr ? message : rows->Error();
    // Success is judged by the message alone, so error must be empty when the call starts.
    return error.empty();
}

// Slices of about equal numbers of columns, at least this many columns each.
constexpr std::size_t kColumnsPerSlice = 64;

} // namespace

KvSqliteReader::KvSqliteReader(KvTableSettings settings,
                               std::unique_ptr<KvSqliteConnection> connection, std::string path)
    : KvTableReader(std::move(settings), std::move(connection)), m_path(std::move(path)) {}

KvSqliteReader::~KvSqliteReader() = default;

std::unique_ptr<KvTableReader> KvSqliteReader::Connect(const KvTableSettings& settings,
                                                       std::string& error) {
    const std::string path = KvTableUrl::SqlitePath(settings.url);
    auto connection = KvSqliteConnection::Open(path, error);
    if (connection == nullptr)
        return nullptr;
    return std::unique_ptr<KvTableReader>(
        new KvSqliteReader(settings, std::move(connection), path));
}

std::size_t KvSqliteReader::Threads() const {
    // The core count may be reported as 0 when unknown, which the lower limit turns into 1. Six
    // cores give 3 threads, and sixteen or more give 8.
    return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 8);
}

bool KvSqliteReader::Parallel(std::size_t n, const Work& work, std::string& error) {
    std::vector<std::string> errors(n);
    // The reader's own connection serves slice 0, so n slices need n - 1 pooled ones. They are
    // opened before any thread starts, so the pool does not change while threads use it.
    while (m_pool.size() + 1 < n) {
        auto connection = KvSqliteConnection::Open(m_path, errors[0]);
        if (connection == nullptr) {
            error = Failed(errors[0]);
            return false;
        }
        m_pool.push_back(std::move(connection));
    }
    // Each call touches only its own connection and its own element of errors, so no lock is
    // needed. The result of work is dropped; a failure counts only through its message.
    auto run = [&](std::size_t i) {
        KvSqliteConnection& connection =
            i == 0 ? static_cast<KvSqliteConnection&>(Connection()) : *m_pool[i - 1];
        work(connection, i, errors[i]);
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < n; ++i)
        threads.emplace_back(run, i);
    // The calling thread does slice 0 itself, so n must be at least 1. Everything is joined before
    // the errors are read, because the threads refer to locals of this call.
    run(0);
    for (std::thread& t : threads)
        t.join();
    // The lowest slice with an error is reported, whichever failed first in time.
    for (const std::string& e : errors)
        if (!e.empty()) {
            error = Failed(e);
            return false;
        }
    return true;
}

std::string KvSqliteReader::SliceSql(const Tag& tag, const char* function,
                                     const std::pair<Value, Value>& slice,
                                     std::vector<Value>& params) {
    // RangeSql fills params while the text is built, so the two belong together. ORDER BY 1 sorts
    // by the first selected column, the one the outer statement calls t.
    return "SELECT " + std::string(function) + "(t, v, q) FROM (SELECT " + SelectList(tag) +
           " FROM " + TableSql() + " WHERE " + RangeSql(tag, params, slice.first, slice.second) +
           " ORDER BY 1)";
}

std::size_t KvSqliteReader::SliceCount(const Tag&, const Value&, const Value&) {
    return Threads();
}

bool KvSqliteReader::CountSlices(const Tag& tag, const std::vector<Slice>& slices,
                                 std::vector<QualityCount>& counts,
                                 std::vector<long long>& sliceRows, std::string& error) {
    // The vector has its full size from the start, because SQLite holds pointers to its elements
    // while the threads run.
    std::vector<CountJob> jobs(slices.size());
    if (!Parallel(
            slices.size(),
            [&](KvSqliteConnection& connection, std::size_t i, std::string& e) {
                std::vector<Value> params;
                // Rows in any order: no sort for a count.
                const std::string sql = "SELECT plotvia_count(t, v, q) FROM (SELECT " +
                                        SelectList(tag) + " FROM " + TableSql() + " WHERE " +
                                        RangeSql(tag, params, slices[i].first, slices[i].second) +
                                        ")";
                return RunFunction(connection, "plotvia_count", &jobs[i], CountStep, CountFinal,
                                   sql, params, jobs[i].error, e);
            },
            error))
        return false;
    // One row count per slice, in slice order. Entries of the same quality from different slices
    // are brought together by Merge.
    sliceRows.clear();
    for (const CountJob& job : jobs) {
        sliceRows.push_back(job.rows);
        for (const QualityCount& c : job.counts)
            Merge(counts, c);
    }
    CountFetched(static_cast<long long>(counts.size()));
    return true;
}

bool KvSqliteReader::SampledTimes(const Tag& tag, const Summary& summary, std::size_t stride,
                                  std::vector<std::pair<long long, LONGLONG>>& times,
                                  std::string& error) {
    std::vector<std::unique_ptr<TimesJob>> jobs;
    for (std::size_t i = 0; i < summary.slices.size(); ++i) {
        jobs.push_back(std::make_unique<TimesJob>(TimeColumn()));
        // Each slice starts at its position within the whole range, so the stride runs on across
        // slice borders as if the rows were read in one pass.
        jobs.back()->position = FirstPosition(summary, i);
        jobs.back()->stride = static_cast<long long>(stride);
    }
    if (!Parallel(
            jobs.size(),
            [&](KvSqliteConnection& connection, std::size_t i, std::string& e) {
                std::vector<Value> params;
                const std::string sql = SliceSql(tag, "plotvia_times", summary.slices[i], params);
                return RunFunction(connection, "plotvia_times", jobs[i].get(), TimesStep,
                                   TimesFinal, sql, params, jobs[i]->error, e);
            },
            error))
        return false;
    // Appending in slice order keeps the positions ascending when the slices themselves are in
    // time order.
    for (const auto& job : jobs) {
        CountFetched(static_cast<long long>(job->times.size()));
        times.insert(times.end(), job->times.begin(), job->times.end());
    }
    return true;
}

bool KvSqliteReader::ReduceRange(const Tag& tag, const Value& lo, const Value& hi,
                                 const std::vector<LONGLONG>& starts,
                                 const KvGapBreaker::Rule& gaps,
                                 std::vector<KvSampleRecords>& parts, std::size_t& breaks,
                                 std::string& error) {
    // Slices that start at column starts, so that each column is one slice's.
    const std::size_t slices =
        std::clamp<std::size_t>(starts.size() / kColumnsPerSlice, 1, Threads());
    // With 200 columns and at least 3 threads there are 200 / 64 = 3 slices, cut at columns 66 and
    // 133. Below 128 columns a single slice covers lo to hi.
    std::vector<Slice> bounds;
    Value start = lo;
    for (std::size_t i = 1; i < slices; ++i) {
        Value end = TimeColumn().Bound(starts[i * starts.size() / slices]);
        // Each slice begins with the very value that ended the previous one, so the slices leave
        // no stretch of the range out.
        bounds.emplace_back(start, end);
        start = end;
    }
    bounds.emplace_back(start, hi);
    // The parts get their final size before the jobs are made, since each job is given a reference
    // to its own element and a later resize could move it.
    parts.assign(slices, KvSampleRecords());
    std::vector<std::unique_ptr<ReduceJob>> jobs(slices);
    for (std::size_t i = 0; i < slices; ++i)
        jobs[i] = std::make_unique<ReduceJob>(TimeColumn(), Convention(), Settings().uncertainAsBad,
                                              starts, gaps, parts[i]);
    if (!Parallel(
            slices,
            [&](KvSqliteConnection& connection, std::size_t i, std::string& e) {
                std::vector<Value> params;
                const std::string sql = SliceSql(tag, "plotvia_reduce", bounds[i], params);
                return RunFunction(connection, "plotvia_reduce", jobs[i].get(), ReduceStep,
                                   ReduceFinal, sql, params, jobs[i]->error, e);
            },
            error))
        return false;
    // What counts as fetched is the samples kept, not the rows that SQLite stepped through.
    for (const KvSampleRecords& part : parts)
        CountFetched(static_cast<long long>(part.size()));
    breaks = 0;
    for (const auto& job : jobs)
        breaks += job->reducer.Breaks();
    return true;
}
