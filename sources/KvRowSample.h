// Turns the cells of a table row (time, value, quality) into a sample record, marked as the CSV
// reader marks its samples (KvQuality): a value is a number or none (NULL); a quality is a
// number, read in the chosen convention (minus-one, OPC DA, OPC UA), or the word Good,
// Uncertain or Bad; without a quality cell a sample with a number is good. GoodSql writes the
// same rule for the database, DetectorSql the figures that decide a convention from the values.
#pragma once

#include "kvsamples/KvQuality.h"
#include "plotvia/KvSampleRecord.h"
#include "sources/KvSqlConnection.h"
#include "sources/KvTimeColumn.h"

#include <string>

class KvRowSample {
public:
    // What a row says before a convention reads its quality.
    struct Raw {
        enum class Kind { None, Number, Word } kind = Kind::None;
        LONG code = 0; // the number, or the word's severity as the CSV reader keeps it
        bool hasValue = false;
    };

    KvRowSample(KvTimeColumn& time, KvQuality::Convention convention, bool uncertainAsBad)
        : m_time(time), m_convention(convention), m_uncertainAsBad(uncertainAsBad) {}

    // False with error when the time is no time, the value is text or the quality is no
    // quality. out's value is VT_R8 or VT_EMPTY; raw, when given, receives what marked it.
    bool Read(const KvSqlConnection::Cell& time, const KvSqlConnection::Cell& value,
              const KvSqlConnection::Cell& quality, tagSampleStruct& out, std::string& error,
              Raw* raw = nullptr) const;
    // The value and quality cells alone: number is the value (NaN without one); false with
    // error as for Read.
    static bool ReadCells(const KvSqlConnection::Cell& value, const KvSqlConnection::Cell& quality,
                          double& number, Raw& raw, std::string& error);
    // Marks out (its value read) as raw says in a convention.
    static void Mark(tagSampleStruct& out, const Raw& raw, KvQuality::Convention convention,
                     bool uncertainAsBad);

    // An SQL condition true for the rows whose samples are drawn; value and quality are the
    // quoted columns (quality empty without one). A text quality column holds words.
    static std::string GoodSql(const std::string& value, const std::string& quality,
                               bool qualityIsText, KvQuality::Convention convention,
                               bool uncertainAsBad);
    // Aggregates over a number quality column, in KvQuality::Detector's terms: the rows with
    // -1, with a code beyond 16 bits, with a good OPC DA code, and with any number.
    static std::string DetectorSql(const std::string& quality);
    static KvQuality::Detector Detector(long long minusOne, long long wide, long long daGood,
                                        long long numbers);

private:
    KvTimeColumn& m_time;
    KvQuality::Convention m_convention;
    bool m_uncertainAsBad;
};
