// A table of a PostgreSQL server (or a server that speaks its SQL across nodes). Everything is
// plain SQL the server runs from an index on (tag, time) or time, most of it one statement per
// connection that walks a list of time spans (LATERAL over arrays of bounds), several
// connections at once.
//
// The summary reads every row once, in blocks of the range: per block the rows, those with a
// value, the range of the values and, where its rows share one quality cell, that cell (blocks
// with several cells are counted again by cell). The blocks' row counts place the rows the
// typical interval is sampled at: each is found by an offset inside its block. The reduction
// to pixel columns takes, per column, the number of samples and of those drawn, the smallest and
// largest drawn value, and the first and the last row; a column with samples that are not drawn
// is asked again for those rows, and one long enough to hold an outage for the pairs of rows
// further apart than the outage threshold; then for the same figures of each run of drawn
// samples between them. Without a usable index every row of the range is read and reduced here
// instead (README says which index the table needs).
#pragma once

#include "sources/KvPostgresConnection.h"
#include "sources/KvTableReader.h"

class KvColumnReducer;

class KvPostgresReader : public KvTableReader {
public:
    static std::unique_ptr<KvTableReader> Connect(const KvTableSettings& settings,
                                                  std::string& error);
    ~KvPostgresReader() override;

protected:
    bool ReduceRange(const Tag& tag, const Value& lo, const Value& hi,
                     const std::vector<LONGLONG>& starts, const KvGapBreaker::Rule& gaps,
                     std::vector<KvSampleRecords>& parts, std::size_t& breaks,
                     std::string& error) override;
    std::size_t SliceCount(const Tag& tag, const Value& lo, const Value& hi) override;
    bool CountSlices(const Tag& tag, const std::vector<Slice>& slices,
                     std::vector<QualityCount>& counts, std::vector<long long>& sliceRows,
                     std::string& error) override;
    bool SampledTimes(const Tag& tag, const Summary& summary, std::size_t stride,
                      std::vector<std::pair<long long, LONGLONG>>& times,
                      std::string& error) override;

private:
    // What a block answers for one span of time: a column or a run of drawn samples in it.
    struct Span {
        Value lo, hi; // lo <= time < hi
        long long count = 0;
        long long good = 0;
        double min = 0, max = 0;
        tagSampleStruct first{}, last{};
        bool calm = false; // no two rows further apart than the outage threshold
    };
    // What breaks a column's line: a bad row, or an outage between two rows.
    struct Break {
        LONGLONG time = 0;
        bool outage = false;
        tagSampleStruct first{}, second{}; // the bad row, or the outage's rows
        long long part = 0;                // the bad row's part, where parts were read
    };
    // What the summary found in one block: its rows, those with a value and their range, and
    // whether all rows share one quality cell (that cell) with finite values or none (lean).
    struct Block {
        long long rows = 0;
        long long finite = 0;
        double min = 0, max = 0;
        bool lean = false;
        KvRowSample::Raw cell;
    };
    KvPostgresReader(KvTableSettings settings, std::unique_ptr<KvPostgresConnection> connection);
    // Summaries in blocks need an index that bounds times and times that SQL compares as such.
    bool UsesBlocks(const Tag& tag, const Value& lo, const Value& hi);
    // The SQL type of the time column's values, for arrays of bounds.
    std::string TimeType();
    // A parameter holding values as an SQL array literal.
    static Value ArrayOf(const std::vector<Value>& values);
    // The tag's rows whose times lie in lo..hi, two SQL expressions.
    std::string Within(const Tag& tag, std::vector<Value>& params, const std::string& lo,
                       const std::string& hi);
    // The start of a statement over the spans of two arrays (b.lo, b.hi, numbered b.k from 1).
    std::string SpansSql(const std::vector<Span>& spans, std::size_t first, std::size_t end,
                         std::vector<Value>& params, const std::string& alias = "b");
    // The blocks' figures (Block), on up to wanted connections; counts and sliceRows as
    // CountSlices has them.
    bool CountBlocks(const Tag& tag, const std::vector<Slice>& slices, std::size_t wanted,
                     std::vector<QualityCount>& counts, std::vector<long long>& sliceRows,
                     std::string& error);
    // Up to wanted connections the statements run on at once (opened when first needed and
    // kept), told to take an index.
    bool Workers(std::size_t wanted, std::vector<KvPostgresConnection*>& workers,
                 std::string& error);
    // How many connections the rows of the range are worth, by the server's estimate of them.
    std::size_t WorkersFor(const Tag& tag, const Value& lo, const Value& hi);
    // Runs jobs on up to wanted workers, handing each job's rows to read.
    bool Run(std::size_t wanted, const std::vector<KvPostgresConnection::Job>& jobs,
             const std::function<bool(std::size_t, KvSqlConnection::Rows&, std::string&)>& read,
             std::string& error);
    // Whether an index bounds the range's times (the plan's index condition compares the time
    // column), asked once.
    bool HasIndex(const Tag& tag, const Value& lo, const Value& hi, bool& indexed,
                  std::string& error);
    // Fills every span's figures, on up to wanted connections; with ends only its first and last
    // row (a span without rows gets a count of 0, the rest is known or follows).
    bool Measure(const Tag& tag, std::vector<Span>& spans, std::size_t wanted, std::string& error,
                 bool ends = false);
    // Sub-spans of a column: part j holds the kBucketsPerPart buckets from j times as many on,
    // counted from the column's start. A Part is one part with rows not drawn, or a stretch of
    // parts from j on without: its rows, those drawn and their value range, and whether their
    // buckets leave no hole.
    struct Part {
        long long j = 0, rows = 0, good = 0;
        double min = 0, max = 0;
        bool calm = false;
    };
    // The microseconds of the buckets that prove columns calm under gaps' threshold, or 0 where
    // they cannot (no outages, times the server cannot count in microseconds, too many buckets).
    long long CalmBucket(const std::vector<LONGLONG>& starts, const KvGapBreaker::Rule& gaps);
    // The SQL start of part j of the column b.lo..b.hi, buckets of bucket microseconds.
    std::string PartBound(const std::string& j, const std::string& bucket) const;
    // The tag's rows in part b.j of the column b.lo..b.hi, further bounded by the lists of
    // SQL expressions lo and hi (each starting with ", ").
    std::string PartWithin(const Tag& tag, std::vector<Value>& params, const std::string& bucket,
                           const std::string& lo, const std::string& hi);
    // The statement of Span's aggregates n, good, vmin and vmax (and more, over the rows r(t, g))
    // of the tag's rows where where holds.
    std::string FiguresSql(const Tag& tag, const std::string& where,
                           const std::string& more = "") const;
    static void AddFigures(Span& s, long long rows, long long good, double min, double max);
    // Measure of columns from their parts, with each column's calm; keeps the parts of calm
    // columns with rows not drawn (none of the others).
    bool MeasureParts(const Tag& tag, std::vector<Span>& columns, std::size_t wanted,
                      long long bucket, std::vector<std::vector<Part>>& parts, std::string& error);
    // The bad rows of the kept parts of the columns which, in time order.
    bool PartBreaks(const Tag& tag, const std::vector<Span>& columns,
                    const std::vector<std::size_t>& which,
                    const std::vector<std::vector<Part>>& parts, long long bucket,
                    std::size_t wanted, std::vector<std::vector<Break>>& found, std::string& error);
    // The runs of the columns which between their bad rows (found), appended to runs and
    // measured from their parts.
    bool PartRuns(const Tag& tag, const std::vector<Span>& columns,
                  const std::vector<std::size_t>& which,
                  const std::vector<std::vector<Part>>& parts,
                  const std::vector<std::vector<Break>>& found, long long bucket,
                  std::size_t wanted, std::vector<Span>& runs, std::vector<std::size_t>& firstRun,
                  std::string& error);
    static bool MayHoldOutage(const Span& column, const KvGapBreaker::Rule& gaps);
    // The statements of a slice's bad rows and of its outage candidates (pairs of consecutive
    // rows further apart than the threshold, for the caller to keep those the rule breaks at).
    std::string BadSql(const Tag& tag, const Slice& slice, std::vector<Value>& params);
    std::string OutageSql(const Tag& tag, const Slice& slice, LONGLONG threshold,
                          std::vector<Value>& params);
    // The breaks of the mixed columns (positions in columns), by column in time order.
    bool ReadBreaks(const Tag& tag, const std::vector<LONGLONG>& starts,
                    const std::vector<Span>& columns, const std::vector<std::size_t>& mixed,
                    const KvGapBreaker::Rule& gaps, std::size_t wanted,
                    std::vector<std::vector<Break>>& breaks, std::string& error);
    // Appends the runs of drawn rows of column between its breaks.
    void SplitRuns(const Span& column, const std::vector<Break>& breaks, std::vector<Span>& runs);
    bool ReduceEveryRow(const Tag& tag, const Value& lo, const Value& hi,
                        const std::vector<LONGLONG>& starts, const KvGapBreaker::Rule& gaps,
                        KvSampleRecords& out, std::size_t& breaks, std::string& error);

    std::vector<std::unique_ptr<KvPostgresConnection>> m_workers;
    int m_indexed = -1;           // unknown, 0 or 1
    double m_estimate = 0;        // the server's estimate of the rows being summarized
    std::vector<Block> m_counted; // the blocks of the summary being made
};
