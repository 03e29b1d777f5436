/*
 * Reads one table through an SQL connection as time series: it finds the tags, the span of a tag,
 * its value ranges and quality counts, and its samples, either all of them or reduced. Open
 * connects by the kind of URL, then Describe resolves the layout and the way times are stored, on
 * which the later queries depend. Summarize counts the rows of a range by quality cell and keeps
 * the slices it used; Gaps builds on that Summary to derive the outage rule, which ReadAll and
 * ReadReduced apply. Ranges are given with both ends included, but are queried half-open, up to
 * the bound of to + 1. A method that fails returns false or null with a message, in most cases
 * prefixed by Where.
 */
#include "sources/KvTableReader.h"

#include "kvtime/KvTimeZone.h"
#include "sources/KvPostgresReader.h"
#include "sources/KvSqliteReader.h"
#include "sources/KvTableUrl.h"

#include <algorithm>

namespace {

using Value = KvSqlConnection::Value;

} // namespace

KvTableReader::KvTableReader(KvTableSettings settings, std::unique_ptr<KvSqlConnection> connection)
    : m_settings(std::move(settings)), m_connection(std::move(connection)) {
    // The test reads the member, since the parameter has been moved from by now.
    if (m_settings.quality != KvQuality::Convention::Automatic)
        m_convention = m_settings.quality;
}

// A convention asked for in the settings stands: the call then changes nothing. Only under
// Automatic does a convention decided later take effect, and with it the SQL that GoodSql builds.
void KvTableReader::SetConvention(KvQuality::Convention convention) {
    if (m_settings.quality == KvQuality::Convention::Automatic)
        m_convention = convention;
}

std::string KvTableReader::GoodSql(const Tag& tag) const {
    return KvRowSample::GoodSql(ValueSql(tag), QualitySql(tag), m_layout.qualityIsText,
                                m_convention, m_settings.uncertainAsBad);
}

// Tallies the stored quality cells under one convention without another query. For a cell with 10
// rows of which 8 are finite, a convention that marks it uncertain but valid gives 10 samples, 2
// bad and 8 uncertain; one that marks it invalid gives 10 bad and no uncertain.
KvTableReader::Summary::Tally KvTableReader::Summary::Count(KvQuality::Convention convention,
                                                            bool uncertainAsBad) const {
    Tally tally;
    auto add = [&](const KvRowSample::Raw& raw, long long rows, long long finite) {
        tagSampleStruct s{};
        KvRowSample::Raw r = raw;
        // The raw cell came from a count, not from a row with a value, so the value is declared
        // present here. Mark then judges the quality alone, and rows without a finite number are
        // added as bad further down.
        r.hasValue = true;
        KvRowSample::Mark(s, r, convention, uncertainAsBad);
        tally.samples += rows;
        if (!s.isValid) {
            tally.bad += rows;
            return;
        }
        tally.bad += rows - finite;
        if (s.quality != KV_QUALITY_GOOD)
            tally.uncertain += finite;
    };
    for (const QualityCount& c : cells)
        add(c.raw, c.rows, c.finite);
    return tally;
}

const KvTableReader::Summary::Drawn& KvTableReader::Summary::In(KvQuality::Convention c) const {
    // The indexes must match the order of the conventions array in Summarize: MinusOne 0, OpcDa 1,
    // OpcUa 2. Any other convention falls to 0.
    return drawn[c == KvQuality::Convention::OpcDa ? 1 : c == KvQuality::Convention::OpcUa ? 2 : 0];
}

KvTableReader::~KvTableReader() = default;

std::unique_ptr<KvTableReader> KvTableReader::Open(const KvTableSettings& settings,
                                                   std::string& error) {
    std::unique_ptr<KvTableReader> reader;
    // Messages carry the redacted form of the URL, as does Where, so that credentials in it are
    // not printed.
    const std::string where = KvTableUrl::Redacted(settings.url);
    switch (KvTableUrl::KindOf(settings.url)) {
    case KvTableUrl::Kind::Sqlite:
        reader = KvSqliteReader::Connect(settings, error);
        break;
    case KvTableUrl::Kind::Postgres:
        reader = KvPostgresReader::Connect(settings, error);
        break;
    case KvTableUrl::Kind::None:
        error = "not a database: " + where;
        return nullptr;
    }
    if (reader == nullptr) {
        error = where + ": " + error;
        return nullptr;
    }
    if (settings.table.empty()) {
        error = where + ": --table names the table to read";
        return nullptr;
    }
    // Describe builds its messages with Failed, which already names the URL and the table, so
    // nothing is put in front here.
    if (!reader->Describe(error))
        return nullptr;
    return reader;
}

