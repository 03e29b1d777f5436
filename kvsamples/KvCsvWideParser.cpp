/*
 * Reads the rows of a chunk in file order and writes each value into its tag's array at the index
 * of the current row, m_count. Parse offers a row to FastRow first and lets SlowRow read the ones
 * FastRow declines, so both have to give the same records for the same text. m_count moves on only
 * when a row is complete, so the records of a declined row are simply written again. m_lastTime
 * passes from row to row: it settles which occurrence a repeated local time is and shows which
 * rows come early, so windows must be parsed in order too.
 */
#include "kvsamples/KvCsvWideParser.h"

#include "kvsamples/KvCsvNumber.h"
#include "kvsamples/KvCsvQualities.h"
#include "kvsamples/KvCsvText.h"

#include <algorithm>

// The layout is kept by reference and must outlive the parser, while the time parser is copied,
// since its date cache changes as it reads. The vectors take their size from m_out, not from the
// moved parameter, which works because m_out is declared before them. Each range starts inverted
// (DBL_MAX to -DBL_MAX), so the first value replaces both ends and a tag without values stays
// recognisable.
KvCsvWideParser::KvCsvWideParser(const KvCsvLayout& layout, const KvCsvTimeParser& times,
                                 bool localTime, bool strict, std::vector<tagSampleStruct*> out,
                                 std::size_t capacity, LONGLONG previous, long previousLine)
    : m_layout(layout), m_times(times), m_localTime(localTime), m_delimiter(layout.Delimiter()),
      m_decimal(layout.DecimalSeparator()), m_out(std::move(out)), m_capacity(capacity),
      m_quality(m_out.size(), KV_QUALITY_GOOD), m_hasQuality(m_out.size(), 0),
      m_min(m_out.size(), DBL_MAX), m_max(m_out.size(), -DBL_MAX), m_withQuality(m_out.size(), 0),
      m_reports(m_out.size()), m_strict(strict), m_lastTime(previous), m_lastLine(previousLine),
      m_unknownStart(previousLine < 0) {
    for (const KvCsvLayout::Column& column : layout.Columns())
        if (column.role == KvCsvLayout::Role::Quality)
            m_withQuality[column.tag] = 1;
}

KvCsvRows::Status KvCsvWideParser::Parse(std::string_view window, bool final, long firstLine,
                                         std::size_t& consumed, long& nextLine) {
    KvCsvRows rows(window, final, m_delimiter, firstLine);
    const char* end = window.data() + window.size();
    const KvCsvRows::Status status =
        rows.ForEachRow([&](const char* p, long line,
                            const char*& next) { return FastRow(p, end, final, line, next); },
                        [this](const KvCsvRows& r) { return SlowRow(r); }, consumed, nextLine);
    // A row refused by SlowRow has already set m_error. Otherwise the error came from splitting
    // the text into rows, and its place and message are taken from there.
    if (status == KvCsvRows::Status::Error && !Failed())
        m_error.Set(rows.Line(), rows.ErrorColumn(), rows.ErrorMessage());
    return status;
}

bool KvCsvWideParser::ToTime(std::string_view text, LONGLONG& time, bool& repeated) {
    KvCsvTimeParser::Time read;
    repeated = false;
    if (!m_times.Parse(text, m_decimal == ',', read))
        return false;
    if (read.utc || !m_localTime) {
        time = read.ticks;
        return true;
    }
    // m_lastTime picks the occurrence of a repeated time. On the first row after an unknown start
    // it is still LLONG_MIN, so the earlier one is taken and repeated reports that this was a
    // guess.
    time = m_zone.ToUtc(read.ticks, m_lastTime);
    repeated = m_unknownStart && !m_seenRow && m_zone.IsRepeated(read.ticks);
    return true;
}

