/*
 * Splits the reading of a row in two: the cells first become a Raw, which depends on no
 * convention, and Mark then applies the convention to it. Read does both for a whole row, while
 * ReadCells and Mark can be called apart, so a Raw can be marked after the convention is known.
 * GoodSql restates the outcome of Mark as SQL, so a change to which samples count as drawn belongs
 * in both. DetectorSql and Detector are a pair too: the query's four figures go in as the four
 * arguments, in the same order.
 */
#include "sources/KvRowSample.h"

#include "plotvia/OleAuto.h"

#include <cmath>

namespace {

using Raw = KvRowSample::Raw;

// A quality cell: false when it is no quality. An absent cell says nothing.
bool ReadQuality(const KvSqlConnection::Cell& cell, Raw& raw) {
    using T = KvSqlConnection::Value::Type;
    switch (cell.type) {
    case T::Null:
        raw.kind = Raw::Kind::None;
        return true;
    case T::Integer:
        raw.kind = Raw::Kind::Number;
        // An unsigned 3221225472 (0xC0000000) becomes -1073741824 with the same bits, and -1 stays
        // -1.
        raw.code = static_cast<LONG>(static_cast<ULONG>(cell.integer)); // the code's 32 bits
        return true;
    case T::Real:
        // A whole number stored as a real passes, so 192.0 reads as 192, but 192.5, NaN and
        // infinity are refused.
        if (!std::isfinite(cell.real) || cell.real != std::trunc(cell.real))
            return false;
        raw.kind = Raw::Kind::Number;
        raw.code = static_cast<LONG>(static_cast<ULONG>(static_cast<long long>(cell.real)));
        return true;
    case T::Text: {
        KvQuality::Severity severity{};
        // Words are tried first; other text has to parse as a number.
        if (KvQuality::FromWord(cell.text, severity)) {
            raw.kind = Raw::Kind::Word;
            raw.code = severity == KvQuality::Severity::Good        ? KV_QUALITY_GOOD
                       : severity == KvQuality::Severity::Uncertain ? KvQuality::kUncertainWord
                                                                    : KvQuality::kBadWord;
            return true;
        }
        raw.kind = Raw::Kind::Number;
        return KvQuality::ParseNumber(cell.text, raw.code);
    }
    }
    return false;
}

} // namespace

void KvRowSample::Mark(tagSampleStruct& out, const Raw& raw, KvQuality::Convention convention,
                       bool uncertainAsBad) {
    switch (raw.kind) {
    case Raw::Kind::None:
        // Without a quality the number alone decides: a NULL or non-finite value makes the sample
        // bad.
        out.quality = raw.hasValue ? KV_QUALITY_GOOD : KV_QUALITY_BAD;
        out.isValid = raw.hasValue ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case Raw::Kind::Number:
        KvQuality::Mark(out, raw.code, KvQuality::Classify(raw.code, convention), raw.hasValue,
                        uncertainAsBad);
        break;
    case Raw::Kind::Word: {
        // ReadQuality stored the word as one of three codes, so the severity is recovered here
        // without consulting the convention.
        const KvQuality::Severity severity = raw.code == KV_QUALITY_GOOD ? KvQuality::Severity::Good
                                             : raw.code == KvQuality::kUncertainWord
                                                 ? KvQuality::Severity::Uncertain
                                                 : KvQuality::Severity::Bad;
        KvQuality::Mark(out, raw.code, severity, raw.hasValue, uncertainAsBad);
        break;
    }
    }
}

bool KvRowSample::ReadCells(const KvSqlConnection::Cell& value,
                            const KvSqlConnection::Cell& quality, double& number, Raw& raw,
                            std::string& error) {
    using T = KvSqlConnection::Value::Type;
    raw = Raw{};
    number = std::nan("");
    if (value.type == T::Integer || value.type == T::Real) {
        number = value.type == T::Integer ? static_cast<double>(value.integer) : value.real;
        // NaN and infinity are not errors: number keeps them, but the row counts as having no
        // value.
        raw.hasValue = std::isfinite(number);
    } else if (value.type == T::Text) {
        error = "the value \"" + std::string(value.text) + "\" is text, not a number";
        return false;
    }
    // ReadQuality sets only kind and code, so hasValue from above survives.
    if (!ReadQuality(quality, raw)) {
        error = "\"" +
                std::string(quality.type == T::Text ? quality.text : std::to_string(quality.real)) +
                "\" is not a quality";
        return false;
    }
    return true;
}