std::string KvTableReader::Where() const {
    return KvTableUrl::Redacted(m_settings.url) + " table " + m_settings.table;
}

std::string KvTableReader::Failed(const std::string& message) const {
    return Where() + ": " + message;
}

// ---- layout ---------------------------------------------------------------------------------

bool KvTableReader::Describe(std::string& error) {
    std::string message;
    // LIMIT 0 fetches no rows but still yields the column names and declared types, whatever the
    // size of the table.
    auto rows = m_connection->Query("SELECT * FROM " + TableSql() + " LIMIT 0", {}, message);
    if (rows == nullptr) {
        error = Failed(message);
        return false;
    }
    std::vector<KvTableLayout::Column> columns;
    for (int i = 0; i < rows->Columns(); ++i)
        columns.push_back({rows->Name(i), rows->Declared(i), rows->DeclaredName(i)});
    if (!m_layout.Resolve(columns, m_settings, message)) {
        error = Failed(message);
        return false;
    }
    // This has to follow Resolve, which sets the time column and its type.
    return LearnTimeKind(error);
}

// How the times are stored: the declared type, or (where the database declares none that says)
// the first time's own storage; text times also show their form there.
bool KvTableReader::LearnTimeKind(std::string& error) {
    using T = KvSqlConnection::ColumnType;
    using K = KvTimeColumn::Kind;
    // The second argument of KvTimeColumn tells whether the times are stored as integers. Declared
    // timestamp, integer and real types settle the kind without a query; text and undeclared types
    // go on to look at a stored time.
    switch (m_layout.timeType) {
    case T::TimestampZone:
        m_time = KvTimeColumn(K::Instant, false);
        return true;
    case T::Timestamp:
        m_time = KvTimeColumn(K::Wall, false);
        return true;
    case T::Integer:
        m_time = KvTimeColumn(K::UnixSeconds, true);
        return true;
    case T::Real:
        m_time = KvTimeColumn(K::UnixSeconds, false);
        return true;
    default:
        break;
    }
    // Any row shows the storage, and the form of text times: every row must share them.
    std::string message;
    auto rows = m_connection->Query("SELECT " + TimeSql() + " FROM " + TableSql() + " WHERE " +
                                        TimeSql() + " IS NOT NULL LIMIT 1",
                                    {}, message);
    if (rows == nullptr) {
        error = Failed(message);
        return false;
    }
    const bool any = rows->Next();
    if (!rows->Error().empty()) {
        error = Failed(rows->Error());
        return false;
    }
    const KvSqlConnection::Cell first = any ? rows->At(0) : KvSqlConnection::Cell{};
    using V = KvSqlConnection::Value::Type;
    if (first.type == V::Integer || first.type == V::Real) {
        m_time = KvTimeColumn(K::UnixSeconds, first.type == V::Integer);
        return true;
    }
    // What is not a number is taken as text. An empty table, or one with only null times, has no
    // text to learn a form from, so it passes without the check and is not an error.
    m_time = KvTimeColumn(K::Text, false);
    if (any && !m_time.LearnForm(first.text)) {
        error = Failed("column " + m_layout.timeColumn + ": \"" + std::string(first.text) +
                       "\" is not a time (ISO 8601, such as 2026-03-02 06:00:00)");
        return false;
    }
    return true;
}

std::string KvTableReader::TableSql() const {
    return KvSqlConnection::QuoteTable(m_settings.table);
}

std::string KvTableReader::TimeSql() const {
    return KvSqlConnection::QuoteName(m_layout.timeColumn);
}

std::string KvTableReader::ValueSql(const Tag& tag) const {
    return KvSqlConnection::QuoteName(m_layout.wide ? tag.valueColumn : m_layout.valueColumn);
}

std::string KvTableReader::QualitySql(const Tag& tag) const {
    // Only wide tables keep their column names in the tag; a long table's tag carries just its
    // name, and the layout holds the columns. Empty means there is no quality column, which
    // callers must test for before putting it in SQL.
    const std::string& column = m_layout.wide ? tag.qualityColumn : m_layout.qualityColumn;
    return column.empty() ? std::string() : KvSqlConnection::QuoteName(column);
}