// Takes the row's time. One earlier than the latest before it is an error when strict, else a row
// out of order (the reader puts the rows in order once it has them all).
bool KvCsvWideParser::Accept(LONGLONG time, std::string_view text, long line, bool repeated) {
    if (time < m_lastTime) {
        if (m_strict)
            return m_error.Set(line, 1,
                               "time " + KvCsvText::Quote(text) +
                                   " is earlier than the time on line " +
                                   std::to_string(m_lastLine));
        // m_lastTime stays at the latest time instead of following the early row. After 10:00, the
        // rows 09:58 and 09:59 are both early, and only the line of the first is kept.
        if (m_earlyLine == 0)
            m_earlyLine = line;
        m_seenRow = true;
        return true;
    }
    // Runs for the first row at most. With an unknown start m_lastTime is LLONG_MIN, so that row
    // cannot be taken for an early one above.
    if (m_unknownStart && !m_seenRow) {
        m_hasFirstTime = true;
        m_firstTime = time;
        m_firstTimeText = std::string(text);
        m_firstLine = line;
        m_startsRepeated = repeated;
    }
    m_seenRow = true;
    m_lastTime = time;
    m_lastLine = line;
    return true;
}

// Keeps the row's quality cells in the records of tags with a quality column (settled once the
// file is read), takes the other tags' values into their range, and counts the row.
void KvCsvWideParser::Commit() {
    for (std::size_t t = 0; t < m_out.size(); ++t) {
        tagSampleStruct& r = m_out[t][m_count];
        if (m_withQuality[t]) {
            // reserved1 carries the kind of the quality cell until the convention is settled; 0
            // means the cell was empty and the quality implied by the value stands.
            r.reserved1 = m_hasQuality[t];
            if (m_hasQuality[t])
                r.quality = m_quality[t];
            m_hasQuality[t] = 0;
        } else if (r.isValid) {
            // Tags with a quality column are left out of the range here, because their quality may
            // yet make a value invalid.
            m_min[t] = std::min(m_min[t], r.value.dblVal);
            m_max[t] = std::max(m_max[t], r.value.dblVal);
        }
    }
    ++m_count;
}

namespace {

// Writes every byte of a record straight into place (no copy through the stack).
void Store(tagSampleStruct& r, LONGLONG time, VARTYPE vt, double value, LONG quality,
           VARIANT_BOOL valid) {
    r.time = time;
    r.value.vt = vt;
    r.value.wReserved1 = 0;
    r.value.wReserved2 = 0;
    r.value.wReserved3 = 0;
    r.value.dblVal = value;
    r.reserved1 = 0;
    r.quality = quality;
    r.isValid = valid;
    r.reserved2 = 0;
    r.reserved3 = 0;
}

void SetNumber(tagSampleStruct& r, LONGLONG time, double value) {
    Store(r, time, VT_R8, value, KV_QUALITY_GOOD, VARIANT_TRUE);
}

// The bad quality is only the one implied by a missing value; Commit replaces it when the row has
// a quality cell for the tag.
void SetNoValue(tagSampleStruct& r, LONGLONG time) {
    Store(r, time, VT_EMPTY, 0.0, KV_QUALITY_BAD, VARIANT_FALSE);
}

// A quality of plain digits: [+-]digits, at most nine of them.
const char* ParsePlainQuality(const char* p, const char* end, LONG& out) {
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    const char* start = p;
    LONG value = 0;
    // The unsigned cast turns characters below '0' into large numbers, so one comparison finds the
    // digits. Nine digits (at most 999999999) fit a 32-bit LONG; a tenth stops the loop, and the
    // caller then sees that the cell goes on and declines the row.
    for (; p != end && static_cast<unsigned>(*p - '0') < 10 && p - start < 9; ++p)
        value = value * 10 + (*p - '0');
    if (p == start)
        return nullptr;
    out = negative ? -value : value;
    return p;
}

} // namespace

