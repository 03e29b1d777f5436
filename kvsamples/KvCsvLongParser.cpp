/*
 * Sorts the rows of a long CSV file into one record list per tag, window by window. Parse hands
 * rows to Row, which looks up the tag's state through Find, reads the cells and appends a record;
 * Finish, called after the last window, moves the lists out. Between rows the state lives in
 * m_tags, with m_index mapping a name to its position there. An error left in m_error by the
 * constructor or by a row makes later calls of Parse and Finish fail at once.
 */
#include "kvsamples/KvCsvLongParser.h"

#include "kvsamples/KvCsvEncoding.h"
#include "kvsamples/KvCsvNumber.h"
#include "kvsamples/KvCsvQualities.h"
#include "kvsamples/KvCsvText.h"

#include <algorithm>

namespace {

// Marks a remembered tag cell whose tag is not kept, so that repeats of it skip the lookup too.
constexpr std::size_t kNotKept = static_cast<std::size_t>(-1);

} // namespace

KvCsvLongParser::KvCsvLongParser(const KvCsvLayout& layout, const KvCsvTimeParser& times,
                                 bool localTime, bool strict, KvCsvEncoding::Encoding encoding,
                                 const std::vector<std::string>& wanted)
    : m_layout(layout), m_times(times), m_localTime(localTime), m_strict(strict),
      m_encoding(encoding), m_selected(!wanted.empty()) {
    // Wanted tags get their state before any row is read: this fixes the output order and lets
    // Finish notice those without rows. A duplicate cannot have two positions in m_index, so it is
    // an error, which the first Parse reports.
    for (const std::string& name : wanted) {
        if (m_index.count(name)) {
            m_error.Set(0, 0, "tag " + KvCsvText::Quote(name) + " asked for twice");
            return;
        }
        m_index[name] = m_tags.size();
        m_tags.push_back(State{});
        m_tags.back().samples.name = name;
    }
}

KvCsvRows::Status KvCsvLongParser::Parse(std::string_view window, bool final, long firstLine,
                                         std::size_t& consumed, long& nextLine) {
    if (!m_error.message.empty())
        return KvCsvRows::Status::Error;
    KvCsvRows rows(window, final, m_layout.Delimiter(), firstLine);
    const KvCsvRows::Status status =
        rows.ForEachRow([](const char*, long, const char*&) { return false; },
                        [this](const KvCsvRows& r) { return Row(r); }, consumed, nextLine);
    // An error set by Row names the cell at fault, so the message of the row reader is taken only
    // when there is none.
    if (status == KvCsvRows::Status::Error && m_error.message.empty())
        m_error.Set(rows.Line(), rows.ErrorColumn(), rows.ErrorMessage());
    return status;
}

// The state of the tag a cell names; null when the tag is not kept.
KvCsvLongParser::State* KvCsvLongParser::Find(std::string_view cell) {
    // Rows of one tag often follow each other; an unchanged cell skips decoding, splitting and
    // lookup. The raw cell is compared, so "TI101" and "TI101 [degC]" are looked up separately but
    // reach the same state.
    if (!m_hasLast || cell != m_lastCell) {
        const KvCsvLayout::Tag tag =
            KvCsvLayout::SplitUnit(KvCsvEncoding::Decode(cell, m_encoding, m_fellBack));
        auto it = m_index.find(tag.name);
        if (it == m_index.end() && !m_selected) {
            // The new index is the size before push_back, so the entry must be made first.
            it = m_index.emplace(tag.name, m_tags.size()).first;
            m_tags.push_back(State{});
            m_tags.back().samples.name = tag.name;
        }
        // Kept as an index because push_back may move the states; for the same reason the returned
        // pointer holds only until the next new tag.
        m_lastTag = it == m_index.end() ? kNotKept : it->second;
        constexpr std::size_t kMostOthers = 1000; // enough to name the nearest of a slip
        if (m_lastTag == kNotKept && m_others.size() < kMostOthers &&
            std::find(m_others.begin(), m_others.end(), tag.name) == m_others.end())
            m_others.push_back(tag.name);
        // The first unit found stays; a later, different one is ignored.
        if (m_lastTag != kNotKept && m_tags[m_lastTag].samples.unit.empty())
            m_tags[m_lastTag].samples.unit = tag.unit;
        m_lastCell = std::string(cell);
        m_hasLast = true;
    }
    return m_lastTag == kNotKept ? nullptr : &m_tags[m_lastTag];
}

