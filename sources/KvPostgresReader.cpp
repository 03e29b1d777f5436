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

bool KvPostgresReader::Run(
    std::size_t wanted, const std::vector<KvPostgresConnection::Job>& jobs,
    const std::function<bool(std::size_t, KvSqlConnection::Rows&, std::string&)>& read,
    std::string& error) {
    std::vector<KvPostgresConnection*> workers;
    if (!Workers(wanted, workers, error))
        return false;
    std::string failure;
    const bool ran = KvPostgresConnection::RunAll(
        workers, jobs,
        [&](std::size_t i, KvSqlConnection::Rows& rows) { return read(i, rows, failure); }, error);
    if (!failure.empty())
        error = failure;
    else if (!ran)
        error = Failed(error);
    return ran && failure.empty();
}

std::size_t KvPostgresReader::SliceCount(const Tag& tag, const Value& lo, const Value& hi) {
    return WorkersFor(tag, lo, hi);
}

// A GROUP BY query per time slice, the slices on the workers at once.
bool KvPostgresReader::CountSlices(const Tag& tag, const std::vector<Slice>& slices,
                                   std::vector<QualityCount>& counts,
                                   std::vector<long long>& sliceRows, std::string& error) {
    if (slices.size() == 1)
        return KvTableReader::CountSlices(tag, slices, counts, sliceRows, error);
    std::vector<KvPostgresConnection::Job> jobs(slices.size());
    for (std::size_t i = 0; i < slices.size(); ++i)
        jobs[i].sql = CountSql(tag, slices[i], jobs[i].params);
    sliceRows.assign(slices.size(), 0);
    return Run(
        slices.size(), jobs,
        [&](std::size_t i, KvSqlConnection::Rows& rows, std::string& e) {
            while (rows.Next())
                if (!ReadCount(rows, counts, sliceRows[i], e))
                    return false;
            return true;
        },
        error);
}