bool KvRowSample::Read(const KvSqlConnection::Cell& time, const KvSqlConnection::Cell& value,
                       const KvSqlConnection::Cell& quality, tagSampleStruct& out,
                       std::string& error, Raw* rawOut) const {
    using T = KvSqlConnection::Value::Type;
    out = tagSampleStruct{};
    VariantInit(&out.value);
    if (!m_time.Read(time, out.time)) {
        error = time.type == T::Text ? "\"" + std::string(time.text) + "\" is not a time"
                                     : "a time that is out of range";
        return false;
    }
    Raw raw;
    double number = 0;
    if (!ReadCells(value, quality, number, raw, error))
        return false;
    // Tests for NULL, not hasValue: a NaN cell is still stored as VT_R8, though marked as having
    // no value.
    if (value.type != T::Null) {
        out.value.vt = VT_R8;
        out.value.dblVal = number;
    }
    Mark(out, raw, m_convention, m_uncertainAsBad);
    if (rawOut != nullptr)
        *rawOut = raw;
    return true;
}

std::string KvRowSample::GoodSql(const std::string& value, const std::string& quality,
                                 bool qualityIsText, KvQuality::Convention convention,
                                 bool uncertainAsBad) {
    // v - v = 0 holds for finite numbers only: NULL, NaN and the infinities fail it.
    std::string good = "(" + value + " - " + value + " = 0";
    // The opening parenthesis is closed on either return, so callers can combine the condition
    // with others.
    if (quality.empty())
        return good + ")";
    const std::string code = "CAST(" + quality + " AS BIGINT)";
    std::string drawn;
    if (qualityIsText) {
        drawn = "lower(" + quality + ") = 'good'";
        if (!uncertainAsBad)
            drawn += " OR lower(" + quality + ") = 'uncertain'";
    } else if (convention == KvQuality::Convention::OpcDa) {
        // The two bits under mask 192 hold the severity: 216 & 192 = 192 is good, 88 & 192 = 64
        // uncertain.
        drawn = "(" + code + " & 192) = 192";
        if (!uncertainAsBad)
            drawn += " OR (" + code + " & 192) = 64";
    } else if (convention == KvQuality::Convention::OpcUa) {
        // The & 3 drops the sign bits a negative code brings: -2147483648 >> 30 is -2, and -2 & 3
        // = 2, the same as for 2147483648.
        drawn = "((" + code + " >> 30) & 3) = 0";
        if (!uncertainAsBad)
            drawn += " OR ((" + code + " >> 30) & 3) = 1";
    } else {
        drawn = quality + " = -1";
    }
    // A NULL quality counts as drawn, as in Mark for a row with a number. The inner parentheses
    // keep the OR terms from escaping the AND.
    return good + " AND (" + quality + " IS NULL OR " + drawn + "))";
}

std::string KvRowSample::DetectorSql(const std::string& quality) {
    const std::string code = "CAST(" + quality + " AS BIGINT)";
    // The classes overlap: 192 counts in the third and fourth figures, -1 in all but the third. A
    // NULL quality counts in none.
    return "count(*) FILTER (WHERE " + code + " = -1), count(*) FILTER (WHERE " + code +
           " < 0 OR " + code + " > 65535), count(*) FILTER (WHERE " + code + " >= 0 AND " + code +
           " <= 65535 AND (" + code + " & 192) = 192), count(" + quality + ")";
}

// Only whether a figure is above zero matters. Each such class is represented by one sample code,
// so the rows themselves need not be fetched.
KvQuality::Detector KvRowSample::Detector(long long minusOne, long long wide, long long daGood,
                                          long long numbers) {
    KvQuality::Detector d;
    if (minusOne > 0)
        d.Add(-1);
    if (wide > 0)
        d.Add(0x40000000);
    if (daGood > 0)
        d.Add(0xC0);
    if (numbers > 0)
        d.Add(0);
    return d;
}
