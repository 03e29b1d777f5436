#include "sources/KvPostgresReader.h"

#include "sources/KvColumnReducer.h"

#include <algorithm>
#include <thread>

namespace {

using Value = KvSqlConnection::Value;

// Columns per statement: few enough that each statement's plan is quick to make, enough that
// the statements keep every connection busy.
constexpr std::size_t kSpansPerStatement = 24;
constexpr std::size_t kMaxWorkers = 8;
// Rows that one connection is given at least: fewer would wait on the server's start of a
// connection longer than on the rows.
constexpr double kRowsPerWorker = 250000;
constexpr std::size_t kColumnsPerWorker = 64;

} // namespace

KvPostgresReader::KvPostgresReader(KvTableSpec spec,
                                   std::unique_ptr<KvPostgresConnection> connection)
    : KvTableReader(std::move(spec), std::move(connection)) {}

KvPostgresReader::~KvPostgresReader() = default;

std::unique_ptr<KvTableReader> KvPostgresReader::Connect(const KvTableSpec& spec,
                                                         std::string& error) {
    auto connection = KvPostgresConnection::Open(spec.url, error);
    if (connection == nullptr)
        return nullptr;
    return std::unique_ptr<KvTableReader>(new KvPostgresReader(spec, std::move(connection)));
}

// The connections are opened at once, each on a thread of its own: a server takes a while to
// start the process that serves each.
bool KvPostgresReader::Workers(std::size_t wanted, std::vector<KvPostgresConnection*>& workers,
                               std::string& error) {
    wanted = std::clamp<std::size_t>(
        wanted, 1,
        std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, kMaxWorkers));
    if (m_workers.size() < wanted) {
        const std::size_t more = wanted - m_workers.size();
        std::vector<std::unique_ptr<KvPostgresConnection>> opened(more);
        std::vector<std::string> messages(more);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < more; ++i)
            threads.emplace_back([&, i] {
                opened[i] = KvPostgresConnection::Open(Spec().url, messages[i]);
                if (opened[i] != nullptr &&
                    opened[i]->Query("SET enable_seqscan = off", {}, messages[i]) == nullptr)
                    opened[i].reset();
            });
        for (std::thread& t : threads)
            t.join();
        for (std::size_t i = 0; i < more; ++i)
            if (opened[i] != nullptr)
                m_workers.push_back(std::move(opened[i]));
        if (m_workers.empty()) { // fewer connections than asked for still do
            error = Failed(messages[0]);
            return false;
        }
    }
    workers.clear();
    for (std::size_t i = 0; i < m_workers.size() && i < wanted; ++i)
        workers.push_back(m_workers[i].get());
    return true;
}

// The planner's estimate of the rows, from the first line of the plan: "... rows=N ...".
std::size_t KvPostgresReader::WorkersFor(const Tag& tag, const Value& lo, const Value& hi) {
    std::vector<Value> params;
    const std::string sql =
        "EXPLAIN SELECT 1 FROM " + TableSql() + " WHERE " + RangeSql(tag, params, lo, hi);
    std::string message;
    auto rows = Connection().Query(sql, params, message);
    if (rows == nullptr || !rows->Next())
        return kMaxWorkers;
    const std::string_view plan = rows->Text(0);
    const std::size_t at = plan.find("rows=");
    const double estimate =
        at == std::string_view::npos
            ? 1e9
            : std::strtod(std::string(plan.substr(at + 5, 20)).c_str(), nullptr);
    return static_cast<std::size_t>(
        std::clamp(estimate / kRowsPerWorker, 1.0, double(kMaxWorkers)));
}

// With sequential scans ruled out, a plan that still scans the table has no index to take.
bool KvPostgresReader::HasIndex(const Tag& tag, const Value& lo, const Value& hi, bool& indexed,
                                std::string& error) {
    if (m_indexed >= 0) {
        indexed = m_indexed == 1;
        return true;
    }
    std::vector<KvPostgresConnection*> workers;
    if (!Workers(1, workers, error))
        return false;
    std::vector<Value> params;
    const std::string sql =
        "EXPLAIN SELECT count(*) FROM " + TableSql() + " WHERE " + RangeSql(tag, params, lo, hi);
    std::string message;
    auto rows = workers.front()->Query(sql, params, message);
    if (rows == nullptr) {
        error = Failed(message);
        return false;
    }
    indexed = true;
    while (rows->Next())
        if (rows->Text(0).find("Seq Scan") != std::string_view::npos)
            indexed = false;
    m_indexed = indexed ? 1 : 0;
    return true;
}

