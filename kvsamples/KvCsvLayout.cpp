/*
 * Works out from the top of a CSV file how its body is to be read: the delimiter, whether it is a
 * long file (a row for each tag and time) or a wide one (a column for each tag), each column's
 * role, and where the body starts. Read comes first and tries the long form before the wide one.
 * ChooseDecimal then samples body rows, using the delimiter, roles and body line that Read left in
 * the members. When the window ends too early, Read returns More and starts again from the top on
 * the next call.
 */
#include "kvsamples/KvCsvLayout.h"

#include "kvsamples/KvCsvEncoding.h"
#include "kvsamples/KvCsvNumber.h"
#include "kvsamples/KvCsvText.h"

#include <algorithm>
#include <unordered_map>

namespace {

const std::string kQualitySuffix = ".quality";
// Rows looked at to settle the decimal separator.
constexpr int kDecimalRows = 10000;

// The comparison is case-sensitive, and the name must be longer than the suffix: a column called
// just ".quality" has no owner and is no quality name.
bool IsQualityName(const std::string& name) {
    return name.size() > kQualitySuffix.size() &&
           name.compare(name.size() - kQualitySuffix.size(), kQualitySuffix.size(),
                        kQualitySuffix) == 0;
}

// Returns Error so that a caller with a Status result can report and leave in one statement;
// ReadWide ignores the result and returns false itself.
KvCsvRows::Status Fail(KvCsvReader::Error& error, long line, long column, std::string message) {
    error.Set(line, column, std::move(message));
    return KvCsvRows::Status::Error;
}

} // namespace

// Splits a trailing unit in brackets off a header. The scan runs backwards and counts nesting, so
// the bracket that matches the last character is found: "Flow (m3 (n)/h)" gives the name "Flow"
// and the unit "m3 (n)/h". Where the brackets do not match up, or the name or unit would be empty
// as in "[bar]", the whole trimmed header is the name.
KvCsvLayout::Tag KvCsvLayout::SplitUnit(std::string_view header) {
    const std::string_view s = KvCsvText::Trim(header);
    if (s.size() >= 3 && (s.back() == ']' || s.back() == ')')) {
        const char close = s.back();
        const char open = close == ']' ? '[' : '(';
        int depth = 0;
        for (std::size_t i = s.size(); i-- > 0;) {
            depth += s[i] == close ? 1 : s[i] == open ? -1 : 0;
            if (depth != 0)
                continue;
            const std::string_view name = KvCsvText::Trim(s.substr(0, i));
            const std::string_view unit = KvCsvText::Trim(s.substr(i + 1, s.size() - i - 2));
            if (!name.empty() && !unit.empty())
                return Tag{std::string(name), std::string(unit)};
            break;
        }
    }
    return Tag{std::string(s), {}};
}

