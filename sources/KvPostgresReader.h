// A table of a PostgreSQL server (or a server that speaks its SQL across nodes). The reduction to
// pixel columns is plain SQL the server runs: per column, from an index on (tag, time) or time,
// the number of samples and of those drawn, the smallest and largest drawn value, and the first
// and the last row. A column with samples that are not drawn is asked again for those rows, and
// one long enough to hold an outage for the pairs of rows further apart than the outage
// threshold; then for the same figures of each run of drawn samples between them. Statements of
// several columns, and the summary's and the typical interval's time slices, run on several
// connections at once. Without such an index every row of the range is read and reduced here
// instead (README says which index the table needs).
#pragma once

#include "sources/KvPostgresConnection.h"
#include "sources/KvTableReader.h"

class KvColumnReducer;

class KvPostgresReader : public KvTableReader {
public:
    static std::unique_ptr<KvTableReader> Connect(const KvTableSpec& spec, std::string& error);
    ~KvPostgresReader() override;

protected:
    bool ReduceRange(const Tag& tag, const Value& lo, const Value& hi,
                     const std::vector<LONGLONG>& starts, const KvGapBreaker::Rule& gaps,
                     std::vector<KvSampleRecords>& parts, std::string& error) override;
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
    };
    KvPostgresReader(KvTableSpec spec, std::unique_ptr<KvPostgresConnection> connection);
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
    // Whether an index serves the range conditions, asked once.
    bool HasIndex(const Tag& tag, const Value& lo, const Value& hi, bool& indexed,
                  std::string& error);
    // Fills every span's figures, on up to wanted connections.
    bool Measure(const Tag& tag, std::vector<Span>& spans, std::size_t wanted, std::string& error);
    // The rows of the span that are not drawn, in time order.
    bool ReadBad(const Tag& tag, const Span& span, KvSampleRecords& bad, std::string& error);
    // The pairs of consecutive rows of the span further apart than the threshold (pairs[2i],
    // pairs[2i+1]), as candidates: the caller keeps those the rule breaks at.
    bool ReadOutages(const Tag& tag, const Span& span, LONGLONG threshold, KvSampleRecords& pairs,
                     std::string& error);
    // A column with rows not drawn or an outage, through the reducer: each run of drawn rows,
    // then what broke it.
    bool ReduceMixed(const Tag& tag, const Span& column, const KvGapBreaker::Rule& gaps,
                     KvColumnReducer& reducer, std::string& error);
    bool ReduceEveryRow(const Tag& tag, const Value& lo, const Value& hi,
                        const std::vector<LONGLONG>& starts, const KvGapBreaker::Rule& gaps,
                        KvSampleRecords& out, std::string& error);

    std::vector<std::unique_ptr<KvPostgresConnection>> m_workers;
    int m_indexed = -1; // unknown, 0 or 1
};