std::string KvTableReader::QualityOrNullSql(const Tag& tag) const {
    const std::string quality = QualitySql(tag);
    // A typed null stands in for a missing quality column, so the select lists have the same
    // number of columns with and without one.
    return quality.empty() ? std::string("CAST(NULL AS INTEGER)") : quality;
}

std::string KvTableReader::SelectList(const Tag& tag) const {
    // ReadRow, ReadRows and ReadEdge rely on this order of time, value, quality, and "ORDER BY 1"
    // relies on the time being first.
    return TimeSql() + " AS t, " + ValueSql(tag) + " AS v, " + QualityOrNullSql(tag) + " AS q";
}

// Gives the condition on the tag, ending in " AND " so that another condition can follow directly;
// a wide table needs none and gets an empty string. The value is pushed before its placeholder is
// made, because the placeholder's number is the size of params: the first one pushed is number 1.
std::string KvTableReader::TagSql(const Tag& tag, std::vector<Value>& params) {
    if (m_layout.wide)
        return {};
    params.push_back(Value::Text(tag.name));
    return KvSqlConnection::QuoteName(m_layout.tagColumn) + " = " +
           m_connection->Placeholder(static_cast<int>(params.size())) + " AND ";
}

// The range takes in lo and leaves out hi. Two ranges that share a bound therefore neither overlap
// nor lose a row, which Slices and the edge reads count on. Rows with a null time fail both
// comparisons and drop out.
std::string KvTableReader::RangeSql(const Tag& tag, std::vector<Value>& params, const Value& lo,
                                    const Value& hi) {
    std::string sql = TagSql(tag, params);
    params.push_back(lo);
    sql += TimeSql() + " >= " + m_connection->Placeholder(static_cast<int>(params.size()));
    params.push_back(hi);
    sql += " AND " + TimeSql() + " < " + m_connection->Placeholder(static_cast<int>(params.size()));
    return sql;
}

// ---- rows -----------------------------------------------------------------------------------

bool KvTableReader::ReadRow(const KvSqlConnection::Rows& rows, int first, tagSampleStruct& out,
                            std::string& error) {
    const KvRowSample row = RowReader();
    std::string message;
    if (row.Read(rows.At(first), rows.At(first + 1), rows.At(first + 2), out, message))
        return true;
    error = Failed(message);
    return false;
}

// Appends to out, and rows appended before a failure stay there. Next returns false both at the
// end and on an error, so Error has to be checked after the loop to tell a full read from a broken
// one.
bool KvTableReader::ReadRows(KvSqlConnection::Rows& rows, int first, KvSampleRecords& out,
                             std::string& error) {
    const KvRowSample row = RowReader();
    std::string message;
    long long count = 0;
    while (rows.Next()) {
        tagSampleStruct s;
        if (!row.Read(rows.At(first), rows.At(first + 1), rows.At(first + 2), s, message)) {
            error = Failed(message);
            return false;
        }
        out.push_back(s);
        ++count;
    }
    CountFetched(count);
    if (!rows.Error().empty()) {
        error = Failed(rows.Error());
        return false;
    }
    return true;
}

// ---- tags -----------------------------------------------------------------------------------

bool KvTableReader::ListTags(std::vector<std::string>& names, std::string& error) {
    names.clear();
    if (m_layout.wide) {
        for (const Tag& t : m_layout.wideTags)
            names.push_back(t.name);
        return true;
    }
    // Each next tag from an index on the tag column, rather than every row for DISTINCT.
    const std::string tag = KvSqlConnection::QuoteName(m_layout.tagColumn);
    // The recursion starts at the smallest tag and asks each time for the smallest one greater
    // than the last: for A, B and C it yields A, B, C and then null. That null ends the recursion
    // and is filtered out by the outer WHERE. An empty table starts with null and gives no tags.
    const std::string sql = "WITH RECURSIVE t(tag) AS (SELECT min(" + tag + ") FROM " + TableSql() +
                            " UNION ALL SELECT (SELECT min(" + tag + ") FROM " + TableSql() +
                            " WHERE " + tag +
                            " > t.tag) FROM t WHERE t.tag IS NOT NULL) "
                            "SELECT tag FROM t WHERE tag IS NOT NULL";
    std::string message;
    auto rows = m_connection->Query(sql, {}, message);
    if (rows == nullptr) {
        error = Failed(message);
        return false;
    }
    // The time comes first in the pair, so the sort below orders the tags by their first sample
    // and tags that start together by name. The zeros are placeholders until GetExtent supplies
    // the times.
    std::vector<std::pair<LONGLONG, std::string>> found;
    while (rows->Next())
        found.emplace_back(0, std::string(rows->Text(0)));
    if (!rows->Error().empty()) {
        error = Failed(rows->Error());
        return false;
    }
    for (auto& [first, name] : found) {
        Tag t;
        t.name = name;
        Extent extent;
        if (!GetExtent(t, extent, error))
            return false;
        first = extent.first;
    }
    std::stable_sort(found.begin(), found.end());
    for (auto& f : found)
        names.push_back(f.second);
    return true;
}