KvCsvRows::Status KvCsvLayout::Read(std::string_view window, bool final,
                                    const KvCsvReader::Options& options,
                                    KvCsvReader::Error& error) {
    std::size_t start = 0;
    // Fewer than three bytes could be the beginning of a byte-order mark, so nothing is decided on
    // them unless the file ends there.
    if (window.size() < 3 && !final)
        return KvCsvRows::Status::More;
    if (window.substr(0, 3) == "\xEF\xBB\xBF")
        start = 3;
    // The delimiter comes from the header line itself.
    const std::size_t nl = window.find('\n', start);
    if (nl == std::string_view::npos && !final)
        return KvCsvRows::Status::More;
    const std::string_view first =
        window.substr(start, nl == std::string_view::npos ? nl : nl - start);
    // A comma anywhere in the line wins, then a tab, then a semicolon. With none of them
    // m_delimiter stays as it was, which suits a line of one column.
    if (first.find(',') == std::string_view::npos) {
        if (first.find('\t') != std::string_view::npos)
            m_delimiter = '\t';
        else if (first.find(';') != std::string_view::npos)
            m_delimiter = ';';
    }
    KvCsvRows rows(window.substr(start), final, m_delimiter, 1);
    KvCsvRows::Status status = rows.Next();
    if (status == KvCsvRows::Status::More)
        return status;
    if (status == KvCsvRows::Status::Error)
        return Fail(error, rows.Line(), rows.ErrorColumn(), rows.ErrorMessage());
    if (status == KvCsvRows::Status::End) // the last line there is, not one past it
        return Fail(error, std::max(1L, rows.NextLine() - 1), 0, "no header line");
    const long headerLine = rows.Line();
    std::vector<std::string> names;
    for (const std::string_view field : rows.Fields())
        names.push_back(Decode(KvCsvText::Trim(field), options));
    // Positions in rows count from after the byte-order mark, so start is added back. This puts
    // the body right after the header; a units line moves it on below.
    m_bodyOffset = start + rows.Position();
    m_bodyLine = rows.NextLine();
    std::string longError;
    // False has two meanings here: with an empty longError the header is simply not a long file's
    // and the wide form is tried, otherwise it is a faulty long header.
    if (ReadLong(names, longError))
        return KvCsvRows::Status::Row;
    if (!longError.empty())
        return Fail(error, headerLine, 0, longError);
    std::vector<std::string> units;
    status = rows.Next();
    // The incomplete second line might be a units line, so the layout cannot be settled yet. No
    // tags have been added at this point, so repeating the whole call does not double them.
    if (status == KvCsvRows::Status::More)
        return status;
    // A second line that is absent or malformed is not reported here; the body offset still points
    // at it.
    if (status == KvCsvRows::Status::Row) {
        const std::string firstCell = KvCsvText::Lower(KvCsvText::Trim(rows.Fields()[0]));
        if (firstCell == "unit" || firstCell == "units") {
            // The column reported is the first one without a partner: 4 header names against 3
            // units give column 4.
            if (rows.Fields().size() != names.size())
                return Fail(error, rows.Line(),
                            static_cast<long>(std::min(rows.Fields().size(), names.size()) + 1),
                            "the units line has " + std::to_string(rows.Fields().size()) +
                                " fields, the header has " + std::to_string(names.size()));
            for (const std::string_view field : rows.Fields())
                units.push_back(Decode(KvCsvText::Trim(field), options));
            m_bodyOffset = start + rows.Position();
            m_bodyLine = rows.NextLine();
        }
    }
    return ReadWide(names, units, headerLine, options, error) ? KvCsvRows::Status::Row
                                                              : KvCsvRows::Status::Error;
}

// m_fellBack stays set once any name or unit had to be read as Windows-1252.
std::string KvCsvLayout::Decode(std::string_view text, const KvCsvReader::Options& options) {
    return KvCsvEncoding::Decode(text, options.encoding, m_fellBack);
}

namespace {

// The columns of a long file by the names they may have (lower case).
struct LongColumn {
    std::string_view name;
    KvCsvLayout::Role role;
    int slot; // 0 tag, 1 time, 2 value, 3 quality, 4 unit, 5 description
};
constexpr LongColumn kLongColumns[] = {
    {"tag", KvCsvLayout::Role::Tag, 0},          {"tagname", KvCsvLayout::Role::Tag, 0},
    {"tag name", KvCsvLayout::Role::Tag, 0},     {"tag_name", KvCsvLayout::Role::Tag, 0},
    {"time", KvCsvLayout::Role::Time, 1},        {"timestamp", KvCsvLayout::Role::Time, 1},
    {"time stamp", KvCsvLayout::Role::Time, 1},  {"datetime", KvCsvLayout::Role::Time, 1},
    {"value", KvCsvLayout::Role::Value, 2},      {"quality", KvCsvLayout::Role::Quality, 3},
    {"unit", KvCsvLayout::Role::Unit, 4},        {"units", KvCsvLayout::Role::Unit, 4},
    {"description", KvCsvLayout::Role::Skip, 5},
};

const LongColumn* FindLongColumn(const std::string& name) {
    // Only the header's name is lowered, so names in the table must be lower case to match at all.
    const std::string lower = KvCsvText::Lower(name);
    for (const LongColumn& column : kLongColumns)
        if (lower == column.name)
            return &column;
    return nullptr;
}

const char* const kLongColumnsText =
    "a long file has the columns tag, time and value, and may have "
    "quality, unit and description (in any order and case)";

} // namespace

