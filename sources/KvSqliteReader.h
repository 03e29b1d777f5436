// A table of a SQLite file. Its aggregates run inside SQLite as functions of the reader's own,
// which see the rows as SQLite reads them: the summary counts the rows by quality cell, and the
// reduction to pixel columns steps through each slice of the range in time order (from an index
// on (tag, time) or time, or sorted without one) and hands back only the samples that decide
// the picture. Slices run on threads, each with a connection of its own, kept for the next
// read.
#pragma once

#include "sources/KvSqliteConnection.h"
#include "sources/KvTableReader.h"

#include <functional>

class KvSqliteReader : public KvTableReader {
public:
    static std::unique_ptr<KvTableReader> Connect(const KvTableSettings& settings,
                                                  std::string& error);
    ~KvSqliteReader() override;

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
    KvSqliteReader(KvTableSettings settings, std::unique_ptr<KvSqliteConnection> connection,
                   std::string path);
    // Runs work(connection, i) for i in 0..n-1, each on a thread and a connection of its own
    // (the reader's for the first). False with the first failure's message.
    using Work =
        std::function<bool(KvSqliteConnection& connection, std::size_t i, std::string& error)>;
    bool Parallel(std::size_t n, const Work& work, std::string& error);
    // The statement over the slice of the range lo..hi that feeds the tag's rows, in time
    // order, to function(t, v, q).
    std::string SliceSql(const Tag& tag, const char* function, const Slice& slice,
                         std::vector<Value>& params);
    std::size_t Threads() const;

    std::string m_path;
    std::vector<std::unique_ptr<KvSqliteConnection>> m_pool; // the threads' connections
};