bool KvCsvLongParser::Row(const KvCsvRows& rows) {
    const auto& fields = rows.Fields();
    const long line = rows.Line();
    const std::size_t columns = m_layout.Columns().size();
    // The column reported is the first missing or surplus one: 3 fields under 5 headers give
    // column 4, 7 fields give column 6.
    if (fields.size() != columns)
        return m_error.Set(line, static_cast<long>(std::min(fields.size(), columns) + 1),
                           "row has " + std::to_string(fields.size()) + " fields, the header has " +
                               std::to_string(columns));
    const std::string_view cell = KvCsvText::Trim(fields[m_layout.TagColumn()]);
    if (cell.empty())
        return m_error.Set(line, static_cast<long>(m_layout.TagColumn() + 1), "empty tag name");
    State* tag = Find(cell);
    // Rows of tags not kept end here, so a bad time or value in them is no error.
    if (tag == nullptr)
        return true;
    if (m_layout.UnitColumn() < columns && tag->samples.unit.empty()) {
        const std::string_view unit = KvCsvText::Trim(fields[m_layout.UnitColumn()]);
        if (!unit.empty())
            tag->samples.unit = KvCsvEncoding::Decode(unit, m_encoding, m_fellBack);
    }
    const long timeColumn = static_cast<long>(m_layout.TimeColumn() + 1);
    const std::string_view timeText = KvCsvText::Trim(fields[m_layout.TimeColumn()]);
    const char decimal = m_layout.DecimalSeparator();
    KvCsvTimeParser::Time read;
    if (!m_times.Parse(timeText, decimal == ',', read)) {
        m_error.Set(line, timeColumn, KvCsvText::NotATime(timeText, m_times.Format()));
        if (m_times.Format().empty())
            m_error.timeFormat = KvCsvTimeParser::SuggestFormat(timeText);
        return false;
    }
    // Each tag passes its own last time, so interleaved tags do not affect each other's
    // conversion.
    const LONGLONG time =
        read.utc || !m_localTime ? read.ticks : m_zone.ToUtc(read.ticks, tag->lastTime);
    // Equal times are not early, and a tag's first row cannot be, as lastTime starts at LLONG_MIN.
    const bool early = time < tag->lastTime;
    if (early && m_strict)
        return m_error.Set(line, timeColumn,
                           "time " + KvCsvText::Quote(timeText) + " of tag " +
                               KvCsvText::Quote(tag->samples.name) +
                               " is earlier than its time on line " +
                               std::to_string(tag->lastLine));
    if (early && m_earlyLine == 0)
        m_earlyLine = line;
    tagSampleStruct r{};
    r.time = time;
    // Only a number turns this good, so an empty or no-value cell still leaves a record at its
    // time.
    r.quality = KV_QUALITY_BAD;
    const std::string_view valueText = KvCsvText::Trim(fields[m_layout.ValueColumn()]);
    double value = 0;
    const long valueColumn = static_cast<long>(m_layout.ValueColumn() + 1);
    switch (
        KvCsvNumber::Parse(valueText, decimal, m_layout.Groups(m_layout.ValueColumn()), value)) {
    case KvCsvNumber::Kind::Number:
        r.value.vt = VT_R8;
        r.value.dblVal = value;
        r.quality = KV_QUALITY_GOOD;
        r.isValid = VARIANT_TRUE;
        break;
    case KvCsvNumber::Kind::Empty:
    case KvCsvNumber::Kind::NoValue:
        break;
    case KvCsvNumber::Kind::NotANumber:
        if (m_strict)
            return m_error.Set(line, valueColumn, KvCsvText::NotANumber(valueText));
        tag->report.Add(line, valueColumn, valueText);
        break;
    // Fails even when not strict: with a decimal point, "1.2.3" ends the parse, while "abc" is
    // only reported.
    case KvCsvNumber::Kind::Malformed:
        return m_error.Set(line, valueColumn, KvCsvText::NotANumber(valueText, decimal));
    }
    const bool withQuality = m_layout.QualityColumn() < columns;
    if (withQuality) { // settled once the file is read
        const std::string_view text = KvCsvText::Trim(fields[m_layout.QualityColumn()]);
        KvCsvQualities::Kind kind = KvCsvQualities::kNone;
        if (!text.empty() && !KvCsvQualities::ParseCell(text, r.quality, kind, m_detector))
            return m_error.Set(line, static_cast<long>(m_layout.QualityColumn() + 1),
                               KvCsvText::NotAQuality(text));
        r.reserved1 = kind;
    }
    KvTagSamples& samples = tag->samples;
    samples.records.push_back(r);
    // With a quality column the final quality is not known yet, so the range is left alone here.
    if (r.isValid && !withQuality) {
        samples.minValue = std::min(samples.minValue, value);
        samples.maxValue = std::max(samples.maxValue, value);
    }
    // Keeps the latest time, not the previous one: after 10, 30, 20, a row at 25 is early too.
    if (!early) {
        tag->lastTime = time;
        tag->lastLine = line;
    }
    tag->seen = true;
    return true;
}

// Call it once, since the sample lists are moved out.
bool KvCsvLongParser::Finish(std::vector<KvTagSamples>& tags) {
    if (!m_error.message.empty())
        return false;
    for (const State& state : m_tags)
        if (!state.seen) {
            std::vector<std::string> known;
            for (const State& other : m_tags)
                if (other.seen)
                    known.push_back(other.samples.name);
            // Suggestions come from names that occur in the file, both kept and passed over.
            known.insert(known.end(), m_others.begin(), m_others.end());
            m_error.Set(0, 0,
                        "unknown tag " + KvCsvText::Quote(state.samples.name) +
                            KvCsvText::Unknown(state.samples.name, known, "tags"));
            m_error.unknownTag = true;
            return false;
        }
    tags.clear();
    tags.reserve(m_tags.size());
    m_reports.clear();
    for (State& state : m_tags) {
        tags.push_back(std::move(state.samples));
        // Same order as tags, so a report and its tag share an index.
        m_reports.push_back(state.report);
    }
    return true;
}
