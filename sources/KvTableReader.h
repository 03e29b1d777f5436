// One table of one database, read for charts: its layout and tags, and per tag the extent of
// its times, a summary of a range (from one aggregate query per slice of it), the outages the
// chart look breaks lines at, every sample of a range, the samples that decide a picture of a
// range (reduced by the database to a few per pixel column, ReduceRange), and the samples
// around one instant. A range's samples come with the nearest sample before and after it, as a
// chart keeps them so that lines reach the plot's edges. Values are bound as parameters and
// names quoted as identifiers; messages name the database without its password.
#pragma once

#include "kvsamples/KvSampleTypes.h"
#include "sources/KvGapBreaker.h"
#include "sources/KvRowSample.h"
#include "sources/KvSqlConnection.h"
#include "sources/KvTableLayout.h"
#include "sources/KvTableSettings.h"
#include "sources/KvTimeColumn.h"

#include <cfloat>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class KvTableReader {
public:
    using Tag = KvTableLayout::Tag;
    using Value = KvSqlConnection::Value;
    // lo <= time < hi, as the time column's values.
    using Slice = std::pair<Value, Value>;
    struct Extent {
        bool any = false;
        LONGLONG first = 0; // file times of the first and the last sample
        LONGLONG last = 0;
    };
    // The rows of a range that have one quality cell: how many, how many of them have a finite
    // value, and the range of those values.
    struct QualityCount {
        KvRowSample::Raw raw; // the cell as read (hasValue unused)
        long long rows = 0;
        long long finite = 0;
        double min = DBL_MAX, max = -DBL_MAX;
    };
    // What the aggregate queries tell of a range, in each quality convention that may read it.
    struct Summary {
        long long count = 0; // samples from..to
        struct Drawn {
            long long good = 0; // samples drawn from..to
            // Smallest and largest drawn value from..to and of the nearest sample on either
            // side; DBL_MAX and -DBL_MAX without one.
            double min = DBL_MAX;
            double max = -DBL_MAX;
        };
        // By convention: minus-one (and words), OPC DA, OPC UA.
        Drawn drawn[3];
        // The quality codes from..to, as a KvQuality::Detector sees them.
        KvQuality::Detector detector;
        const Drawn& In(KvQuality::Convention convention) const;
        // The slices of the range the rows were counted in, and their numbers of rows.
        std::vector<Slice> slices;
        std::vector<long long> sliceRows;
        // The nearest sample before and after the range, where there is one.
        bool hasBefore = false, hasAfter = false;
        tagSampleStruct before{}, after{};
        // The rows by quality cell, and the nearest samples' cells.
        std::vector<QualityCount> cells;
        KvRowSample::Raw beforeRaw, afterRaw;
        // The samples of the range, and of them the uncertain and the bad ones, in a
        // convention.
        struct Tally {
            long long samples = 0, uncertain = 0, bad = 0;
        };
        Tally Count(KvQuality::Convention convention, bool uncertainAsBad) const;
    };

    // ---- opening ---------------------------------------------------------------------------
    // Connects and finds the table's columns. Null with error (naming the database and the
    // table, with the database's message) when that fails.
    static std::unique_ptr<KvTableReader> Open(const KvTableSettings& settings, std::string& error);
    virtual ~KvTableReader();
    const KvTableSettings& Settings() const { return m_settings; }
    const KvTableLayout& Layout() const { return m_layout; }
    // "DATABASE table TABLE", the database without its password.
    std::string Where() const;
    // The convention quality codes are read in, once the summaries have decided it (the settings'
    // own convention, when it names one, is never changed).
    void SetConvention(KvQuality::Convention convention);
    KvQuality::Convention Convention() const { return m_convention; }

    // ---- tags --------------------------------------------------------------------------------
    // A long table's tags in the order of their first samples (then by name), a wide table's in
    // its column order.
    bool ListTags(std::vector<std::string>& names, std::string& error);
    // The tag of that name; false with error when the table has none.
    bool FindTag(const std::string& name, Tag& tag, std::string& error);

    // ---- a tag's samples ------------------------------------------------------------------------
    bool GetExtent(const Tag& tag, Extent& extent, std::string& error);
    // Times from..to inclusive (file times).
    bool Summarize(const Tag& tag, LONGLONG from, LONGLONG to, Summary& summary,
                   std::string& error);
    // The outages of the range summarized, by a rule of the look's (KvGapBreaker::kAutomatic,
    // kNone or a duration), with the tag's typical interval taken as the look takes it.
    bool Gaps(const Tag& tag, const Summary& summary, LONGLONG rule, bool stepped,
              KvGapBreaker::Rule& gaps, std::string& error);
    bool ReadAll(const Tag& tag, LONGLONG from, LONGLONG to, const KvGapBreaker::Rule& gaps,
                 KvSampleRecords& out, std::string& error, std::size_t* breaks = nullptr);
    // Reduced to what a line over pixel columns beginning at starts (see IKvSampleView) shows;
    // breaks, when given, receives the number of outages that broke the line.
    bool ReadReduced(const Tag& tag, LONGLONG from, LONGLONG to,
                     const std::vector<LONGLONG>& starts, const KvGapBreaker::Rule& gaps,
                     KvSampleRecords& out, std::string& error, std::size_t* breaks = nullptr);
    // The last sample at or before time and the first after it; either may be missing (has*).
    bool ReadAround(const Tag& tag, LONGLONG time, tagSampleStruct& before, bool& hasBefore,
                    tagSampleStruct& after, bool& hasAfter, std::string& error);

    // Rows that left the database so far, for tests and benchmarks: samples and the aggregated
    // rows that stand for them.
    long long RowsFetched() const { return m_rowsFetched; }