bool KvTableReader::FindTag(const std::string& name, Tag& tag, std::string& error) {
    if (m_layout.wide) {
        if (m_layout.FindWideTag(name, tag))
            return true;
        std::string columns;
        for (const Tag& t : m_layout.wideTags)
            columns += (columns.empty() ? "" : ", ") + t.name;
        error = Failed("no tag " + name + " (the tag columns are " + columns + ")");
        return false;
    }
    // In a long table a tag exists if at least one row has it. Its name is kept as asked for, with
    // no search in other letter cases as for wide tables.
    tag = Tag{};
    tag.name = name;
    std::vector<Value> params;
    const std::string where = TagSql(tag, params);
    std::string message;
    // The last five characters of the condition are the " AND " that TagSql adds; with no
    // condition following, they must go. A change to that ending has to be made here too.
    auto rows = m_connection->Query("SELECT 1 FROM " + TableSql() + " WHERE " +
                                        where.substr(0, where.size() - 5) + " LIMIT 1",
                                    params, message);
    if (rows == nullptr) {
        error = Failed(message);
        return false;
    }
    if (rows->Next())
        return true;
    error = Failed(rows->Error().empty() ? "no samples of tag " + name : rows->Error());
    return false;
}

// ---- a tag's samples --------------------------------------------------------------------------

bool KvTableReader::GetExtent(const Tag& tag, Extent& extent, std::string& error) {
    // The zone of the settings holds for the whole method, because stored times are converted
    // below. The other methods that convert bounds or times for a range set it the same way, first
    // thing.
    KvTimeZone::ScopedProcessZone zone(m_settings.zone);
    extent = Extent{};
    // The first pass takes the earliest time, the second the latest, by reversing the order. Null
    // times are excluded, as they could otherwise sort to either end and hide the real one.
    for (int end = 0; end < 2; ++end) {
        std::vector<Value> params;
        const std::string where = TagSql(tag, params);
        const std::string sql = "SELECT " + TimeSql() + " FROM " + TableSql() + " WHERE " + where +
                                TimeSql() + " IS NOT NULL ORDER BY " + TimeSql() +
                                (end == 0 ? "" : " DESC") + " LIMIT 1";
        std::string message;
        auto rows = m_connection->Query(sql, params, message);
        if (rows == nullptr) {
            error = Failed(message);
            return false;
        }
        // No row and no error means the tag has no times: the result is true with extent.any still
        // false.
        if (!rows->Next())
            return rows->Error().empty() || (error = Failed(rows->Error()), false);
        LONGLONG time = 0;
        if (!m_time.Read(rows->At(0), time)) {
            error = Failed("column " + m_layout.timeColumn + " holds a value that is not a time");
            return false;
        }
        (end == 0 ? extent.first : extent.last) = time;
        extent.any = true;
    }
    return true;
}

// Finds the nearest sample on one side of bound: the last one earlier than it, or the first one at
// or after it. A sample exactly at bound thus belongs to the after side only. Finding none is a
// success with found false, and sample is then left as it was. The zone has to be set by the
// caller.
bool KvTableReader::ReadEdge(const Tag& tag, bool before, const Value& bound,
                             tagSampleStruct& sample, bool& found, std::string& error,
                             KvRowSample::Raw* raw) {
    std::vector<Value> params;
    std::string sql =
        "SELECT " + SelectList(tag) + " FROM " + TableSql() + " WHERE " + TagSql(tag, params);
    params.push_back(bound);
    sql += TimeSql() + (before ? " < " : " >= ") +
           m_connection->Placeholder(static_cast<int>(params.size())) + " ORDER BY 1" +
           (before ? " DESC" : "") + " LIMIT 1";
    std::string message;
    auto rows = m_connection->Query(sql, params, message);
    if (rows == nullptr) {
        error = Failed(message);
        return false;
    }
    found = rows->Next();
    if (!found)
        return rows->Error().empty() || (error = Failed(rows->Error()), false);
    CountFetched(1);
    if (RowReader().Read(rows->At(0), rows->At(1), rows->At(2), sample, message, raw))
        return true;
    error = Failed(message);
    return false;
}

