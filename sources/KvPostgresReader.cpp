#include "sources/KvPostgresReader.h"

#include "sources/KvColumnReducer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <thread>

namespace {

using Value = KvSqlConnection::Value;

// Connections at most; each is a process of the server that reads rows on a core of its own.
constexpr std::size_t kMaxWorkers = 16;

// The connections a reader opens at most, one fewer than the machine's cores. Statements are
// cut in as many pieces as (twice) these, so that none waits for a connection to come free.
std::size_t MostWorkers() {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(cores - 1, 1, kMaxWorkers);
}
// Rows that one connection is given at least: fewer would wait on the server's start of a
// connection longer than on the rows.
constexpr double kRowsPerWorker = 250000;
constexpr std::size_t kColumnsPerWorker = 64;
// The summary's blocks: about this many rows each, at most this many; an offset inside a block
// finds a sampled row, and a column holds whole blocks.
constexpr double kRowsPerBlock = 64;
constexpr std::size_t kMostBlocks = 65536;
// Spans of one statement over an array of spans.
constexpr std::size_t kSpansPerJob = 4096;
// Buckets per sub-span of a calm test (bits of a bigint that stays positive with one added), and
// the most sub-spans a reduction's test may walk.
constexpr int kBucketsPerPart = 62;
constexpr double kMostParts = 4e6;

// [first, end) pieces of 0..n, parts of them at most, each of up to most items.
std::vector<std::pair<std::size_t, std::size_t>> Chunks(std::size_t n, std::size_t parts,
                                                        std::size_t most) {
    parts = std::max<std::size_t>({parts, 1, (n + most - 1) / most});
    parts = std::min(parts, std::max<std::size_t>(n, 1));
    std::vector<std::pair<std::size_t, std::size_t>> chunks;
    for (std::size_t i = 0; i < parts; ++i) {
        const std::size_t a = n * i / parts, b = n * (i + 1) / parts;
        if (a < b)
            chunks.emplace_back(a, b);
    }
    return chunks;
}

} // namespace

KvPostgresReader::KvPostgresReader(KvTableSettings settings,
                                   std::unique_ptr<KvPostgresConnection> connection)
    : KvTableReader(std::move(settings), std::move(connection)) {}

KvPostgresReader::~KvPostgresReader() = default;

std::unique_ptr<KvTableReader> KvPostgresReader::Connect(const KvTableSettings& settings,
                                                         std::string& error) {
    auto connection = KvPostgresConnection::Open(settings.url, error);
    if (connection == nullptr)
        return nullptr;
    return std::unique_ptr<KvTableReader>(new KvPostgresReader(settings, std::move(connection)));
}

