// Turns the cells of a table row (time, value, quality) into a sample record, marked as the CSV
// reader marks its samples: a value is a number or none (NULL), a quality a number (-1 good) or
// the word Good, Uncertain or Bad; the sample is drawn (isValid) when its value is a finite
// number of good quality, and one without a value has quality 0 unless its quality cell says
// otherwise. GoodSql writes the same rule for the database.
#pragma once

#include "plotvia/KvSampleRecord.h"
#include "sources/KvSqlConnection.h"
#include "sources/KvTimeColumn.h"

#include <string>

class KvRowSample {
public:
    explicit KvRowSample(KvTimeColumn& time) : m_time(time) {}

    // False with error when the time is no time, the value is text or the quality is no
    // quality. out's value is VT_R8 or VT_EMPTY.
    bool Read(const KvSqlConnection::Cell& time, const KvSqlConnection::Cell& value,
              const KvSqlConnection::Cell& quality, tagSampleStruct& out, std::string& error);

    // An SQL condition true for the rows whose samples are drawn; value and quality are the
    // quoted columns (quality empty without one). Text qualities are words.
    static std::string GoodSql(const std::string& value, const std::string& quality,
                               bool qualityIsText);

private:
    KvTimeColumn& m_time;
};