void KvTableReader::Merge(std::vector<QualityCount>& counts, const QualityCount& count) {
    // Each slice is grouped by its own query, so the same quality cell can come back once per
    // slice. Two slices with 10 and 5 rows of one code become a single entry of 15 rows, with the
    // wider of the value ranges.
    for (QualityCount& c : counts)
        if (c.raw.kind == count.raw.kind && c.raw.code == count.raw.code) {
            c.rows += count.rows;
            c.finite += count.finite;
            c.min = std::min(c.min, count.min);
            c.max = std::max(c.max, count.max);
            return;
        }
    counts.push_back(count);
}

// Cuts the range into n adjoining parts, each starting at the bound where the one before ends. For
// 0 to 100 and n of 4 the cuts are at 25, 50 and 75. The first part starts at lo and the last ends
// at hi exactly, so rounding can shift a cut but not lose a row. With n of 0 or 1 the whole range
// is one part.
std::vector<std::pair<Value, Value>>
KvTableReader::Slices(const Value& lo, const Value& hi, LONGLONG from, LONGLONG to, std::size_t n) {
    std::vector<std::pair<Value, Value>> slices;
    Value start = lo;
    for (std::size_t i = 1; i < n; ++i) {
        // The product is taken in double because a long range multiplied by i could overflow a
        // LONGLONG.
        const LONGLONG at =
            from + static_cast<LONGLONG>(static_cast<double>(to - from) * static_cast<double>(i) /
                                         static_cast<double>(n));
        Value end = m_time.Bound(at);
        slices.emplace_back(start, end);
        start = end;
    }
    slices.emplace_back(start, hi);
    return slices;
}

bool KvTableReader::ReadQualityCell(const KvSqlConnection::Rows& rows, int column,
                                    KvRowSample::Raw& raw, std::string& error) {
    // An empty cell takes the place of the value, so that the quality is decoded by the same code
    // as for full rows. The number that comes back is not used.
    const KvSqlConnection::Cell none;
    double number = 0;
    std::string message;
    if (!KvRowSample::ReadCells(none, rows.At(column), number, raw, message)) {
        error = Failed(message);
        return false;
    }
    return true;
}

std::size_t KvTableReader::SliceCount(const Tag&, const Value&, const Value&) {
    return 1;
}

// Numbers the samples across slices, counting the sample before the range as position 0 if there
// is one. With such a sample and slices of 100 and 50 rows, slice 0 starts at 1, slice 1 at 101
// and the end is at 151. It needs the sliceRows that CountSlices filled.
long long KvTableReader::FirstPosition(const Summary& summary, std::size_t slice) {
    long long position = summary.hasBefore ? 1 : 0;
    for (std::size_t i = 0; i < slice && i < summary.sliceRows.size(); ++i)
        position += summary.sliceRows[i];
    return position;
}

std::string KvTableReader::CountSql(const Tag& tag, const Slice& slice,
                                    std::vector<Value>& params) {
    return CountSelect(tag, RangeSql(tag, params, slice.first, slice.second));
}

std::string KvTableReader::CountSelect(const Tag& tag, const std::string& where) const {
    const std::string value = ValueSql(tag), quality = QualitySql(tag);
    // A number minus itself is 0 only if it is finite: infinity and NaN give NaN, and null gives
    // null, so neither passes the filter. The rows still count in the plain count(*).
    const std::string finite = value + " - " + value + " = 0";
    // Without a quality column there is nothing to group by, and the aggregate returns a single
    // row even for an empty range, with a count of 0. With one, an empty range returns no rows.
    return "SELECT " + QualityOrNullSql(tag) + ", count(*), count(*) FILTER (WHERE " + finite +
           "), min(" + value + ") FILTER (WHERE " + finite + "), max(" + value +
           ") FILTER (WHERE " + finite + ") FROM " + TableSql() + " WHERE " + where +
           (quality.empty() ? "" : " GROUP BY 1");
}

bool KvTableReader::ReadCount(const KvSqlConnection::Rows& rows, std::vector<QualityCount>& counts,
                              long long& sliceRows, std::string& error) {
    QualityCount c;
    CountFetched(1);
    if (!ReadQualityCell(rows, 0, c.raw, error))
        return false;
    c.rows = rows.Integer(1);
    c.finite = rows.Integer(2);
    // With no finite value the database's min and max are null, so they are not read and the
    // defaults stay.
    if (c.finite > 0) {
        c.min = rows.Real(3);
        c.max = rows.Real(4);
    }
    sliceRows += c.rows;
    Merge(counts, c);
    return true;
}