// The connections are opened at once, each on a thread of its own: a server takes a while to
// start the process that serves each.
bool KvPostgresReader::Workers(std::size_t wanted, std::vector<KvPostgresConnection*>& workers,
                               std::string& error) {
    wanted = std::clamp<std::size_t>(wanted, 1, MostWorkers());
    if (m_workers.size() < wanted) {
        const std::size_t more = wanted - m_workers.size();
        std::vector<std::unique_ptr<KvPostgresConnection>> opened(more);
        std::vector<std::string> messages(more);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < more; ++i)
            threads.emplace_back([&, i] {
                opened[i] = KvPostgresConnection::Open(Settings().url, messages[i]);
                // Compiling a plan costs more than the short statements of spans it would speed.
                if (opened[i] != nullptr &&
                    (opened[i]->Query("SET enable_seqscan = off", {}, messages[i]) == nullptr ||
                     opened[i]->Query("SET jit = off", {}, messages[i]) == nullptr))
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
    if (rows == nullptr || !rows->Next()) {
        m_estimate = 1e9;
        return MostWorkers();
    }
    const std::string_view plan = rows->Text(0);
    const std::size_t at = plan.find("rows=");
    const double estimate =
        at == std::string_view::npos
            ? 1e9
            : std::strtod(std::string(plan.substr(at + 5, 20)).c_str(), nullptr);
    m_estimate = estimate;
    return static_cast<std::size_t>(
        std::clamp(estimate / kRowsPerWorker, 1.0, double(MostWorkers())));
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
    // The index must bound the time itself: one that only finds the tag's rows would scan them
    // all for every column.
    const std::string name = Layout().timeColumn;
    indexed = false;
    while (rows->Next()) {
        const std::string_view line = rows->Text(0);
        if (line.find("Index Cond:") == std::string_view::npos)
            continue;
        for (const std::string& column : {name, KvSqlConnection::QuoteName(name)})
            if (line.find("(" + column + " >=") != std::string_view::npos ||
                line.find("(" + column + " <") != std::string_view::npos)
                indexed = true;
    }
    m_indexed = indexed ? 1 : 0;
    return true;
}

std::string KvPostgresReader::TimeType() {
    using K = KvTimeColumn::Kind;
    switch (TimeColumn().GetKind()) {
    case K::Instant:
        return "timestamptz";
    case K::Wall:
        return "timestamp";
    case K::UnixSeconds:
        return Layout().timeType == KvSqlConnection::ColumnType::Integer ? "bigint"
                                                                         : "double precision";
    case K::Text:
        break;
    }
    return "text";
}

KvSqlConnection::Value KvPostgresReader::ArrayOf(const std::vector<Value>& values) {
    std::string text = "{";
    for (const Value& v : values) {
        if (text.size() > 1)
            text += ',';
        switch (v.type) {
        case Value::Type::Null:
            text += "NULL";
            break;
        case Value::Type::Integer:
            text += std::to_string(v.integer);
            break;
        case Value::Type::Real: {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.17g", v.real);
            text += buffer;
            break;
        }
        case Value::Type::Text:
            text += '"';
            for (char c : v.text) {
                if (c == '"' || c == '\\')
                    text += '\\';
                text += c;
            }
            text += '"';
            break;
        }
    }
    return Value::Text(text + "}");
}

std::string KvPostgresReader::Within(const Tag& tag, std::vector<Value>& params,
                                     const std::string& lo, const std::string& hi) {
    return TagSql(tag, params) + TimeSql() + " >= " + lo + " AND " + TimeSql() + " < " + hi;
}

std::string KvPostgresReader::SpansSql(const std::vector<Span>& spans, std::size_t first,
                                       std::size_t end, std::vector<Value>& params,
                                       const std::string& alias) {
    std::vector<Value> los, his;
    for (std::size_t k = first; k < end; ++k) {
        los.push_back(spans[k].lo);
        his.push_back(spans[k].hi);
    }
    params.push_back(ArrayOf(los));
    params.push_back(ArrayOf(his));
    const std::string type = TimeType() + "[]";
    return "FROM unnest(CAST(" + Connection().Placeholder(static_cast<int>(params.size()) - 1) +
           " AS " + type + "), CAST(" + Connection().Placeholder(static_cast<int>(params.size())) +
           " AS " + type + ")) WITH ORDINALITY AS " + alias + "(lo, hi, k)";
}

long long KvPostgresReader::CalmBucket(const std::vector<LONGLONG>& starts,
                                       const KvGapBreaker::Rule& gaps) {
    using K = KvTimeColumn::Kind;
    const K kind = TimeColumn().GetKind();
    if (!gaps.Active() || (kind != K::Instant && kind != K::Wall) || starts.size() < 2)
        return 0;
    // Rows in neighbouring buckets lie at most two buckets apart (and a rounding of the server's
    // seconds): under the threshold.
    const long long bucket = (gaps.threshold / 10 - 4) / 2; // microseconds
    if (bucket < 1000)
        return 0;
    const double n = static_cast<double>(starts.size());
    const double micro = static_cast<double>(starts.back() - starts.front()) / 10 * n / (n - 1);
    return micro / static_cast<double>(bucket * kBucketsPerPart) <= kMostParts ? bucket : 0;
}

std::string KvPostgresReader::PartBound(const std::string& j, const std::string& bucket) const {
    return "b.lo + (" + std::to_string(kBucketsPerPart) + " * " + j + " * " + bucket +
           ") * interval '1 microsecond'";
}

std::string KvPostgresReader::PartWithin(const Tag& tag, std::vector<Value>& params,
                                         const std::string& bucket, const std::string& lo,
                                         const std::string& hi) {
    return Within(tag, params, "greatest(" + PartBound("b.j", bucket) + lo + ")",
                  "least(b.hi" + hi + ", " + PartBound("(b.j + 1)", bucket) + ")");
}

// The rows' drawn values are worked out once a row in a subquery (g, NULL where not drawn) that
// the planner keeps as it stands (OFFSET 0), instead of once for each of the aggregates that
// would filter on it; a drawn value is a number, so count(g) counts the drawn rows.
std::string KvPostgresReader::FiguresSql(const Tag& tag, const std::string& where,
                                         const std::string& more) const {
    return "SELECT count(*) AS n, count(g) AS good, min(g) AS vmin, max(g) AS vmax" + more +
           " FROM (SELECT " + TimeSql() + " AS t, CASE WHEN " + GoodSql(tag) + " THEN " +
           ValueSql(tag) + " END AS g FROM " + TableSql() + " WHERE " + where + " OFFSET 0) r";
}

// The columns' ends from index probes; their figures and calm from their parts, each part's
// rows counted and the buckets they fall in set as bits: a column is calm when the bits of each
// part run without a hole and each part with rows begins in the bucket after the one the
// previous ended in (or in that one). Parts come back one by one where rows are not drawn, and
// summed over the stretches between.
bool KvPostgresReader::MeasureParts(const Tag& tag, std::vector<Span>& columns, std::size_t wanted,
                                    long long bucket, std::vector<std::vector<Part>>& parts,
                                    std::string& error) {
    if (!Measure(tag, columns, wanted, error, true))
        return false;
    std::vector<KvPostgresConnection*> workers;
    if (!Workers(wanted, workers, error))
        return false;
    const std::string n = std::to_string(kBucketsPerPart);
    std::vector<KvPostgresConnection::Job> jobs;
    const auto chunks = Chunks(columns.size(), 2 * workers.size(), kSpansPerJob);
    for (const auto& [first, end] : chunks) {
        KvPostgresConnection::Job job;
        const std::string from = SpansSql(columns, first, end, job.params, "c");
        job.params.push_back(Value::Int(bucket));
        const std::string w =
            "CAST(" + Connection().Placeholder(static_cast<int>(job.params.size())) + " AS bigint)";
        const std::string local = "greatest(0, least(" + std::to_string(kBucketsPerPart - 1) +
                                  ", floor(date_part('epoch', r.t - b.lo) * 1000000 / " + w +
                                  ") - " + n + " * b.j))";
        // b: the parts (lo and hi of their column, k, j); s: a part's figures and bits.
        const std::string each =
            "SELECT b.k, b.j, s.n, s.good, s.vmin, s.vmax, s.bits FROM (SELECT c.lo, c.hi, "
            "c.k, p.j " +
            from + " CROSS JOIN LATERAL generate_series(0, CAST(floor(" +
            "date_part('epoch', c.hi - c.lo) * 1000000 / " + w + ") AS bigint) / " + n +
            ") AS p(j)) b CROSS JOIN LATERAL (" +
            FiguresSql(tag, PartWithin(tag, job.params, w, "", ""),
                       ", bit_or(CAST(1 AS bigint) << CAST(" + local + " AS integer)) AS bits") +
            ") s WHERE s.n > 0";
        // Each part's test, and the stretches of parts without rows not drawn between those
        // with: a stretch is the parts after the same number of such parts.
        const std::string text = "CAST(CAST(bits AS bit(64)) AS text)";
        const std::string tested =
            "SELECT k, j, n, good, vmin, vmax, good < n AS dirty, sum(CASE WHEN good < n THEN 1 "
            "ELSE 0 END) OVER w AS stretch, (bits / (bits & -bits) + 1) & (bits / (bits & -bits)) "
            "= 0 AND (lag(" +
            n + " * j + 64 - position('1' IN " + text + ")) OVER w IS NULL OR " + n +
            " * j + 64 - length(rtrim(" + text + ", '0')) - lag(" + n +
            " * j + 64 - "
            "position('1' IN " +
            text + ")) OVER w <= 1) AS ok FROM (" + each +
            ") p WINDOW w AS (PARTITION BY k ORDER BY j)";
        job.sql = "SELECT k, min(j), CAST(sum(n) AS bigint), CAST(sum(good) AS bigint), min(vmin), "
                  "max(vmax), CASE WHEN bool_and(ok) THEN 1 ELSE 0 END FROM (" +
                  tested + ") t GROUP BY k, stretch, dirty";
        jobs.push_back(std::move(job));
    }
    parts.assign(columns.size(), {});
    if (!Run(
            wanted, jobs,
            [&](std::size_t i, KvSqlConnection::Rows& rows, std::string&) {
                while (rows.Next()) {
                    CountFetched(1);
                    Part p;
                    p.j = rows.Integer(1);
                    p.rows = rows.Integer(2);
                    p.good = rows.Integer(3);
                    if (p.good > 0) {
                        p.min = rows.Real(4);
                        p.max = rows.Real(5);
                    }
                    p.calm = rows.Integer(6) == 1;
                    parts[chunks[i].first + static_cast<std::size_t>(rows.Integer(0)) - 1]
                        .push_back(p);
                }
                return true;
            },
            error))
        return false;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        std::vector<Part>& list = parts[k];
        std::sort(list.begin(), list.end(), [](const Part& a, const Part& b) { return a.j < b.j; });
        Span& c = columns[k];
        c.count = c.good = 0;
        c.calm = true;
        for (const Part& p : list) {
            AddFigures(c, p.rows, p.good, p.min, p.max);
            c.calm = c.calm && p.calm;
        }
        // Only the parts of a calm column with rows not drawn are wanted again.
        if (!c.calm || c.good == c.count || c.count == 0)
            std::vector<Part>().swap(list);
    }
    return true;
}

void KvPostgresReader::AddFigures(Span& s, long long rows, long long good, double min, double max) {
    if (good > 0) {
        s.min = s.good > 0 ? std::min(s.min, min) : min;
        s.max = s.good > 0 ? std::max(s.max, max) : max;
    }
    s.count += rows;
    s.good += good;
}

// The bad rows of the parts with rows not drawn, a statement per chunk of them.
bool KvPostgresReader::PartBreaks(const Tag& tag, const std::vector<Span>& columns,
                                  const std::vector<std::size_t>& which,
                                  const std::vector<std::vector<Part>>& parts, long long bucket,
                                  std::size_t wanted, std::vector<std::vector<Break>>& found,
                                  std::string& error) {
    std::vector<std::pair<std::size_t, long long>> dirty; // column, part
    for (std::size_t k : which)
        for (const Part& p : parts[k])
            if (p.good < p.rows)
                dirty.emplace_back(k, p.j);
    std::vector<KvPostgresConnection::Job> jobs;
    const auto chunks = Chunks(dirty.size(), 2 * wanted, kSpansPerJob);
    for (const auto& [first, end] : chunks) {
        KvPostgresConnection::Job job;
        std::vector<Value> los, his, js;
        for (std::size_t i = first; i < end; ++i) {
            los.push_back(columns[dirty[i].first].lo);
            his.push_back(columns[dirty[i].first].hi);
            js.push_back(Value::Int(dirty[i].second));
        }
        job.params = {ArrayOf(los), ArrayOf(his), ArrayOf(js), Value::Int(bucket)};
        const std::string type = TimeType() + "[]";
        const std::string w = "CAST(" + Connection().Placeholder(4) + " AS bigint)";
        job.sql = "SELECT b.i, r.* FROM unnest(CAST(" + Connection().Placeholder(1) + " AS " +
                  type + "), CAST(" + Connection().Placeholder(2) + " AS " + type + "), CAST(" +
                  Connection().Placeholder(3) +
                  " AS bigint[])) WITH ORDINALITY AS b(lo, hi, j, i) CROSS JOIN LATERAL (SELECT " +
                  SelectList(tag) + " FROM " + TableSql() + " WHERE " +
                  PartWithin(tag, job.params, w, "", "") + " AND NOT coalesce(" + GoodSql(tag) +
                  ", false)) r";
        jobs.push_back(std::move(job));
    }
    if (!Run(
            wanted, jobs,
            [&](std::size_t i, KvSqlConnection::Rows& rows, std::string& e) {
                while (rows.Next()) {
                    CountFetched(1);
                    const auto& [k, j] =
                        dirty[chunks[i].first + static_cast<std::size_t>(rows.Integer(0)) - 1];
                    Break b;
                    if (!ReadRow(rows, 1, b.first, e))
                        return false;
                    b.time = b.first.time;
                    b.part = j;
                    found[k].push_back(b);
                }
                return true;
            },
            error))
        return false;
    for (std::size_t k : which)
        std::stable_sort(found[k].begin(), found[k].end(),
                         [](const Break& a, const Break& b) { return a.time < b.time; });
    return true;
}

// The runs of the columns (between their bad rows) measured from their parts: a part wholly
// inside a run gives its figures, one that holds a run's end is read for the run's piece of it,
// and index probes find each run's first and last row.
bool KvPostgresReader::PartRuns(const Tag& tag, const std::vector<Span>& columns,
                                const std::vector<std::size_t>& which,
                                const std::vector<std::vector<Part>>& parts,
                                const std::vector<std::vector<Break>>& found, long long bucket,
                                std::size_t wanted, std::vector<Span>& runs,
                                std::vector<std::size_t>& firstRun, std::string& error) {
    struct Piece {
        std::size_t run, column;
        long long j;
        Value lo, hi; // the run's own bounds inside the part, or null
    };
    const std::size_t start = runs.size();
    std::vector<Piece> pieces;
    for (std::size_t k : which) {
        firstRun[k] = runs.size();
        SplitRuns(columns[k], found[k], runs);
        const std::vector<Break>& list = found[k];
        const std::vector<Part>& ps = parts[k];
        std::size_t at = 0; // the first part the run may hold
        for (std::size_t i = 0; i <= list.size(); ++i) {
            const std::size_t r = firstRun[k] + i;
            const long long from = i > 0 ? list[i - 1].part : LLONG_MIN;
            const long long to = i < list.size() ? list[i].part : LLONG_MAX;
            while (at < ps.size() && ps[at].j < from)
                ++at;
            for (std::size_t q = at; q < ps.size() && ps[q].j <= to; ++q) {
                const Part& p = ps[q];
                const bool edge = p.j == from || p.j == to;
                if (!edge && p.good == p.rows) {
                    AddFigures(runs[r], p.rows, p.good, p.min, p.max);
                    continue;
                }
                Piece piece{r, k, p.j, Value(), Value()};
                if (p.j == from)
                    piece.lo = TimeColumn().Bound(list[i - 1].time + 1);
                if (p.j == to)
                    piece.hi = TimeColumn().Bound(list[i].time);
                pieces.push_back(std::move(piece));
            }
        }
    }
    std::vector<KvPostgresConnection::Job> jobs;
    const auto chunks = Chunks(pieces.size(), 2 * wanted, kSpansPerJob);
    for (const auto& [first, end] : chunks) {
        KvPostgresConnection::Job job;
        std::vector<Value> los, his, js, froms, tos;
        for (std::size_t i = first; i < end; ++i) {
            los.push_back(columns[pieces[i].column].lo);
            his.push_back(columns[pieces[i].column].hi);
            js.push_back(Value::Int(pieces[i].j));
            froms.push_back(pieces[i].lo);
            tos.push_back(pieces[i].hi);
        }
        job.params = {ArrayOf(los),   ArrayOf(his), ArrayOf(js),
                      ArrayOf(froms), ArrayOf(tos), Value::Int(bucket)};
        const std::string type = TimeType() + "[]";
        auto p = [&](int n) { return Connection().Placeholder(n); };
        const std::string w = "CAST(" + p(6) + " AS bigint)";
        job.sql = "SELECT b.i, s.* FROM unnest(CAST(" + p(1) + " AS " + type + "), CAST(" + p(2) +
                  " AS " + type + "), CAST(" + p(3) + " AS bigint[]), CAST(" + p(4) + " AS " +
                  type + "), CAST(" + p(5) + " AS " + type +
                  ")) WITH ORDINALITY AS b(lo, hi, j, rlo, rhi, i) CROSS JOIN LATERAL (" +
                  FiguresSql(tag, PartWithin(tag, job.params, w, ", b.rlo", ", b.rhi")) + ") s";
        jobs.push_back(std::move(job));
    }
    if (!Run(
            wanted, jobs,
            [&](std::size_t i, KvSqlConnection::Rows& rows, std::string&) {
                while (rows.Next()) {
                    CountFetched(1);
                    const Piece& piece =
                        pieces[chunks[i].first + static_cast<std::size_t>(rows.Integer(0)) - 1];
                    const long long good = rows.Integer(2);
                    AddFigures(runs[piece.run], rows.Integer(1), good, good > 0 ? rows.Real(3) : 0,
                               good > 0 ? rows.Real(4) : 0);
                }
                return true;
            },
            error))
        return false;
    std::vector<Span> ends(runs.begin() + static_cast<std::ptrdiff_t>(start), runs.end());
    if (!Measure(tag, ends, wanted, error, true))
        return false;
    std::copy(ends.begin(), ends.end(), runs.begin() + static_cast<std::ptrdiff_t>(start));
    return true;
}

// One statement per chunk of spans: per span its figures (a bounded aggregate) and its first
// and last row (two index probes).
bool KvPostgresReader::Measure(const Tag& tag, std::vector<Span>& spans, std::size_t wanted,
                               std::string& error, bool ends) {
    std::vector<KvPostgresConnection*> workers;
    if (!Workers(wanted, workers, error))
        return false;
    const std::string good = GoodSql(tag);
    const std::string value = ValueSql(tag), table = TableSql();
    std::vector<KvPostgresConnection::Job> jobs;
    const auto chunks = Chunks(spans.size(), 2 * workers.size(), kSpansPerJob);
    for (const auto& [first, end] : chunks) {
        KvPostgresConnection::Job job;
        const std::string from = SpansSql(spans, first, end, job.params);
        const std::string within = Within(tag, job.params, "b.lo", "b.hi");
        const std::string row =
            " LEFT JOIN LATERAL (SELECT " + SelectList(tag) + " FROM " + table + " WHERE " + within;
        const std::string probes =
            row + " ORDER BY 1 LIMIT 1) f ON true" + row + " ORDER BY 1 DESC LIMIT 1) l ON true";
        if (ends)
            job.sql = "SELECT b.k, 0, 0, NULL, NULL, f.t, f.v, f.q, l.t, l.v, l.q " + from + probes;
        else
            job.sql = "SELECT b.k, a.n, a.good, a.vmin, a.vmax, f.t, f.v, f.q, l.t, l.v, l.q " +
                      from + " CROSS JOIN LATERAL (SELECT count(*) AS n, count(*) FILTER (WHERE " +
                      good + ") AS good, min(" + value + ") FILTER (WHERE " + good +
                      ") AS vmin, max(" + value + ") FILTER (WHERE " + good + ") AS vmax FROM " +
                      table + " WHERE " + within + ") a" + probes;
        jobs.push_back(std::move(job));
    }
    std::string failure;
    const bool ran = KvPostgresConnection::RunAll(
        workers, jobs,
        [&](std::size_t j, KvSqlConnection::Rows& rows) {
            while (rows.Next()) {
                Span& s = spans[chunks[j].first + static_cast<std::size_t>(rows.Integer(0)) - 1];
                CountFetched(1);
                if (ends) { // the figures are known (or follow)
                    if (rows.TypeOf(5) == Value::Type::Null) {
                        s.count = 0;
                        continue;
                    }
                } else {
                    s.count = rows.Integer(1);
                    s.good = rows.Integer(2);
                    if (s.count == 0)
                        continue;
                    if (s.good > 0) {
                        s.min = rows.Real(3);
                        s.max = rows.Real(4);
                    }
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

bool KvPostgresReader::UsesBlocks(const Tag& tag, const Value& lo, const Value& hi) {
    if (TimeColumn().GetKind() == KvTimeColumn::Kind::Text)
        return false;
    bool indexed = false;
    std::string error;
    return HasIndex(tag, lo, hi, indexed, error) && indexed;
}

// Blocks where an index serves them; else a slice per connection.
std::size_t KvPostgresReader::SliceCount(const Tag& tag, const Value& lo, const Value& hi) {
    const std::size_t workers = WorkersFor(tag, lo, hi);
    m_counted.clear();
    if (!UsesBlocks(tag, lo, hi))
        return workers;
    const double blocks = std::clamp(m_estimate / kRowsPerBlock, 1.0, double(kMostBlocks));
    m_counted.resize(static_cast<std::size_t>(blocks));
    return m_counted.size();
}

bool KvPostgresReader::CountSlices(const Tag& tag, const std::vector<Slice>& slices,
                                   std::vector<QualityCount>& counts,
                                   std::vector<long long>& sliceRows, std::string& error) {
    const std::size_t wanted = static_cast<std::size_t>(
        std::clamp(m_estimate / kRowsPerWorker, 1.0, double(MostWorkers())));
    if (!m_counted.empty() && m_counted.size() == slices.size())
        return CountBlocks(tag, slices, wanted, counts, sliceRows, error);
    m_counted.clear();
    if (slices.size() == 1)
        return KvTableReader::CountSlices(tag, slices, counts, sliceRows, error);
    // A GROUP BY query per time slice, the slices on the workers at once.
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

// One pass of plain aggregates per block; blocks whose rows are not lean (several quality
// cells, values that are not finite) are counted again by quality cell.
bool KvPostgresReader::CountBlocks(const Tag& tag, const std::vector<Slice>& slices,
                                   std::size_t wanted, std::vector<QualityCount>& counts,
                                   std::vector<long long>& sliceRows, std::string& error) {
    std::vector<Span> spans(slices.size());
    for (std::size_t i = 0; i < slices.size(); ++i) {
        spans[i].lo = slices[i].first;
        spans[i].hi = slices[i].second;
    }
    const std::string value = ValueSql(tag), quality = QualitySql(tag);
    std::string aggregates =
        "count(*), count(" + value + "), min(" + value + "), max(" + value + ")";
    if (!quality.empty())
        aggregates += ", count(" + quality + "), min(" + quality + "), max(" + quality + ")";
    std::vector<KvPostgresConnection::Job> jobs;
    const auto chunks = Chunks(spans.size(), 2 * wanted, kSpansPerJob);
    for (const auto& [first, end] : chunks) {
        KvPostgresConnection::Job job;
        const std::string from = SpansSql(spans, first, end, job.params);
        job.sql = "SELECT b.k, s.* " + from + " CROSS JOIN LATERAL (SELECT " + aggregates +
                  " FROM " + TableSql() + " WHERE " + Within(tag, job.params, "b.lo", "b.hi") +
                  ") s";
        jobs.push_back(std::move(job));
    }
    sliceRows.assign(slices.size(), 0);
    const KvSqlConnection::Cell none;
    if (!Run(
            wanted, jobs,
            [&](std::size_t j, KvSqlConnection::Rows& rows, std::string& e) {
                while (rows.Next()) {
                    Block& b =
                        m_counted[chunks[j].first + static_cast<std::size_t>(rows.Integer(0)) - 1];
                    CountFetched(1);
                    b.rows = rows.Integer(1);
                    b.finite = rows.Integer(2);
                    if (b.finite > 0) {
                        b.min = rows.Real(3);
                        b.max = rows.Real(4);
                    }
                    b.lean = b.finite == 0 || (std::isfinite(b.min) && std::isfinite(b.max));
                    double number = 0;
                    std::string message;
                    if (quality.empty()) {
                        KvRowSample::ReadCells(none, none, number, b.cell, message);
                        continue;
                    }
                    const long long coded = rows.Integer(5);
                    b.lean =
                        b.lean && (coded == 0 || (coded == b.rows && rows.Text(6) == rows.Text(7)));
                    if (b.lean && !ReadQualityCell(rows, 6, b.cell, e))
                        return false;
                }
                return true;
            },
            error))
        return false;
    std::vector<Span> again;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < m_counted.size(); ++i) {
        const Block& b = m_counted[i];
        if (b.rows > 0 && !b.lean) {
            again.push_back(spans[i]);
            which.push_back(i);
            continue;
        }
        if (b.rows == 0)
            continue;
        QualityCount c;
        c.raw = b.cell;
        c.rows = b.rows;
        c.finite = b.finite;
        if (b.finite > 0) {
            c.min = b.min;
            c.max = b.max;
        }
        sliceRows[i] = b.rows;
        Merge(counts, c);
    }
    if (again.empty())
        return true;
    jobs.clear();
    const auto rest = Chunks(again.size(), 2 * wanted, kSpansPerJob);
    for (const auto& [first, end] : rest) {
        KvPostgresConnection::Job job;
        const std::string from = SpansSql(again, first, end, job.params);
        job.sql = "SELECT s.*, b.k " + from + " CROSS JOIN LATERAL (" +
                  CountSelect(tag, Within(tag, job.params, "b.lo", "b.hi")) + ") s";
        jobs.push_back(std::move(job));
    }
    return Run(
        wanted, jobs,
        [&](std::size_t j, KvSqlConnection::Rows& rows, std::string& e) {
            while (rows.Next()) {
                const std::size_t i =
                    which[rest[j].first + static_cast<std::size_t>(rows.Integer(5)) - 1];
                if (!ReadCount(rows, counts, sliceRows[i], e))
                    return false;
            }
            return true;
        },
        error);
}

// The rows at the sampled positions, each pair found by its offset inside its block; a range
// of few rows (where every row is sampled) is read whole.
bool KvPostgresReader::SampledTimes(const Tag& tag, const Summary& summary, std::size_t stride,
                                    std::vector<std::pair<long long, LONGLONG>>& times,
                                    std::string& error) {
    if (summary.slices.size() <= 2 * MostWorkers()) {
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
    const long long first = summary.hasBefore ? 1 : 0, last = first + summary.count - 1;
    const long long every = static_cast<long long>(stride);
    if (every <= 2) {
        Summary whole = summary;
        whole.slices.assign(1, {summary.slices.front().first, summary.slices.back().second});
        whole.sliceRows.assign(1, summary.count);
        return KvTableReader::SampledTimes(tag, whole, stride, times, error);
    }
    // Probes: the block of a position, the offset in it (counted from the block's end where
    // that is nearer and the probe's rows lie in the block), how many rows from there.
    std::vector<Value> los, his;
    std::vector<long long> offsets, counts, starts;
    std::vector<std::size_t> order[2]; // the probes up and down
    std::size_t block = 0;
    long long blockStart = first;
    for (long long p = (first + every - 2) / every * every; p <= last + 1; p += every) {
        const long long a = std::max(p, first), b = std::min(p + 1, last);
        if (a > b)
            continue;
        while (block + 1 < summary.sliceRows.size() && blockStart + summary.sliceRows[block] <= a)
            blockStart += summary.sliceRows[block++];
        const long long rows = summary.sliceRows[block], offset = a - blockStart, n = b - a + 1;
        const bool down = offset > rows / 2 && offset + n <= rows;
        order[down].push_back(los.size());
        los.push_back(summary.slices[block].first);
        his.push_back(down ? summary.slices[block].second : summary.slices.back().second);
        offsets.push_back(down ? rows - offset - n : offset);
        counts.push_back(n);
        starts.push_back(a);
    }
    std::vector<KvPostgresConnection::Job> jobs;
    std::vector<const std::size_t*> probes; // each job's first probe (in order)
    for (int down = 0; down < 2; ++down) {
        const auto chunks = Chunks(order[down].size(), MostWorkers(), kSpansPerJob);
        for (const auto& [a, b] : chunks) {
            KvPostgresConnection::Job job;
            std::vector<Value> lo, hi, off, n;
            for (std::size_t c = a; c < b; ++c) {
                const std::size_t i = order[down][c];
                lo.push_back(los[i]);
                hi.push_back(his[i]);
                off.push_back(Value::Int(offsets[i]));
                n.push_back(Value::Int(counts[i]));
            }
            job.params = {ArrayOf(lo), ArrayOf(hi), ArrayOf(off), ArrayOf(n)};
            const std::string type = TimeType();
            // Rows in time order whichever way they were found.
            job.sql = "SELECT p.k, s.t FROM unnest(CAST($1 AS " + type + "[]), CAST($2 AS " + type +
                      "[]), CAST($3 AS bigint[]), CAST($4 AS bigint[])) WITH ORDINALITY AS "
                      "p(lo, hi, skip, n, k) CROSS JOIN LATERAL (SELECT " +
                      TimeSql() + " AS t FROM " + TableSql() + " WHERE " +
                      Within(tag, job.params, "p.lo", "p.hi") + " ORDER BY 1" +
                      (down ? " DESC" : "") + " OFFSET p.skip LIMIT p.n) s ORDER BY 1, 2";
            jobs.push_back(std::move(job));
            probes.push_back(order[down].data() + a);
        }
    }
    std::vector<long long> next(starts); // the position of each probe's next row
    return Run(
        MostWorkers(), jobs,
        [&](std::size_t j, KvSqlConnection::Rows& rows, std::string& e) {
            while (rows.Next()) {
                const std::size_t i = probes[j][rows.Integer(0) - 1];
                LONGLONG time = 0;
                if (!TimeColumn().Read(rows.At(1), time)) {
                    e = Failed("column " + Layout().timeColumn +
                               " holds a value that is not a time");
                    return false;
                }
                CountFetched(1);
                const long long p = next[i]++;
                if (p % every <= 1)
                    times.emplace_back(p, time);
            }
            return true;
        },
        error);
}

std::string KvPostgresReader::BadSql(const Tag& tag, const Slice& slice,
                                     std::vector<Value>& params) {
    return "SELECT " + SelectList(tag) + " FROM " + TableSql() + " WHERE " +
           RangeSql(tag, params, slice.first, slice.second) + " AND NOT coalesce(" + GoodSql(tag) +
           ", false) ORDER BY 1";
}

// Candidates by the spacing in seconds, kept by the exact file times (ReadOutages).
std::string KvPostgresReader::OutageSql(const Tag& tag, const Slice& slice, LONGLONG threshold,
                                        std::vector<Value>& params) {
    const std::string spacing = TimeColumn().SpacingSql("t", "pt");
    const std::string where = RangeSql(tag, params, slice.first, slice.second);
    std::string filter = "pt IS NOT NULL";
    if (!spacing.empty()) {
        params.push_back(Value::Real(static_cast<double>(threshold - 1) / 1e7 - 1e-6));
        filter = spacing + " > " + Connection().Placeholder(static_cast<int>(params.size()));
    }
    const std::string quality = QualityOrNullSql(tag);
    return "SELECT pt, pv, pq, t, v, q FROM (SELECT " + SelectList(tag) + ", lag(" + TimeSql() +
           ") OVER w AS pt, lag(" + ValueSql(tag) + ") OVER w AS pv, lag(" + quality +
           ") OVER w AS pq FROM " + TableSql() + " WHERE " + where + " WINDOW w AS (ORDER BY " +
           TimeSql() + ")) s WHERE " + filter;
}

// The bad rows and outages of the mixed columns, a statement per slice of them on the workers
// at once, each found break given to its column.
bool KvPostgresReader::ReadBreaks(const Tag& tag, const std::vector<LONGLONG>& starts,
                                  const std::vector<Span>& columns,
                                  const std::vector<std::size_t>& mixed,
                                  const KvGapBreaker::Rule& gaps, std::size_t wanted,
                                  std::vector<std::vector<Break>>& breaks, std::string& error) {
    // Slices of contiguous mixed columns, about as many as twice the connections.
    const std::size_t per =
        std::max<std::size_t>(1, mixed.size() / (2 * std::max<std::size_t>(wanted, 1)));
    std::vector<KvPostgresConnection::Job> jobs;
    std::vector<bool> isOutage;
    for (std::size_t i = 0; i < mixed.size();) {
        std::size_t j = i + 1;
        while (j < mixed.size() && j - i < per && mixed[j] == mixed[j - 1] + 1)
            ++j;
        const Slice slice{columns[mixed[i]].lo, columns[mixed[j - 1]].hi};
        bool bad = false, outage = false;
        for (std::size_t k = i; k < j; ++k) {
            const Span& c = columns[mixed[k]];
            bad |= c.good < c.count;
            outage |= MayHoldOutage(c, gaps);
        }
        if (bad) {
            jobs.emplace_back();
            jobs.back().sql = BadSql(tag, slice, jobs.back().params);
            isOutage.push_back(false);
        }
        if (outage) {
            jobs.emplace_back();
            jobs.back().sql = OutageSql(tag, slice, gaps.threshold, jobs.back().params);
            isOutage.push_back(true);
        }
        i = j;
    }
    breaks.assign(columns.size(), {});
    std::vector<KvSampleRecords> found(jobs.size());
    if (!Run(
            wanted, jobs,
            [&](std::size_t i, KvSqlConnection::Rows& rows, std::string& e) {
                while (rows.Next()) {
                    tagSampleStruct a, b;
                    CountFetched(1);
                    if (!ReadRow(rows, 0, a, e) || (isOutage[i] && !ReadRow(rows, 3, b, e)))
                        return false;
                    if (!isOutage[i]) {
                        found[i].push_back(a);
                    } else if (b.time - a.time > gaps.threshold && a.isValid && b.isValid) {
                        found[i].push_back(a);
                        found[i].push_back(b);
                    }
                }
                return true;
            },
            error))
        return false;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const std::size_t step = isOutage[i] ? 2 : 1;
        for (std::size_t k = 0; k + step <= found[i].size(); k += step) {
            const long column = KvColumnReducer::ColumnOf(starts, found[i][k].time);
            // An outage across columns breaks between them: the reducer sees it there.
            if (column < 0 ||
                (isOutage[i] && KvColumnReducer::ColumnOf(starts, found[i][k + 1].time) != column))
                continue;
            Break b;
            b.time = found[i][k].time;
            b.first = found[i][k];
            b.outage = isOutage[i];
            if (b.outage)
                b.second = found[i][k + 1];
            breaks[static_cast<std::size_t>(column)].push_back(b);
        }
    }
    for (auto& list : breaks)
        std::stable_sort(list.begin(), list.end(),
                         [](const Break& a, const Break& b) { return a.time < b.time; });
    return true;
}

bool KvPostgresReader::MayHoldOutage(const Span& c, const KvGapBreaker::Rule& gaps) {
    return gaps.Active() && !c.calm && c.good >= 2 && c.last.time - c.first.time > gaps.threshold;
}

// A mixed column's runs of drawn rows lie between its bad rows and across its outages: a run
// ends before a bad row and after the first row of an outage, and the next begins after the
// bad row and at the outage's second row.
void KvPostgresReader::SplitRuns(const Span& column, const std::vector<Break>& breaks,
                                 std::vector<Span>& runs) {
    const std::size_t first = runs.size();
    runs.resize(first + breaks.size() + 1);
    runs[first].lo = column.lo;
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        const Break& k = breaks[i];
        runs[first + i].hi = TimeColumn().Bound(k.outage ? k.time + 1 : k.time);
        runs[first + i + 1].lo = TimeColumn().Bound(k.outage ? k.second.time : k.time + 1);
    }
    runs.back().hi = column.hi;
}

bool KvPostgresReader::ReduceEveryRow(const Tag& tag, const Value& lo, const Value& hi,
                                      const std::vector<LONGLONG>& starts,
                                      const KvGapBreaker::Rule& gaps, KvSampleRecords& out,
                                      std::size_t& breaks, std::string& error) {
    std::vector<Value> params;
    const std::string sql = "SELECT " + SelectList(tag) + " FROM " + TableSql() + " WHERE " +
                            RangeSql(tag, params, lo, hi) + " ORDER BY 1";
    std::string message;
    auto rows = Connection().Stream(sql, params, message);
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
    breaks = reducer.Breaks();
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
                                   std::vector<KvSampleRecords>& parts, std::size_t& breaks,
                                   std::string& error) {
    parts.assign(1, KvSampleRecords());
    breaks = 0;
    bool indexed = false;
    if (!HasIndex(tag, lo, hi, indexed, error))
        return false;
    if (!indexed)
        return ReduceEveryRow(tag, lo, hi, starts, gaps, parts.front(), breaks, error);
    std::vector<Span> columns(starts.size());
    for (std::size_t k = 0; k < starts.size(); ++k) {
        columns[k].lo = k == 0 ? lo : TimeColumn().Bound(starts[k]);
        columns[k].hi = k + 1 == starts.size() ? hi : TimeColumn().Bound(starts[k + 1]);
    }
    // Each column costs a few index lookups besides its rows.
    const std::size_t wanted =
        std::max(WorkersFor(tag, lo, hi), columns.size() / kColumnsPerWorker);
    // Where the server can count microseconds, the columns are measured in parts, which show
    // where outages cannot be and spare reading the rows again but where bad rows are.
    const long long bucket = CalmBucket(starts, gaps);
    std::vector<std::vector<Part>> partsOf;
    if (bucket > 0 ? !MeasureParts(tag, columns, wanted, bucket, partsOf, error)
                   : !Measure(tag, columns, wanted, error))
        return false;
    // Columns with rows not drawn, and those long enough for an outage, are asked again: for
    // their breaks, then for the runs between them.
    std::vector<std::size_t> mixed, byParts;
    for (std::size_t k = 0; k < columns.size(); ++k)
        if (!partsOf.empty() && !partsOf[k].empty())
            byParts.push_back(k);
        else if (columns[k].count > 0 &&
                 (columns[k].good < columns[k].count || MayHoldOutage(columns[k], gaps)))
            mixed.push_back(k);
    std::vector<std::vector<Break>> found;
    std::vector<Span> runs;
    std::vector<std::size_t> firstRun(columns.size(), 0);
    if (!mixed.empty()) {
        if (!ReadBreaks(tag, starts, columns, mixed, gaps, wanted, found, error))
            return false;
        // A column without a break found is one run, measured already.
        std::vector<std::size_t> split;
        for (std::size_t k : mixed)
            if (!found[k].empty())
                split.push_back(k);
        mixed.swap(split);
        for (std::size_t k : mixed) {
            firstRun[k] = runs.size();
            SplitRuns(columns[k], found[k], runs);
        }
        if (!runs.empty() && !Measure(tag, runs, wanted, error))
            return false;
    }
    if (!byParts.empty()) {
        found.resize(columns.size());
        if (!PartBreaks(tag, columns, byParts, partsOf, bucket, wanted, found, error))
            return false;
        std::vector<std::size_t> split;
        for (std::size_t k : byParts)
            if (!found[k].empty())
                split.push_back(k);
        if (!PartRuns(tag, columns, split, partsOf, found, bucket, wanted, runs, firstRun, error))
            return false;
        mixed.insert(mixed.end(), split.begin(), split.end());
        std::sort(mixed.begin(), mixed.end());
    }
    KvColumnReducer reducer(starts, parts.front());
    reducer.SetGaps(gaps);
    std::size_t next = 0; // in mixed
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const Span& c = columns[k];
        if (c.count == 0)
            continue;
        if (next >= mixed.size() || mixed[next] != k) {
            reducer.AddColumn(c.first, c.last, c.min, c.max);
            continue;
        }
        ++next;
        // The runs, and after each the bad row that ended it; the reducer puts the breaks of
        // outages between runs itself.
        const std::vector<Break>& list = found[k];
        for (std::size_t i = 0; i <= list.size(); ++i) {
            const Span& run = runs[firstRun[k] + i];
            if (run.count > 0)
                reducer.AddColumn(run.first, run.last, run.min, run.max);
            if (i < list.size() && !list[i].outage)
                reducer.Add(list[i].first);
        }
    }
    reducer.Finish();
    breaks = reducer.Breaks();
    return true;
}