bool KvPostgresReader::SampledTimes(const Tag& tag, const Summary& summary, std::size_t stride,
                                    std::vector<std::pair<long long, LONGLONG>>& times,
                                    std::string& error) {
    if (summary.slices.size() == 1)
        return KvTableReader::SampledTimes(tag, summary, stride, times, error);
    std::vector<KvPostgresConnection::Job> jobs(summary.slices.size());
    for (std::size_t i = 0; i < jobs.size(); ++i)
        jobs[i].sql = SampledTimesSql(tag, summary, i, stride, jobs[i].params);
    return Run(
        jobs.size(), jobs,
        [&](std::size_t, KvSqlConnection::Rows& rows, std::string& e) {
            return ReadSampledTimes(rows, times, e);
        },
        error);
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

// Candidates from the server by the spacing in seconds, kept here by the exact file times.
bool KvPostgresReader::ReadOutages(const Tag& tag, const Span& span, LONGLONG threshold,
                                   KvSampleRecords& pairs, std::string& error) {
    const std::string spacing = TimeColumn().SpacingSql("t", "pt");
    std::vector<Value> params;
    const std::string where = RangeSql(tag, params, span.lo, span.hi);
    std::string filter = "pt IS NOT NULL";
    if (!spacing.empty()) {
        params.push_back(Value::Real(static_cast<double>(threshold - 1) / 1e7 - 1e-6));
        filter = spacing + " > " + Connection().Placeholder(static_cast<int>(params.size()));
    }
    const std::string sql = "SELECT pt, pv, pq, t, v, q FROM (SELECT " + SelectList(tag) +
                            ", lag(" + TimeSql() + ") OVER w AS pt, lag(" + ValueSql(tag) +
                            ") OVER w AS pv, lag(" +
                            (QualitySql(tag).empty() ? std::string("NULL") : QualitySql(tag)) +
                            ") OVER w AS pq FROM " + TableSql() + " WHERE " + where +
                            " WINDOW w AS (ORDER BY " + TimeSql() + ")) s WHERE " + filter;
    std::string message;
    auto rows = Connection().Query(sql, params, message);
    if (rows == nullptr) {
        error = Failed(message);
        return false;
    }
    while (rows->Next()) {
        tagSampleStruct a, b;
        if (!ReadRow(*rows, 0, a, error) || !ReadRow(*rows, 3, b, error))
            return false;
        CountFetched(1);
        if (b.time - a.time > threshold && a.isValid && b.isValid) {
            pairs.push_back(a);
            pairs.push_back(b);
        }
    }
    if (!rows->Error().empty()) {
        error = Failed(rows->Error());
        return false;
    }
    return true;
}

// The column's runs of drawn rows lie between its bad rows and across its outages: a run ends
// before a bad row and after the first row of an outage, and the next begins after the bad row
// and at the outage's second row. The reducer puts the breaks of outages between runs itself.
bool KvPostgresReader::ReduceMixed(const Tag& tag, const Span& column,
                                   const KvGapBreaker::Rule& gaps, KvColumnReducer& reducer,
                                   std::string& error) {
    KvSampleRecords bad, outages;
    if (column.good < column.count && !ReadBad(tag, column, bad, error))
        return false;
    if (gaps.Active() && column.good >= 2 &&
        column.last.time - column.first.time > gaps.threshold &&
        !ReadOutages(tag, column, gaps.threshold, outages, error))
        return false;
    struct Break {
        LONGLONG time;
        const tagSampleStruct* bad;       // a bad row, or
        const tagSampleStruct* outage[2]; // an outage's rows
    };
    std::vector<Break> breaks;
    for (const tagSampleStruct& b : bad)
        breaks.push_back({b.time, &b, {nullptr, nullptr}});
    for (std::size_t i = 0; i + 1 < outages.size(); i += 2)
        breaks.push_back({outages[i].time, nullptr, {&outages[i], &outages[i + 1]}});
    std::stable_sort(breaks.begin(), breaks.end(),
                     [](const Break& a, const Break& b) { return a.time < b.time; });
    std::vector<Span> runs(breaks.size() + 1);
    runs.front().lo = column.lo;
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        const Break& k = breaks[i];
        runs[i].hi = TimeColumn().Bound(k.bad != nullptr ? k.time : k.time + 1);
        runs[i + 1].lo = TimeColumn().Bound(k.bad != nullptr ? k.time + 1 : k.outage[1]->time);
    }
    runs.back().hi = column.hi;
    if (!Measure(tag, runs, 1, error))
        return false;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].count > 0)
            reducer.AddColumn(runs[i].first, runs[i].last, runs[i].min, runs[i].max);
        if (i < breaks.size() && breaks[i].bad != nullptr)
            reducer.Add(*breaks[i].bad);
    }
    return true;
}

bool KvPostgresReader::ReduceEveryRow(const Tag& tag, const Value& lo, const Value& hi,
                                      const std::vector<LONGLONG>& starts,
                                      const KvGapBreaker::Rule& gaps, KvSampleRecords& out,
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
    reducer.SetGaps(gaps);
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
                                   const std::vector<LONGLONG>& starts,
                                   const KvGapBreaker::Rule& gaps,
                                   std::vector<KvSampleRecords>& parts, std::string& error) {
    parts.assign(1, KvSampleRecords());
    bool indexed = false;
    if (!HasIndex(tag, lo, hi, indexed, error))
        return false;
    if (!indexed)
        return ReduceEveryRow(tag, lo, hi, starts, gaps, parts.front(), error);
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
    KvColumnReducer reducer(starts, parts.front());
    reducer.SetGaps(gaps);
    for (const Span& c : columns) {
        if (c.count == 0)
            continue;
        // A column shorter than the threshold holds no outage; one between columns the reducer
        // sees from their first and last rows.
        const bool outage =
            gaps.Active() && c.good >= 2 && c.last.time - c.first.time > gaps.threshold;
        if (c.good == c.count && !outage)
            reducer.AddColumn(c.first, c.last, c.min, c.max);
        else if (!ReduceMixed(tag, c, gaps, reducer, error))
            return false;
    }
    reducer.Finish();
    return true;
}
