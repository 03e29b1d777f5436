/*
 * Works out the layout of a CSV input from its first lines: the delimiter, the role of each
 * column, the tags with their units, where the data rows begin and which decimal separator they
 * use. Read tries the long form first, with columns named tag, time and value, and otherwise takes
 * the header as wide, a time column followed by tag columns. Its status More means that the window
 * ended too early and the call has to be repeated with a longer one. ChooseDecimal builds on the
 * delimiter, column roles and body line that Read stored, so it must run after Read.
 */
#include "kvsamples/KvCsvLayout.h"

#include "kvsamples/KvCsvNumber.h"
#include "kvsamples/KvCsvText.h"

#include <algorithm>
#include <unordered_map>

namespace {

const std::string kQualitySuffix = ".quality";
// Rows looked at to settle the decimal separator.
constexpr int kDecimalRows = 10000;

bool IsQualityName(const std::string& name) {
    // The strict comparison means that a column named just ".quality" does not count, as it would
    // leave no tag name in front.
    return name.size() > kQualitySuffix.size() &&
           name.compare(name.size() - kQualitySuffix.size(), kQualitySuffix.size(),
                        kQualitySuffix) == 0;
}

// Returns the error status so that Read can report and leave in one statement; ReadWide ignores it
// and returns false. Callers pass column 0 when they have no single column to point at.
KvCsvRows::Status Fail(KvCsvReader::Error& error, long line, long column, std::string message) {
    error.Set(line, column, std::move(message));
    return KvCsvRows::Status::Error;
}

} // namespace

// Splits a trailing unit off a header: "Flow (m3/h)" gives the name "Flow" and the unit "m3/h". A
// header without a closing bracket at its end, without a matching opening one, or with an empty
// name or unit stays whole as the name.
KvCsvLayout::Tag KvCsvLayout::SplitUnit(std::string_view header) {
    const std::string_view s = KvCsvText::Trim(header);
    if (s.size() >= 3 && (s.back() == ']' || s.back() == ')')) {
        const char close = s.back();
        const char open = close == ']' ? '[' : '(';
        int depth = 0;
        // Walks back from the closing bracket and counts nesting of that one kind, so "Level (x
        // (y))" splits at the outer bracket and has the unit "x (y)".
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
    // Fewer than three bytes could be the beginning of a byte order mark, so the decision waits
    // unless the input ends here.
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
    // A comma anywhere in the header line keeps the delimiter as it is; only without one is a tab
    // looked for, then a semicolon.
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
        names.emplace_back(KvCsvText::Trim(field));
    // The row parser started after the byte order mark, so its position is relative to start and
    // has to be shifted to count from the window's beginning.
    m_bodyOffset = start + rows.Position();
    m_bodyLine = rows.NextLine();
    // The long form has no units line, so the body begins right after the header.
    if (ReadLong(names))
        return KvCsvRows::Status::Row;
    std::vector<std::string> units;
    status = rows.Next();
    if (status == KvCsvRows::Status::More)
        return status;
    // If there is no second row, or it cannot be parsed, no units are taken and the body still
    // begins directly after the header.
    if (status == KvCsvRows::Status::Row) {
        const std::string firstCell = KvCsvText::Lower(KvCsvText::Trim(rows.Fields()[0]));
        if (firstCell == "unit" || firstCell == "units") {
            // The reported column is the first one without a partner: 3 units for 5 headers point
            // at column 4, 7 units for 5 headers at column 6.
            if (rows.Fields().size() != names.size())
                return Fail(error, rows.Line(),
                            static_cast<long>(std::min(rows.Fields().size(), names.size()) + 1),
                            "the units line has " + std::to_string(rows.Fields().size()) +
                                " fields, the header has " + std::to_string(names.size()));
            for (const std::string_view field : rows.Fields())
                units.emplace_back(KvCsvText::Trim(field));
            m_bodyOffset = start + rows.Position();
            m_bodyLine = rows.NextLine();
        }
    }
    return ReadWide(names, units, headerLine, options, error) ? KvCsvRows::Status::Row
                                                              : KvCsvRows::Status::Error;
}

// Recognises the long form by its names, in any order and letter case. On false the column roles
// may be partly filled in; ReadWide assigns them all afresh.
bool KvCsvLayout::ReadLong(const std::vector<std::string>& names) {
    if (names.size() < 3 || names.size() > 4)
        return false;
    // One past the last column stands for "not found", and the quality column keeps that value
    // when the header has none.
    const std::size_t none = names.size();
    m_tagColumn = m_timeColumn = m_valueColumn = m_qualityColumn = none;
    m_columns.assign(names.size(), Column{});
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name = KvCsvText::Lower(names[i]);
        std::size_t* column = name == "tag"       ? &m_tagColumn
                              : name == "time"    ? &m_timeColumn
                              : name == "value"   ? &m_valueColumn
                              : name == "quality" ? &m_qualityColumn
                                                  : nullptr;
        // An unknown name or a repeated one means that this is no long header.
        if (column == nullptr || *column != none)
            return false;
        *column = i;
        m_columns[i].role = column == &m_tagColumn     ? Role::Tag
                            : column == &m_timeColumn  ? Role::Time
                            : column == &m_valueColumn ? Role::Value
                                                       : Role::Quality;
    }
    m_long = m_tagColumn != none && m_timeColumn != none && m_valueColumn != none;
    return m_long;
}

