#include "sources/KvRowSample.h"

#include "plotvia/OleAuto.h"

#include <cctype>
#include <cmath>

namespace {

std::string Lower(std::string_view text) {
    std::string lower;
    for (char c : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// A quality cell: false when it is no quality. Absent cells keep the default.
bool ReadQuality(const KvSqlConnection::Cell& cell, bool& given, LONG& raw) {
    using T = KvSqlConnection::Value::Type;
    given = cell.type != T::Null;
    switch (cell.type) {
    case T::Null:
        return true;
    case T::Integer:
        raw = static_cast<LONG>(static_cast<unsigned long>(cell.integer)); // the code's 32 bits
        return true;
    case T::Real:
        if (!std::isfinite(cell.real) || cell.real != std::trunc(cell.real))
            return false;
        raw = static_cast<LONG>(static_cast<unsigned long>(static_cast<long long>(cell.real)));
        return true;
    case T::Text: {
        const std::string word = Lower(cell.text);
        if (word == "good")
            raw = KV_QUALITY_GOOD;
        else if (word == "bad")
            raw = KV_QUALITY_BAD;
        else if (word == "uncertain")
            raw = 0x40;
        else
            return false;
        return true;
    }
    }
    return false;
}

} // namespace

bool KvRowSample::Read(const KvSqlConnection::Cell& time, const KvSqlConnection::Cell& value,
                       const KvSqlConnection::Cell& quality, tagSampleStruct& out,
                       std::string& error) {
    using T = KvSqlConnection::Value::Type;
    out = tagSampleStruct{};
    VariantInit(&out.value);
    if (!m_time.Read(time, out.time)) {
        error = time.type == T::Text ? "\"" + std::string(time.text) + "\" is not a time"
                                     : "a time that is out of range";
        return false;
    }
    bool hasNumber = false;
    if (value.type == T::Integer || value.type == T::Real) {
        out.value.vt = VT_R8;
        out.value.dblVal =
            value.type == T::Integer ? static_cast<double>(value.integer) : value.real;
        hasNumber = std::isfinite(out.value.dblVal);
    } else if (value.type == T::Text) {
        error = "the value \"" + std::string(value.text) + "\" is text, not a number";
        return false;
    }
    bool given = false;
    LONG raw = hasNumber ? KV_QUALITY_GOOD : KV_QUALITY_BAD;
    if (!ReadQuality(quality, given, raw)) {
        error = "\"" +
                std::string(quality.type == T::Text ? quality.text : std::to_string(quality.real)) +
                "\" is not a quality";
        return false;
    }
    out.quality = raw;
    out.isValid = hasNumber && raw == KV_QUALITY_GOOD ? VARIANT_TRUE : VARIANT_FALSE;
    return true;
}

std::string KvRowSample::GoodSql(const std::string& value, const std::string& quality,
                                 bool qualityIsText) {
    // v - v = 0 holds for finite numbers only: NULL, NaN and the infinities fail it.
    std::string good = "(" + value + " - " + value + " = 0";
    if (!quality.empty())
        good += qualityIsText ? " AND (" + quality + " IS NULL OR lower(" + quality + ") = 'good')"
                              : " AND (" + quality + " IS NULL OR " + quality + " = -1)";
    return good + ")";
}