bool KvTableReader::CountSlices(const Tag& tag, const std::vector<Slice>& slices,
                                std::vector<QualityCount>& counts,
                                std::vector<long long>& sliceRows, std::string& error) {
    // One entry per slice, at the same index, zero where the slice has no rows; FirstPosition adds
    // these up.
    sliceRows.assign(slices.size(), 0);
    for (std::size_t i = 0; i < slices.size(); ++i) {
        std::vector<Value> params;
        const std::string sql = CountSql(tag, slices[i], params);
        std::string message;
        auto rows = m_connection->Query(sql, params, message);
        if (rows == nullptr) {
            error = Failed(message);
            return false;
        }
        while (rows->Next())
            if (!ReadCount(*rows, counts, sliceRows[i], error))
                return false;
        if (!rows->Error().empty()) {
            error = Failed(rows->Error());
            return false;
        }
    }
    return true;
}

// Picks pairs of neighbouring rows at regular steps. Positions run on from FirstPosition, so the
// steps do not restart at a slice. With a stride of 100 the remainder test keeps positions 0, 1,
// 100, 101, 200, 201 and so on; with a stride of 1 it keeps every row.
std::string KvTableReader::SampledTimesSql(const Tag& tag, const Summary& summary, std::size_t i,
                                           std::size_t stride, std::vector<Value>& params) {
    const std::string where =
        RangeSql(tag, params, summary.slices[i].first, summary.slices[i].second);
    params.push_back(Value::Int(FirstPosition(summary, i)));
    const std::string start = m_connection->Placeholder(static_cast<int>(params.size()));
    params.push_back(Value::Int(static_cast<long long>(stride)));
    const std::string every = m_connection->Placeholder(static_cast<int>(params.size()));
    return "SELECT t, p FROM (SELECT " + TimeSql() + " AS t, row_number() OVER (ORDER BY " +
           TimeSql() + ") - 1 + " + start + " AS p FROM " + TableSql() + " WHERE " + where +
           ") s WHERE p % " + every + " <= 1";
}

bool KvTableReader::ReadSampledTimes(KvSqlConnection::Rows& rows,
                                     std::vector<std::pair<long long, LONGLONG>>& times,
                                     std::string& error) {
    while (rows.Next()) {
        LONGLONG time = 0;
        if (!m_time.Read(rows.At(0), time)) {
            error = Failed("column " + m_layout.timeColumn + " holds a value that is not a time");
            return false;
        }
        times.emplace_back(rows.Integer(1), time);
        CountFetched(1);
    }
    if (!rows.Error().empty()) {
        error = Failed(rows.Error());
        return false;
    }
    return true;
}

bool KvTableReader::SampledTimes(const Tag& tag, const Summary& summary, std::size_t stride,
                                 std::vector<std::pair<long long, LONGLONG>>& times,
                                 std::string& error) {
    for (std::size_t i = 0; i < summary.slices.size(); ++i) {
        std::vector<Value> params;
        const std::string sql = SampledTimesSql(tag, summary, i, stride, params);
        std::string message;
        auto rows = m_connection->Query(sql, params, message);
        if (rows == nullptr) {
            error = Failed(message);
            return false;
        }
        if (!ReadSampledTimes(*rows, times, error))
            return false;
    }
    return true;
}