bool KvPostgresReader::Measure(const Tag& tag, std::vector<Span>& spans, std::size_t wanted,
                               std::string& error) {
    std::vector<KvPostgresConnection*> workers;
    if (!Workers(wanted, workers, error))
        return false;
    const std::string good = GoodSql(tag);
    const std::string value = ValueSql(tag), table = TableSql();
    std::vector<KvPostgresConnection::Job> jobs;
    for (std::size_t first = 0; first < spans.size(); first += kSpansPerStatement) {
        KvPostgresConnection::Job job;
        const std::size_t end = std::min(spans.size(), first + kSpansPerStatement);
        for (std::size_t k = first; k < end; ++k) {
            const std::string range = RangeSql(tag, job.params, spans[k].lo, spans[k].hi);
            const std::string row =
                "(SELECT " + SelectList(tag) + " FROM " + table + " WHERE " + range + " ORDER BY 1";
            if (!job.sql.empty())
                job.sql += " UNION ALL ";
            job.sql += "SELECT " + std::to_string(k) +
                       ", a.n, a.good, a.vmin, a.vmax, f.t, f.v, f.q, l.t, l.v, l.q FROM "
                       "(SELECT count(*) AS n, count(*) FILTER (WHERE " +
                       good + ") AS good, min(" + value + ") FILTER (WHERE " + good +
                       ") AS vmin, max(" + value + ") FILTER (WHERE " + good + ") AS vmax FROM " +
                       table + " WHERE " + range + ") a LEFT JOIN " + row +
                       " LIMIT 1) f ON true LEFT JOIN " + row + " DESC LIMIT 1) l ON true";
        }
        jobs.push_back(std::move(job));
    }
    std::string failure;
    const bool ran = KvPostgresConnection::RunAll(
        workers, jobs,
        [&](std::size_t, KvSqlConnection::Rows& rows) {
            while (rows.Next()) {
                Span& s = spans[static_cast<std::size_t>(rows.Integer(0))];
                s.count = rows.Integer(1);
                s.good = rows.Integer(2);
                CountFetched(1);
                if (s.count == 0)
                    continue;
                if (s.good > 0) {
                    s.min = rows.Real(3);
                    s.max = rows.Real(4);
                }
                if (!ReadRow(rows, 5, s.first, failure) || !ReadRow(rows, 8, s.last, failure))
                    return false;
            }
            return true;
        },
        error);
    if (!failure.empty())
        error = failure;
    else if (!ran)
        error = Failed(error);
    return ran && failure.empty();
}

// A GROUP BY query per time slice, the slices on the workers at once.
bool KvPostgresReader::CountByQuality(const Tag& tag, const Value& lo, const Value& hi,
                                      LONGLONG from, LONGLONG to, std::vector<QualityCount>& counts,
                                      std::string& error) {
    const std::size_t wanted = WorkersFor(tag, lo, hi);
    if (wanted == 1)
        return KvTableReader::CountByQuality(tag, lo, hi, from, to, counts, error);
    std::vector<KvPostgresConnection*> workers;
    if (!Workers(wanted, workers, error))
        return false;
    const std::string value = ValueSql(tag), quality = QualitySql(tag);
    const std::string finite = value + " - " + value + " = 0";
    std::vector<KvPostgresConnection::Job> jobs;
    for (const auto& slice : Slices(lo, hi, from, to, workers.size())) {
        KvPostgresConnection::Job job;
        const std::string where = RangeSql(tag, job.params, slice.first, slice.second);
        job.sql = "SELECT " + (quality.empty() ? std::string("NULL") : quality) +
                  ", count(*), count(*) FILTER (WHERE " + finite + "), min(" + value +
                  ") FILTER (WHERE " + finite + "), max(" + value + ") FILTER (WHERE " + finite +
                  ") FROM " + TableSql() + " WHERE " + where +
                  (quality.empty() ? "" : " GROUP BY 1");
        jobs.push_back(std::move(job));
    }
    std::string failure;
    const bool ran = KvPostgresConnection::RunAll(
        workers, jobs,
        [&](std::size_t, KvSqlConnection::Rows& rows) {
            while (rows.Next()) {
                QualityCount c;
                CountFetched(1);
                if (!ReadQualityCell(rows, 0, c.raw, failure))
                    return false;
                c.rows = rows.Integer(1);
                c.finite = rows.Integer(2);
                if (c.finite > 0) {
                    c.min = rows.Real(3);
                    c.max = rows.Real(4);
                }
                Merge(counts, c);
            }
            return true;
        },
        error);
    if (!failure.empty())
        error = failure;
    else if (!ran)
        error = Failed(error);
    return ran && failure.empty();
}