protected:
    KvTableReader(KvTableSettings settings, std::unique_ptr<KvSqlConnection> connection);
    bool Describe(std::string& error);

    // The samples of lo..hi reduced to the columns, in parts that follow each other in time
    // (outages inside each part broken, KvColumnReducer; those between parts are not).
    virtual bool ReduceRange(const Tag& tag, const Value& lo, const Value& hi,
                             const std::vector<LONGLONG>& starts, const KvGapBreaker::Rule& gaps,
                             std::vector<KvSampleRecords>& parts, std::size_t& breaks,
                             std::string& error) = 0;
    // How many slices the rows of lo..hi are worth (the summary's). Base: one.
    virtual std::size_t SliceCount(const Tag& tag, const Value& lo, const Value& hi);
    // Counts the rows of each slice by quality cell, adding to counts and setting sliceRows.
    // Base: a GROUP BY query per slice, one after another.
    virtual bool CountSlices(const Tag& tag, const std::vector<Slice>& slices,
                             std::vector<QualityCount>& counts, std::vector<long long>& sliceRows,
                             std::string& error);
    // The times of the rows at the positions p of the range (counting the summary's nearest
    // sample before as position 0) with p mod stride 0 or 1. Base: a numbering of the rows per
    // slice.
    virtual bool SampledTimes(const Tag& tag, const Summary& summary, std::size_t stride,
                              std::vector<std::pair<long long, LONGLONG>>& times,
                              std::string& error);

    // ---- for the databases' own queries -------------------------------------------------------
    KvSqlConnection& Connection() { return *m_connection; }
    // The time, value and quality of the tag (NULL for the quality without a quality column),
    // named t, v and q.
    std::string SelectList(const Tag& tag) const;
    std::string ValueSql(const Tag& tag) const;
    std::string QualitySql(const Tag& tag) const; // "" without one
    // The quality column, or a NULL of a type where the tag has none: PostgreSQL takes no bare
    // NULL where a function must know its argument's type (lag(NULL)).
    std::string QualityOrNullSql(const Tag& tag) const;
    std::string TimeSql() const;
    std::string TableSql() const;
    // The condition that a row's sample is drawn, in the reader's convention.
    std::string GoodSql(const Tag& tag) const;
    KvRowSample RowReader() { return KvRowSample(m_time, m_convention, m_settings.uncertainAsBad); }
    // The GROUP BY statement that counts a slice's rows by quality cell (RangeSql's parameters).
    std::string CountSql(const Tag& tag, const Slice& slice, std::vector<Value>& params);
    // The same over the rows where holds.
    std::string CountSelect(const Tag& tag, const std::string& where) const;
    // Adds a GROUP BY row of CountSql to counts; false with error when its cell is no quality.
    bool ReadCount(const KvSqlConnection::Rows& rows, std::vector<QualityCount>& counts,
                   long long& sliceRows, std::string& error);
    // The quality cell of a GROUP BY row, in column; false with error when it is no quality.
    bool ReadQualityCell(const KvSqlConnection::Rows& rows, int column, KvRowSample::Raw& raw,
                         std::string& error);
    // The statement that numbers the rows of slice i (KvTableReader::SampledTimes).
    std::string SampledTimesSql(const Tag& tag, const Summary& summary, std::size_t i,
                                std::size_t stride, std::vector<Value>& params);
    bool ReadSampledTimes(KvSqlConnection::Rows& rows,
                          std::vector<std::pair<long long, LONGLONG>>& times, std::string& error);
    // Adds a count to counts, joining the one of the same cell.
    static void Merge(std::vector<QualityCount>& counts, const QualityCount& count);
    // Time slices of lo..hi (the times from..to) of about equal length, n of them at most.
    std::vector<Slice> Slices(const Value& lo, const Value& hi, LONGLONG from, LONGLONG to,
                              std::size_t n);
    // The position of slice i's first row in the range (counting the nearest before as 0).
    static long long FirstPosition(const Summary& summary, std::size_t slice);
    // The conditions on the tag and on the time lo..hi, with their parameters appended.
    std::string RangeSql(const Tag& tag, std::vector<Value>& params, const Value& lo,
                         const Value& hi);
    std::string TagSql(const Tag& tag, std::vector<Value>& params);
    // Appends the rows (t, v, q from column first on) as samples; false with error on a cell
    // that cannot be read.
    bool ReadRows(KvSqlConnection::Rows& rows, int first, KvSampleRecords& out, std::string& error);
    bool ReadRow(const KvSqlConnection::Rows& rows, int first, tagSampleStruct& out,
                 std::string& error);
    void CountFetched(long long rows) { m_rowsFetched += rows; }
    KvTimeColumn& TimeColumn() { return m_time; }
    // The message for a failed statement: where, and the database's message.
    std::string Failed(const std::string& message) const;

private:
    bool LearnTimeKind(std::string& error);
    bool ReadEdge(const Tag& tag, bool before, const Value& bound, tagSampleStruct& sample,
                  bool& found, std::string& error, KvRowSample::Raw* raw = nullptr);

    KvTableSettings m_settings;
    std::unique_ptr<KvSqlConnection> m_connection;
    KvTableLayout m_layout;
    KvTimeColumn m_time;
    KvQuality::Convention m_convention = KvQuality::Convention::MinusOne;
    long long m_rowsFetched = 0;
};
