// A table of a SQLite file. The reduction to pixel columns runs inside SQLite: a function of the
// reader's own aggregates each slice of the range as SQLite reads it in time order (from an
// index on (tag, time) or time, or sorted without one), and hands back only the samples that
// decide the picture. Slices of the columns run on threads of their own, each with its own
// connection.
#pragma once

#include "sources/KvSqliteConnection.h"
#include "sources/KvTableReader.h"

class KvSqliteReader : public KvTableReader {
public:
    static std::unique_ptr<KvTableReader> Connect(const KvTableSpec& spec, std::string& error);

protected:
    bool ReduceRange(const Tag& tag, const KvSqlConnection::Value& lo,
                     const KvSqlConnection::Value& hi, const std::vector<LONGLONG>& starts,
                     KvSampleRecords& out, std::string& error) override;
    std::string UnreadableCountSql(const Tag& tag) const override;

private:
    KvSqliteReader(KvTableSpec spec, std::unique_ptr<KvSqliteConnection> connection,
                   std::string path);
    // One slice on connection, appended to out.
    bool ReduceSlice(KvSqliteConnection& connection, const std::string& sql,
                     const std::vector<KvSqlConnection::Value>& params,
                     const std::vector<LONGLONG>& starts, KvSampleRecords& out, std::string& error);

    std::string m_path;
};