bool KvCsvLayout::ReadWide(const std::vector<std::string>& headers,
                           const std::vector<std::string>& units, long headerLine,
                           const KvCsvReader::Options& options, KvCsvReader::Error& error) {
    std::unordered_map<std::string, std::size_t> byName;
    std::vector<Tag> parsed(headers.size());
    // Column 0 is the time whatever its header says, so its name is neither split nor checked.
    for (std::size_t i = 1; i < headers.size(); ++i) {
        parsed[i] = SplitUnit(headers[i]);
        // A filled cell of the units line wins over the unit in the header; an empty one leaves
        // the header's unit in place.
        if (i < units.size() && !units[i].empty())
            parsed[i].unit = units[i];
        const std::string& name = parsed[i].name;
        if (name.empty()) {
            Fail(error, headerLine, static_cast<long>(i + 1), "empty column name");
            return false;
        }
        if (byName.count(name)) {
            Fail(error, headerLine, static_cast<long>(i + 1),
                 "duplicate column " + KvCsvText::Quote(name));
            return false;
        }
        byName[name] = i;
    }
    // Finds the column a quality belongs to: "Flow.quality" leads to "Flow". Without a "Flow"
    // column the result is end(), and the column counts as an ordinary tag.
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
            Fail(error, headerLine, 0, "unknown column " + KvCsvText::Quote(name));
            error.unknownTag = true;
            return false;
        }
        if (m_columns[it->second].role == Role::Value) {
            Fail(error, headerLine, 0, "column " + KvCsvText::Quote(name) + " asked for twice");
            return false;
        }
        // The tag index is the size of m_tags before the push below, so these two statements must
        // keep their order.
        m_columns[it->second] = Column{Role::Value, m_tags.size()};
        m_tags.push_back(parsed[it->second]);
    }
    // Qualities are assigned only once all value columns are known, because a quality may stand
    // before its tag. One asked for as a tag itself keeps its Value role, and one whose tag is not
    // read stays skipped.
    for (std::size_t i = 1; i < headers.size(); ++i) {
        const auto owner = ownerOf(parsed[i].name);
        if (m_columns[i].role == Role::Skip && owner != byName.end() &&
            m_columns[owner->second].role == Role::Value)
            m_columns[i] = Column{Role::Quality, m_columns[owner->second].tag};
    }
    // True only when there is no skipped and no quality column, so each field is a time or a
    // value.
    m_plain = std::all_of(m_columns.begin(), m_columns.end(), [](const Column& c) {
        return c.role == Role::Time || c.role == Role::Value;
    });
    if (m_tags.empty()) {
        Fail(error, headerLine, 0, "no tag columns after the time column");
        return false;
    }
    return true;
}

void KvCsvLayout::ChooseDecimal(std::string_view window, bool final, KvCsvReader::Decimal wanted) {
    if (wanted != KvCsvReader::Decimal::Automatic) {
        m_decimal = wanted == KvCsvReader::Decimal::Comma ? ',' : '.';
        return;
    }
    // This default stands when no value looked at below shows a separator.
    m_decimal = m_delimiter == ';' ? ',' : '.';
    // With a comma between the fields the point is settled without looking at any rows.
    if (m_delimiter == ',')
        return;
    // Line counting starts at the body line, so the window is expected to begin at the first data
    // row.
    KvCsvRows rows(window, final, m_delimiter, m_bodyLine);
    // The scan also stops at a row that is incomplete or malformed, without reporting it; the
    // default then stays.
    for (int n = 0; n < kDecimalRows && rows.Next() == KvCsvRows::Status::Row; ++n) {
        const auto& fields = rows.Fields();
        // Bounded by both sizes, as a row may have more or fewer fields than the header.
        for (std::size_t i = 0; i < fields.size() && i < m_columns.size(); ++i) {
            if (m_columns[i].role != Role::Value)
                continue;
            const char shown = KvCsvNumber::DecimalShown(KvCsvText::Trim(fields[i]));
            // Zero means that the cell does not settle the question; the first cell that does
            // decides for the whole input.
            if (shown != 0) {
                m_decimal = shown;
                return;
            }
        }
    }
}