bool KvPostgresReader::ReadBad(const Tag& tag, const Span& span, KvSampleRecords& bad,
                               std::string& error) {
    const std::string good = GoodSql(tag);
    std::vector<Value> params;
    const std::string sql = "SELECT " + SelectList(tag) + " FROM " + TableSql() + " WHERE " +
                            RangeSql(tag, params, span.lo, span.hi) + " AND NOT coalesce(" + good +
                            ", false) ORDER BY 1";
    std::string message;
    auto rows = Connection().Query(sql, params, message);
    if (rows == nullptr) {
        error = Failed(message);
        return false;
    }
    return ReadRows(*rows, 0, bad, error);
}

bool KvPostgresReader::ReduceMixed(const Tag& tag, const Span& column, KvColumnReducer& reducer,
                                   std::string& error) {
    KvSampleRecords bad;
    if (!ReadBad(tag, column, bad, error))
        return false;
    // The runs of drawn rows between the bad ones: before the first, between, after the last.
    std::vector<Span> runs(bad.size() + 1);
    for (std::size_t i = 0; i <= bad.size(); ++i) {
        runs[i].lo = i == 0 ? column.lo : TimeColumn().Bound(bad[i - 1].time + 1);
        runs[i].hi = i == bad.size() ? column.hi : TimeColumn().Bound(bad[i].time);
    }
    if (!Measure(tag, runs, 1, error))
        return false;
    for (std::size_t i = 0; i <= bad.size(); ++i) {
        if (runs[i].count > 0)
            reducer.AddColumn(runs[i].first, runs[i].last, runs[i].min, runs[i].max);
        if (i < bad.size())
            reducer.Add(bad[i]);
    }
    return true;
}

bool KvPostgresReader::ReduceEveryRow(const Tag& tag, const Value& lo, const Value& hi,
                                      const std::vector<LONGLONG>& starts, KvSampleRecords& out,
                                      std::string& error) {
    std::vector<Value> params;
    const std::string sql = "SELECT " + SelectList(tag) + " FROM " + TableSql() + " WHERE " +
                            RangeSql(tag, params, lo, hi) + " ORDER BY 1";
    std::string message;
    auto rows = Connection().Query(sql, params, message);
    if (rows == nullptr) {
        error = Failed(message);
        return false;
    }
    KvColumnReducer reducer(starts, out);
    long long count = 0;
    while (rows->Next()) {
        tagSampleStruct s;
        if (!ReadRow(*rows, 0, s, error))
            return false;
        reducer.Add(s);
        ++count;
    }
    reducer.Finish();
    CountFetched(count);
    if (!rows->Error().empty()) {
        error = Failed(rows->Error());
        return false;
    }
    return true;
}

bool KvPostgresReader::ReduceRange(const Tag& tag, const Value& lo, const Value& hi,
                                   const std::vector<LONGLONG>& starts, KvSampleRecords& out,
                                   std::string& error) {
    bool indexed = false;
    if (!HasIndex(tag, lo, hi, indexed, error))
        return false;
    if (!indexed)
        return ReduceEveryRow(tag, lo, hi, starts, out, error);
    std::vector<Span> columns(starts.size());
    for (std::size_t k = 0; k < starts.size(); ++k) {
        columns[k].lo = k == 0 ? lo : TimeColumn().Bound(starts[k]);
        columns[k].hi = k + 1 == starts.size() ? hi : TimeColumn().Bound(starts[k + 1]);
    }
    // Each column costs a few index lookups besides its rows.
    const std::size_t wanted =
        std::max(WorkersFor(tag, lo, hi), columns.size() / kColumnsPerWorker);
    if (!Measure(tag, columns, wanted, error))
        return false;
    KvColumnReducer reducer(starts, out);
    for (const Span& c : columns) {
        if (c.count == 0)
            continue;
        if (c.good == c.count)
            reducer.AddColumn(c.first, c.last, c.min, c.max);
        else if (!ReduceMixed(tag, c, reducer, error))
            return false;
    }
    reducer.Finish();
    return true;
}
