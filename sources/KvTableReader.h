// One table of one database, read for charts: its layout and tags, and per tag the extent of
// its times, a summary of a range (from one aggregate query), every sample of a range, the
// samples that decide a picture of a range (reduced by the database to a few per pixel column,
// ReduceRange), and the samples around one instant. A range's samples come with the nearest
// sample before and after it, as a chart keeps them so that lines reach the plot's edges.
// Values are bound as parameters and names quoted as identifiers; messages name the database
// without its password.
#pragma once

#include "kvsamples/KvSampleTypes.h"
#include "sources/KvRowSample.h"
#include "sources/KvSqlConnection.h"
#include "sources/KvTableLayout.h"
#include "sources/KvTableSpec.h"
#include "sources/KvTimeColumn.h"

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

class KvTableReader {
public:
    using Tag = KvTableLayout::Tag;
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
    // What one aggregate query tells of a range, in each quality convention that may read it.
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
    };

    // ---- opening ---------------------------------------------------------------------------
    // Connects and finds the table's columns. Null with error (naming the database and the
    // table, with the database's message) when that fails.
    static std::unique_ptr<KvTableReader> Open(const KvTableSpec& spec, std::string& error);
    virtual ~KvTableReader();
    const KvTableSpec& Spec() const { return m_spec; }
    const KvTableLayout& Layout() const { return m_layout; }
    // "DATABASE table TABLE", the database without its password.
    std::string Where() const;

    // ---- tags --------------------------------------------------------------------------------
    // The convention quality codes are read in, once the summaries have decided it (a spec's
    // own convention, when it names one, is never changed).
    void SetConvention(KvQuality::Convention convention);
    KvQuality::Convention Convention() const { return m_convention; }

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
    bool ReadAll(const Tag& tag, LONGLONG from, LONGLONG to, KvSampleRecords& out,
                 std::string& error);
    // Reduced to what a line over pixel columns beginning at starts (see IKvSampleView) shows.
    bool ReadReduced(const Tag& tag, LONGLONG from, LONGLONG to,
                     const std::vector<LONGLONG>& starts, KvSampleRecords& out, std::string& error);
    // The last sample at or before time and the first after it; either may be missing (has*).
    bool ReadAround(const Tag& tag, LONGLONG time, tagSampleStruct& before, bool& hasBefore,
                    tagSampleStruct& after, bool& hasAfter, std::string& error);

    // Rows that left the database so far, for tests and benchmarks: samples and the aggregated
    // rows that stand for them.
    long long RowsFetched() const { return m_rowsFetched; }

protected:
    KvTableReader(KvTableSpec spec, std::unique_ptr<KvSqlConnection> connection);
    bool Describe(std::string& error);

    // The samples of from..to (bounds: the column's values from from on and from after to on)
    // reduced to the columns, appended in time order.
    virtual bool ReduceRange(const Tag& tag, const KvSqlConnection::Value& lo,
                             const KvSqlConnection::Value& hi, const std::vector<LONGLONG>& starts,
                             KvSampleRecords& out, std::string& error) = 0;
    // The condition that a row's sample is drawn, in the reader's convention.
    std::string GoodSql(const Tag& tag) const;
    KvRowSample RowReader() { return KvRowSample(m_time, m_convention, m_spec.uncertainAsBad); }
    // Counts the rows of lo..hi (the times from..to) by quality cell, adding to counts. Base:
    // one GROUP BY query on the connection.
    virtual bool CountByQuality(const Tag& tag, const KvSqlConnection::Value& lo,
                                const KvSqlConnection::Value& hi, LONGLONG from, LONGLONG to,
                                std::vector<QualityCount>& counts, std::string& error);
    // Adds a count to counts, joining the one of the same cell.
    static void Merge(std::vector<QualityCount>& counts, const QualityCount& count);
    // Time slices of lo..hi (the times from..to) of about equal length, n of them at most.
    std::vector<std::pair<KvSqlConnection::Value, KvSqlConnection::Value>>
    Slices(const KvSqlConnection::Value& lo, const KvSqlConnection::Value& hi, LONGLONG from,
           LONGLONG to, std::size_t n);
    // The quality cell of a GROUP BY row, in column; false with error when it is no quality.
    bool ReadQualityCell(const KvSqlConnection::Rows& rows, int column, KvRowSample::Raw& raw,
                         std::string& error);

    // ---- for the databases' own queries -------------------------------------------------------
    KvSqlConnection& Connection() { return *m_connection; }
    // The time, value and quality of the tag (NULL for the quality without a quality column),
    // named t, v and q.
    std::string SelectList(const Tag& tag) const;
    std::string ValueSql(const Tag& tag) const;
    std::string QualitySql(const Tag& tag) const; // "" without one
    std::string TimeSql() const;
    std::string TableSql() const;
    // The conditions on the tag and on the time from..to ("... AND"), with their parameters
    // appended to params from number first on.
    std::string RangeSql(const Tag& tag, std::vector<KvSqlConnection::Value>& params,
                         const KvSqlConnection::Value& lo, const KvSqlConnection::Value& hi);
    std::string TagSql(const Tag& tag, std::vector<KvSqlConnection::Value>& params);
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
    bool ReadEdge(const Tag& tag, bool before, const KvSqlConnection::Value& bound,
                  tagSampleStruct& sample, bool& found, std::string& error,
                  KvRowSample::Raw* raw = nullptr);

    KvTableSpec m_spec;
    std::unique_ptr<KvSqlConnection> m_connection;
    KvTableLayout m_layout;
    KvTimeColumn m_time;
    KvQuality::Convention m_convention = KvQuality::Convention::MinusOne;
    long long m_rowsFetched = 0;
};