// A header naming a tag column and a value column is a long file's; then every column must be
// one a long file has, each once, with a time among them (else error says which were expected).
bool KvCsvLayout::ReadLong(const std::vector<std::string>& names, std::string& error) {
    // LongColumn::slot indexes this array, so its order and the slot numbers in the table must
    // change together.
    std::size_t* slots[] = {&m_tagColumn,     &m_timeColumn, &m_valueColumn,
                            &m_qualityColumn, &m_unitColumn, &m_descriptionColumn};
    // One past the last column stands for "no such column". The slots are reset before the test
    // for a long file, so they also hold this value when the file turns out to be wide.
    const std::size_t none = names.size();
    for (std::size_t* slot : slots)
        *slot = none;
    bool tag = false, value = false;
    for (const std::string& name : names) {
        const LongColumn* column = FindLongColumn(name);
        tag |= column != nullptr && column->slot == 0;
        value |= column != nullptr && column->slot == 2;
    }
    // Both are needed: a header "time,value" has no tag column and is read as a wide file with one
    // tag called "value".
    if (!tag || !value)
        return false;
    m_columns.assign(names.size(), Column{});
    for (std::size_t i = 0; i < names.size(); ++i) {
        const LongColumn* column = FindLongColumn(names[i]);
        if (column == nullptr) {
            error = std::string(kLongColumnsText) + "; " + KvCsvText::Quote(names[i]) +
                    " is none of them";
            return false;
        }
        std::size_t& slot = *slots[column->slot];
        // Duplicates are found by slot, not by spelling, so "unit" beside "units" is refused. The
        // description column is skipped when reading but has a slot, so it may not appear twice
        // either.
        if (slot != none) {
            error = std::string(kLongColumnsText) + "; " + KvCsvText::Quote(names[slot]) + " and " +
                    KvCsvText::Quote(names[i]) + " are the same column";
            return false;
        }
        slot = i;
        m_columns[i].role = column->role;
    }
    if (m_timeColumn == none) {
        error = std::string(kLongColumnsText) + "; there is no time column";
        return false;
    }
    m_long = true;
    return true;
}

bool KvCsvLayout::ReadWide(const std::vector<std::string>& headers,
                           const std::vector<std::string>& units, long headerLine,
                           const KvCsvReader::Options& options, KvCsvReader::Error& error) {
    std::unordered_map<std::string, std::size_t> byName;
    std::vector<Tag> parsed(headers.size());
    // Column 0 is the time whatever it is called, so its name is neither split nor checked.
    for (std::size_t i = 1; i < headers.size(); ++i) {
        parsed[i] = SplitUnit(headers[i]);
        // A cell of the units line overrides the unit in the header, and an empty cell keeps it:
        // "Temp [C]" over "K" becomes the tag "Temp" in K.
        if (i < units.size() && !units[i].empty())
            parsed[i].unit = units[i];
        const std::string& name = parsed[i].name;
        if (name.empty()) {
            Fail(error, headerLine, static_cast<long>(i + 1), "empty column name");
            return false;
        }
        // Names are compared without their units, so "Temp [C]" and "Temp [K]" are duplicates.
        if (byName.count(name)) {
            Fail(error, headerLine, static_cast<long>(i + 1),
                 "duplicate column " + KvCsvText::Quote(name));
            return false;
        }
        byName[name] = i;
    }
    // Finds the column a quality column belongs to, "Flow" for "Flow.quality". Without a "Flow"
    // column there is no owner, and "Flow.quality" is an ordinary tag.
    auto ownerOf = [&](const std::string& name) {
        return IsQualityName(name)
                   ? byName.find(name.substr(0, name.size() - kQualitySuffix.size()))
                   : byName.end();
    };
    // Tags to read: the requested ones in their order, else every column that is not a quality.
    std::vector<std::string> wanted = options.tags;
    if (wanted.empty())
        for (std::size_t i = 1; i < headers.size(); ++i)
            if (ownerOf(parsed[i].name) == byName.end())
                wanted.push_back(parsed[i].name);
    m_columns.assign(headers.size(), Column{});
    m_columns[0].role = Role::Time;
    for (const auto& name : wanted) {
        const auto it = byName.find(name);
        if (it == byName.end()) {
            // Quality columns with an owner are left out of the names offered in the message.
            std::vector<std::string> columns;
            for (std::size_t i = 1; i < headers.size(); ++i)
                if (ownerOf(parsed[i].name) == byName.end())
                    columns.push_back(parsed[i].name);
            Fail(error, headerLine, 0,
                 "unknown column " + KvCsvText::Quote(name) +
                     KvCsvText::Unknown(name, columns, "columns"));
            error.unknownTag = true;
            return false;
        }
        if (m_columns[it->second].role == Role::Value) {
            Fail(error, headerLine, 0, "column " + KvCsvText::Quote(name) + " asked for twice");
            return false;
        }
        // The size before the push is the index the tag is about to get, so these two lines must
        // keep their order. Tags are numbered in the order wanted, which may differ from the
        // column order.
        m_columns[it->second] = Column{Role::Value, m_tags.size()};
        m_tags.push_back(parsed[it->second]);
    }
    // This needs a pass of its own after all values are placed, since a quality column may stand
    // left of its value column. One that was asked for by name is already a value and stays one;
    // one whose owner is not read stays skipped.
    for (std::size_t i = 1; i < headers.size(); ++i) {
        const auto owner = ownerOf(parsed[i].name);
        if (m_columns[i].role == Role::Skip && owner != byName.end() &&
            m_columns[owner->second].role == Role::Value)
            m_columns[i] = Column{Role::Quality, m_columns[owner->second].tag};
    }
    // A single quality or skipped column is enough to make this false.
    m_plain = std::all_of(m_columns.begin(), m_columns.end(), [](const Column& c) {
        return c.role == Role::Time || c.role == Role::Value;
    });
    if (m_tags.empty()) {
        Fail(error, headerLine, 0, "no tag columns after the time column");
        return false;
    }
    return true;
}