// The common row: no quotes, no blanks around cells, numbers in the plain form. Writes the
// records and returns true, or returns false (having changed nothing that counts) for the
// general path to read the row.
bool KvCsvWideParser::FastRow(const char* p, const char* end, bool final, long line,
                              const char*& next) {
    // Declined rather than reported, so that SlowRow sets the error for a row beyond the capacity.
    if (m_count >= m_capacity)
        return false;
    const bool plain = m_layout.Plain();
    if (!plain)
        std::fill(m_hasQuality.begin(), m_hasQuality.end(), 0);
    KvCsvTimeParser::Time read;
    const char* q = m_times.ParsePlainIso(p, end, m_delimiter, read);
    if (q == nullptr) { // another form of time: find the cell's end, then parse it whole
        q = p;
        while (q != end && *q != m_delimiter) {
            // A quote may hide delimiters, and a line end here means the row has no second cell;
            // both are left to SlowRow.
            if (*q == '\n' || *q == '"' || *q == '\r')
                return false;
            ++q;
        }
        if (q == p || !m_times.Parse(std::string_view(p, static_cast<std::size_t>(q - p)),
                                     m_decimal == ',', read))
            return false;
    }
    // ParsePlainIso may stop before the cell ends, for example at a blank after the time.
    if (q == end || *q != m_delimiter)
        return false;
    const std::string_view timeText(p, static_cast<std::size_t>(q - p));
    LONGLONG time = read.ticks;
    bool repeated = false;
    // The same conversion as in ToTime, and the two must stay in step.
    if (!read.utc && m_localTime) {
        time = m_zone.ToUtc(read.ticks, m_lastTime);
        repeated = m_unknownStart && !m_seenRow && m_zone.IsRepeated(read.ticks);
    }
    // Early rows go to SlowRow, where Accept either refuses them or notes their line. From here on
    // the time is known not to be earlier than m_lastTime.
    if (time < m_lastTime)
        return false;
    p = q;
    const KvCsvLayout::Column* columns = m_layout.Columns().data();
    const std::size_t count = m_layout.Columns().size();
    // True at the end of a cell as well as of a row. The end of the window counts too, though a
    // cell may be cut there; the check after the loop deals with that.
    const auto rowEnd = [&](const char* c) {
        return c == end || *c == m_delimiter || *c == '\n' || *c == '\r';
    };
    for (std::size_t i = 1; i < count; ++i) {
        // Too few cells: SlowRow counts the fields and reports it. Too many are caught after the
        // loop, where a delimiter stands instead of a line end.
        if (p == end || *p != m_delimiter)
            return false;
        ++p;
        const KvCsvLayout::Column& column = columns[i];
        if (column.role == KvCsvLayout::Role::Value) {
            tagSampleStruct& r = m_out[column.tag][m_count];
            if (rowEnd(p)) {
                SetNoValue(r, time);
                continue;
            }
            double value = 0;
            p = KvCsvNumber::ParsePlain(p, end, m_decimal, value);
            if (p == nullptr || !rowEnd(p))
                return false; // the cell goes on: the general path reads it
            SetNumber(r, time, value);
            if (plain) { // no quality cell can make it invalid
                m_min[column.tag] = std::min(m_min[column.tag], value);
                m_max[column.tag] = std::max(m_max[column.tag], value);
            }
        } else if (column.role == KvCsvLayout::Role::Quality) {
            // An empty quality cell leaves the flag at 0, so Commit keeps the quality implied by
            // the value.
            if (rowEnd(p))
                continue;
            p = ParsePlainQuality(p, end, m_quality[column.tag]);
            if (p == nullptr || !rowEnd(p))
                return false;
            m_hasQuality[column.tag] = KvCsvQualities::kNumber;
            m_detector.Add(m_quality[column.tag]);
        } else {
            while (!rowEnd(p)) {
                if (*p == '"')
                    return false;
                ++p;
            }
        }
    }
    // Unless the window is final, a row that touches its end is declined: "12" there may be the
    // start of "123", and a lone '\r' may have its '\n' in the next window.
    if (p == end && final)
        next = end;
    else if (p != end && *p == '\n')
        next = p + 1;
    else if (p != end && *p == '\r' && p + 1 != end && p[1] == '\n')
        next = p + 2;
    else
        return false;
    // Only the first row needs Accept, which records it for joining chunks; later ones have passed
    // the time check above.
    if (!m_seenRow) {
        Accept(time, timeText, line, repeated);
    } else {
        m_lastTime = time;
        m_lastLine = line;
    }
    // The ranges were widened cell by cell above and there are no quality cells to store, so
    // counting the row is enough.
    if (plain)
        ++m_count;
    else
        Commit();
    return true;
}

