// What the first lines of a CSV file say about the rest: the delimiter, wide or long shape, the
// role of each column, the tags with their units, where the rows begin, and the decimal and
// thousands separators of the values.
#pragma once

#include "kvsamples/KvCsvReader.h"
#include "kvsamples/KvCsvRows.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class KvCsvLayout {
public:
    enum class Role { Time, Value, Quality, Skip, Tag, Unit };
    struct Column {
        Role role = Role::Skip;
        std::size_t tag = 0; // wide: index into Tags() for Value and Quality columns
    };
    struct Tag {
        std::string name;
        std::string unit;
    };

    // Reads the header (and a units line) from window, which starts at the start of the input.
    // More: the header runs past a window that is not final. Error: error set (line, column,
    // message).
    KvCsvRows::Status Read(std::string_view window, bool final, const KvCsvReader::Options& options,
                           KvCsvReader::Error& error);
    // True when ChooseDecimal needs to see the first rows (else it may be given none).
    bool DecimalFromRows(KvCsvReader::Decimal wanted) const {
        return wanted == KvCsvReader::Decimal::Automatic && m_delimiter != ',';
    }
    // Settles the decimal separator, and the thousands separator of each value column, from the
    // values at the start of the rows (window starts at BodyOffset()); the same window always
    // gives the same answer.
    void ChooseDecimal(std::string_view window, bool final, KvCsvReader::Decimal wanted);

    bool IsLong() const { return m_long; }
    char Delimiter() const { return m_delimiter; }
    char DecimalSeparator() const { return m_decimal; }
    const std::vector<Column>& Columns() const { return m_columns; }
    // The thousands separators a value column's cells may use (KvCsvNumber::Group bits).
    unsigned Groups(std::size_t column) const { return m_groups[column]; }
    // Wide: the tags to read, in order. Long: empty (the rows name them).
    const std::vector<Tag>& Tags() const { return m_tags; }
    // Long: the columns of the tag, time, value, quality and unit (Columns().size() when
    // absent).
    std::size_t TagColumn() const { return m_tagColumn; }
    std::size_t TimeColumn() const { return m_timeColumn; }
    std::size_t ValueColumn() const { return m_valueColumn; }
    std::size_t QualityColumn() const { return m_qualityColumn; }
    std::size_t UnitColumn() const { return m_unitColumn; }
    // True when a name or unit of the header was not UTF-8 and was read as Windows-1252.
    bool FellBack() const { return m_fellBack; }
    std::size_t BodyOffset() const { return m_bodyOffset; }
    long BodyLine() const { return m_bodyLine; }
    // Wide: true when every column is the time or a value (no quality or skipped column).
    bool Plain() const { return m_plain; }

    // "TI101 [degC]" and "TI101 (degC)" are the tag TI101 with the unit degC.
    static Tag SplitUnit(std::string_view header);

private:
    bool ReadLong(const std::vector<std::string>& names, std::string& error);
    std::string Decode(std::string_view text, const KvCsvReader::Options& options);
    bool ReadWide(const std::vector<std::string>& names, const std::vector<std::string>& units,
                  long headerLine, const KvCsvReader::Options& options, KvCsvReader::Error& error);

    bool m_long = false;
    bool m_plain = false;
    char m_delimiter = ',';
    char m_decimal = '.';
    char DecimalShownIn(const std::vector<std::string_view>& fields) const;
    void ChooseGroups(std::string_view window, bool final);

    std::vector<Column> m_columns;
    std::vector<unsigned> m_groups;
    std::vector<Tag> m_tags;
    std::size_t m_tagColumn = 0;
    std::size_t m_timeColumn = 0;
    std::size_t m_valueColumn = 0;
    std::size_t m_qualityColumn = 0;
    std::size_t m_unitColumn = 0;
    std::size_t m_descriptionColumn = 0;
    bool m_fellBack = false;
    std::size_t m_bodyOffset = 0;
    long m_bodyLine = 1;
};