// Derives the outage rule from the spacing of neighbouring samples. The summary must come from
// Summarize for the same tag, since its slices and row counts set the positions. With kNone the
// rule stays inactive and no query is made.
bool KvTableReader::Gaps(const Tag& tag, const Summary& summary, LONGLONG rule, bool stepped,
                         KvGapBreaker::Rule& gaps, std::string& error) {
    gaps = KvGapBreaker::Rule{};
    if (rule == KvGapBreaker::kNone)
        return true;
    KvTimeZone::ScopedProcessZone zone(m_settings.zone);
    // The neighbours outside the range take part as well, each adding 1: the one before has
    // position 0, the one after has position count - 1.
    const long long count = summary.count + summary.hasBefore + summary.hasAfter;
    const std::size_t stride = KvGapBreaker::Stride(static_cast<std::size_t>(count));
    std::vector<std::pair<long long, LONGLONG>> times;
    if (summary.hasBefore)
        times.emplace_back(0, summary.before.time);
    if (summary.count > 0 && !SampledTimes(tag, summary, stride, times, error))
        return false;
    if (summary.hasAfter)
        times.emplace_back(count - 1, summary.after.time);
    // The sampling query promises no order of its rows, and the loop below compares entries next
    // to each other, so they are sorted by position first.
    std::sort(times.begin(), times.end());
    std::vector<LONGLONG> spacings;
    // Only the two rows of a sampled pair give a spacing. With a stride of 100, 0 and 1 do, but 1
    // and 100 do not, as 98 samples lie between them. The remainder test also leaves out a closing
    // sample that happens to follow a pair, such as position 102 after 101.
    for (std::size_t i = 0; i + 1 < times.size(); ++i)
        if (times[i].first % static_cast<long long>(stride) == 0 &&
            times[i + 1].first == times[i].first + 1)
            spacings.push_back(times[i + 1].second - times[i].second);
    gaps = KvGapBreaker::Make(rule, std::move(spacings), stepped);
    return true;
}

// The rows counted by quality cell (one aggregate query, or one per slice), then read in each
// convention that may read them: the one asked for, or all three while the values decide. The
// nearest sample on either side joins the value ranges.
bool KvTableReader::Summarize(const Tag& tag, LONGLONG from, LONGLONG to, Summary& summary,
                              std::string& error) {
    using C = KvQuality::Convention;
    KvTimeZone::ScopedProcessZone zone(m_settings.zone);
    summary = Summary{};
    // Bound(to + 1) is the first time past the range, so samples at to itself are counted.
    const Value lo = m_time.Bound(from), hi = m_time.Bound(to + 1);
    std::vector<QualityCount> counts;
    summary.slices = Slices(lo, hi, from, to, SliceCount(tag, lo, hi));
    if (!CountSlices(tag, summary.slices, counts, summary.sliceRows, error))
        return false;
    // When a convention was asked for, the three results are all computed with it, so In gives the
    // same range whichever convention it is called with.
    const bool detect = m_settings.quality == C::Automatic;
    const C conventions[3] = {C::MinusOne, C::OpcDa, C::OpcUa};
    auto drawn = [&](const KvRowSample::Raw& raw, int i) {
        tagSampleStruct s{};
        KvRowSample::Raw r = raw;
        r.hasValue = true;
        KvRowSample::Mark(s, r, detect ? conventions[i] : m_convention, m_settings.uncertainAsBad);
        return s.isValid != 0;
    };
    for (const QualityCount& c : counts) {
        summary.count += c.rows;
        if (c.raw.kind == KvRowSample::Raw::Kind::Number)
            summary.detector.Add(c.raw.code);
        else if (c.raw.kind == KvRowSample::Raw::Kind::Word)
            summary.detector.AddWord();
        // A cell adds to the range of a convention only if that convention treats it as valid. A
        // code that is bad in one and good in another therefore widens one range and not the
        // other.
        for (int i = 0; i < 3; ++i)
            if (c.finite > 0 && drawn(c.raw, i)) {
                Summary::Drawn& d = summary.drawn[i];
                d.good += c.finite;
                d.min = std::min(d.min, c.min);
                d.max = std::max(d.max, c.max);
            }
    }
    summary.cells = counts;
    for (int side = 0; side < 2; ++side) {
        tagSampleStruct& s = side == 0 ? summary.before : summary.after;
        bool& found = side == 0 ? summary.hasBefore : summary.hasAfter;
        KvRowSample::Raw& raw = side == 0 ? summary.beforeRaw : summary.afterRaw;
        if (!ReadEdge(tag, side == 0, side == 0 ? lo : hi, s, found, error, &raw))
            return false;
        // The neighbours widen the value ranges, because the line to them is drawn too, but they
        // do not enter count, good, cells or the detector.
        for (int i = 0; found && raw.hasValue && i < 3; ++i)
            if (drawn(raw, i)) {
                summary.drawn[i].min = std::min(summary.drawn[i].min, s.value.dblVal);
                summary.drawn[i].max = std::max(summary.drawn[i].max, s.value.dblVal);
            }
    }
    return true;
}