bool KvCsvWideParser::SlowRow(const KvCsvRows& rows) {
    const auto& fields = rows.Fields();
    const auto& columns = m_layout.Columns();
    const long line = rows.Line();
    std::fill(m_hasQuality.begin(), m_hasQuality.end(), 0);
    if (m_count >= m_capacity)
        return m_error.Set(line, 0, "more rows than lines");
    // The error points at the first missing or surplus column: 3 fields under 5 columns give
    // column 4, 7 fields give column 6.
    if (fields.size() != columns.size())
        return m_error.Set(line, static_cast<long>(std::min(fields.size(), columns.size()) + 1),
                           "row has " + std::to_string(fields.size()) + " fields, the header has " +
                               std::to_string(columns.size()));
    const std::string_view timeText = KvCsvText::Trim(fields[0]);
    LONGLONG time = 0;
    bool repeated = false;
    if (!ToTime(timeText, time, repeated)) {
        m_error.Set(line, 1, KvCsvText::NotATime(timeText, m_times.Format()));
        // A format is suggested only when none is set.
        if (m_times.Format().empty())
            m_error.timeFormat = KvCsvTimeParser::SuggestFormat(timeText);
        return false;
    }
    if (!Accept(time, timeText, line, repeated))
        return false;
    // Values first, then qualities: a quality cell replaces the quality a value implies.
    for (std::size_t i = 1; i < fields.size(); ++i) {
        if (columns[i].role != KvCsvLayout::Role::Value)
            continue;
        tagSampleStruct& r = m_out[columns[i].tag][m_count];
        const std::string_view text = KvCsvText::Trim(fields[i]);
        double value = 0;
        switch (KvCsvNumber::Parse(text, m_decimal, m_layout.Groups(i), value)) {
        case KvCsvNumber::Kind::Number:
            SetNumber(r, time, value);
            break;
        case KvCsvNumber::Kind::Empty:
        case KvCsvNumber::Kind::NoValue:
            SetNoValue(r, time);
            break;
        // Text that is no number ends the parse only when strict; otherwise the sample has no
        // value and the cell goes into the tag's report. A malformed number, below, is an error in
        // both modes.
        case KvCsvNumber::Kind::NotANumber:
            if (m_strict)
                return m_error.Set(line, static_cast<long>(i + 1), KvCsvText::NotANumber(text));
            SetNoValue(r, time);
            m_reports[columns[i].tag].Add(line, static_cast<long>(i + 1), text);
            break;
        case KvCsvNumber::Kind::Malformed:
            return m_error.Set(line, static_cast<long>(i + 1),
                               KvCsvText::NotANumber(text, m_decimal));
        }
    }
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::string_view text = KvCsvText::Trim(fields[i]);
        if (columns[i].role != KvCsvLayout::Role::Quality || text.empty())
            continue;
        const std::size_t tag = columns[i].tag;
        KvCsvQualities::Kind kind = KvCsvQualities::kNone;
        if (!KvCsvQualities::ParseCell(text, m_quality[tag], kind, m_detector))
            return m_error.Set(line, static_cast<long>(i + 1), KvCsvText::NotAQuality(text));
        m_hasQuality[tag] = kind;
    }
    Commit();
    return true;
}