// Needs the delimiter, column roles and body line from a successful Read, and a window that starts
// at the body. A requested separator is taken as given; otherwise a semicolon file starts from the
// comma and others from the point, and the cells may correct that.
void KvCsvLayout::ChooseDecimal(std::string_view window, bool final, KvCsvReader::Decimal wanted) {
    if (wanted != KvCsvReader::Decimal::Automatic)
        m_decimal = wanted == KvCsvReader::Decimal::Comma ? ',' : '.';
    else
        m_decimal = m_delimiter == ';' ? ',' : '.';
    // In a comma-delimited file the point stands without a look at the cells.
    if (wanted == KvCsvReader::Decimal::Automatic && m_delimiter != ',') {
        KvCsvRows rows(window, final, m_delimiter, m_bodyLine);
        for (int n = 0; n < kDecimalRows && rows.Next() == KvCsvRows::Status::Row; ++n)
            if (const char shown = DecimalShownIn(rows.Fields()); shown != 0) {
                // The first row that shows a separator decides for the whole file. If none does
                // within the sampled rows, or the rows stop early, the guess from the delimiter
                // stands.
                m_decimal = shown;
                break;
            }
    }
    // This has to come last, because which group separators are possible depends on m_decimal.
    ChooseGroups(window, final);
}

// The decimal separator the first value cell of a row that shows one shows, or 0.
char KvCsvLayout::DecimalShownIn(const std::vector<std::string_view>& fields) const {
    // Rows may be shorter or longer than the header; cells beyond the known columns are ignored.
    for (std::size_t i = 0; i < fields.size() && i < m_columns.size(); ++i) {
        if (m_columns[i].role != Role::Value)
            continue;
        const char shown = KvCsvNumber::DecimalShown(KvCsvText::Trim(fields[i]));
        if (shown != 0)
            return shown;
    }
    return 0;
}

// Each value column groups thousands with the separator of its first grouped cell; a column
// without one may use any the decimal style allows.
void KvCsvLayout::ChooseGroups(std::string_view window, bool final) {
    const unsigned any = KvCsvNumber::Groups(m_decimal);
    m_groups.assign(m_columns.size(), any);
    // m_groups already starts out filled with what the decimal style allows, so a separate flag
    // records that a cell has settled the column.
    std::vector<char> decided(m_columns.size(), 0);
    // A fresh reader goes over the window from the start, since columns settle independently and
    // the decimal search may have stopped at its first hit.
    KvCsvRows rows(window, final, m_delimiter, m_bodyLine);
    for (int n = 0; n < kDecimalRows && rows.Next() == KvCsvRows::Status::Row; ++n) {
        const auto& fields = rows.Fields();
        for (std::size_t i = 0; i < fields.size() && i < m_columns.size(); ++i) {
            if (m_columns[i].role != Role::Value || decided[i])
                continue;
            if (const unsigned shown =
                    KvCsvNumber::GroupShown(KvCsvText::Trim(fields[i]), m_decimal);
                shown != 0) {
                // Later cells of the column no longer change this, even if they show another
                // separator. In a long file the one value column settles it for every tag.
                m_groups[i] = shown;
                decided[i] = 1;
            }
        }
    }
}