bool KvTableReader::ReadAll(const Tag& tag, LONGLONG from, LONGLONG to,
                            const KvGapBreaker::Rule& gaps, KvSampleRecords& out,
                            std::string& error, std::size_t* breaks) {
    // out may already hold samples of the caller; what this call appends starts here.
    const std::size_t start = out.size();
    KvTimeZone::ScopedProcessZone zone(m_settings.zone);
    const Value lo = m_time.Bound(from), hi = m_time.Bound(to + 1);
    tagSampleStruct edge;
    bool found = false;
    if (!ReadEdge(tag, true, lo, edge, found, error))
        return false;
    if (found)
        out.push_back(edge);
    std::vector<Value> params;
    const std::string sql = "SELECT " + SelectList(tag) + " FROM " + TableSql() + " WHERE " +
                            RangeSql(tag, params, lo, hi) + " ORDER BY 1";
    std::string message;
    // The rows are streamed rather than queried, as the range can be the whole table. ReadRows
    // goes through the stream to its end before ReadEdge sends the next query over the same
    // connection.
    auto rows = m_connection->Stream(sql, params, message);
    if (rows == nullptr) {
        error = Failed(message);
        return false;
    }
    if (!ReadRows(*rows, 0, out, error) || !ReadEdge(tag, false, hi, edge, found, error))
        return false;
    if (found)
        out.push_back(edge);
    if (gaps.Active()) {
        // Outages are looked for in a copy of this call's samples, so that what out held before is
        // neither changed nor compared with them.
        KvSampleRecords read(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
        const std::size_t before = read.size();
        KvGapBreaker::Insert(gaps, read);
        // A stepped line gets two samples per outage and other lines one: 6 added samples are 3
        // outages if stepped, otherwise 6. With inactive gaps breaks is not written.
        if (breaks != nullptr) // one sample without a value per outage
            *breaks = (read.size() - before) / (gaps.stepped ? 2 : 1);
        out.resize(start);
        out.insert(out.end(), read.begin(), read.end());
    }
    return true;
}

// The nearest sample before, the parts of the range, the nearest after: outages between them
// break the line as those inside a part do.
bool KvTableReader::ReadReduced(const Tag& tag, LONGLONG from, LONGLONG to,
                                const std::vector<LONGLONG>& starts, const KvGapBreaker::Rule& gaps,
                                KvSampleRecords& out, std::string& error, std::size_t* breaks) {
    KvTimeZone::ScopedProcessZone zone(m_settings.zone);
    const Value lo = m_time.Bound(from), hi = m_time.Bound(to + 1);
    // The front part exists from the start for the sample before the range, and stays empty if
    // there is none.
    std::vector<KvSampleRecords> parts(1);
    std::size_t inner = 0;
    tagSampleStruct edge;
    bool found = false;
    if (!ReadEdge(tag, true, lo, edge, found, error))
        return false;
    if (found)
        parts.front().push_back(edge);
    std::vector<KvSampleRecords> range;
    // ReduceRange delivers the range in parts and counts in inner the outages it found inside
    // them; the joins between parts are checked further down.
    if (!ReduceRange(tag, lo, hi, starts, gaps, range, inner, error) ||
        !ReadEdge(tag, false, hi, edge, found, error))
        return false;
    for (KvSampleRecords& part : range)
        parts.push_back(std::move(part));
    parts.emplace_back();
    if (found)
        parts.back().push_back(edge);
    for (const KvSampleRecords& part : parts) {
        if (part.empty())
            continue;
        // Room for the most samples Between can put into one outage here. The last sample already
        // in out is compared with the first of the next part, so empty parts have to be skipped:
        // the samples on either side of them are then compared directly.
        tagSampleStruct between[2];
        const int n =
            out.empty() ? 0 : KvGapBreaker::Between(gaps, out.back(), part.front(), between);
        // One outage is counted for each join that was broken, however many samples it took.
        inner += n > 0;
        out.insert(out.end(), between, between + n);
        out.insert(out.end(), part.begin(), part.end());
    }
    if (breaks != nullptr)
        *breaks = inner;
    return true;
}

bool KvTableReader::ReadAround(const Tag& tag, LONGLONG time, tagSampleStruct& before,
                               bool& hasBefore, tagSampleStruct& after, bool& hasAfter,
                               std::string& error) {
    KvTimeZone::ScopedProcessZone zone(m_settings.zone);
    // The bound lies just past time, so a sample at exactly that time is the one before. With
    // samples at 100 and 105, a time of 100 gives 100 before and 105 after. Both reads use the
    // same bound, so no sample is returned twice.
    const Value next = m_time.Bound(time + 1);
    return ReadEdge(tag, true, next, before, hasBefore, error) &&
           ReadEdge(tag, false, next, after, hasAfter, error);
}
