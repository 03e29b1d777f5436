#include "kvsamples/KvCsvReader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <limits>
#include <unordered_map>

namespace {

// ---- calendar ------------------------------------------------------------------------------
// Days since 1 January 1970 of a proleptic Gregorian date.
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d) {
    y -= m <= 2;
    const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

unsigned DaysInMonth(LONGLONG y, unsigned m) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

const LONGLONG kUnixEpochTicks = -DaysFromCivil(1601, 1, 1) * KV_TICKS_PER_DAY;
const LONGLONG kSerialEpochDays = DaysFromCivil(1899, 12, 30);

// A time as read: ticks since 1601 on the wall clock, and whether an offset made it UTC.
struct ReadTime {
    LONGLONG ticks = 0;
    bool utc = false;
};

// Converts wall-clock times of the local zone to UTC. The zone's offset is looked up once per
// quarter hour of wall-clock time, which is finer than any zone's transitions.
class LocalZone {
public:
    LONGLONG ToUtc(LONGLONG wallTicks) {
        const LONGLONG seconds = FloorDiv(wallTicks - kUnixEpochTicks, KV_TICKS_PER_SECOND);
        const LONGLONG slot = FloorDiv(seconds, 900);
        if (slot != m_slot || !m_valid) {
            m_slot = slot;
            m_offset = OffsetAt(slot * 900);
            m_valid = true;
        }
        return wallTicks - m_offset * KV_TICKS_PER_SECOND;
    }

private:
    static LONGLONG FloorDiv(LONGLONG a, LONGLONG b) { return a / b - (a % b != 0 && (a < 0)); }
    static LONGLONG OffsetAt(LONGLONG wallSeconds) {
        const auto t = static_cast<std::time_t>(wallSeconds);
        std::tm tm{};
        if (!gmtime_r(&t, &tm))
            return 0;
        tm.tm_isdst = -1;
        const std::time_t utc = std::mktime(&tm);
        return utc == static_cast<std::time_t>(-1) ? 0 : wallSeconds - static_cast<LONGLONG>(utc);
    }

    LONGLONG m_slot = 0;
    LONGLONG m_offset = 0;
    bool m_valid = false;
};

// ---- field parsers ---------------------------------------------------------------------------
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool Digits(const char*& p, const char* end, int count, int& out) {
    out = 0;
    for (int i = 0; i < count; ++i, ++p) {
        if (p == end || *p < '0' || *p > '9')
            return false;
        out = out * 10 + (*p - '0');
    }
    return true;
}

bool ParseOffset(const char*& p, const char* end, LONGLONG& seconds) {
    if (*p == 'Z' || *p == 'z') {
        ++p;
        seconds = 0;
        return true;
    }
    const int sign = *p == '-' ? -1 : 1;
    ++p;
    int h = 0, m = 0;
    if (!Digits(p, end, 2, h) || h > 23)
        return false;
    if (p != end) {
        if (*p == ':')
            ++p;
        if (!Digits(p, end, 2, m) || m > 59)
            return false;
    }
    seconds = sign * (h * 3600LL + m * 60LL);
    return true;
}

// YYYY-MM-DD[(T| )hh:mm[:ss[.f]]][Z|±hh[:mm]]
bool ParseIso(std::string_view s, ReadTime& out) {
    const char* p = s.data();
    const char* end = p + s.size();
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    if (!Digits(p, end, 4, y) || p == end || *p++ != '-' || !Digits(p, end, 2, mo) || p == end ||
        *p++ != '-' || !Digits(p, end, 2, d))
        return false;
    if (mo < 1 || mo > 12 || d < 1 || static_cast<unsigned>(d) > DaysInMonth(y, mo))
        return false;
    LONGLONG fraction = 0;
    LONGLONG offset = 0;
    out.utc = false;
    if (p != end) {
        if (*p != 'T' && *p != 't' && *p != ' ')
            return false;
        ++p;
        if (!Digits(p, end, 2, h) || p == end || *p++ != ':' || !Digits(p, end, 2, mi) || h > 23 ||
            mi > 59)
            return false;
        if (p != end && *p == ':') {
            ++p;
            if (!Digits(p, end, 2, sec) || sec > 59)
                return false;
            if (p != end && (*p == '.' || *p == ',')) {
                ++p;
                int taken = 0;
                for (; p != end && *p >= '0' && *p <= '9'; ++p)
                    if (taken < 7) {
                        fraction = fraction * 10 + (*p - '0');
                        ++taken;
                    }
                if (taken == 0)
                    return false;
                for (; taken < 7; ++taken)
                    fraction *= 10;
            }
        }
        if (p != end) {
            if (*p != 'Z' && *p != 'z' && *p != '+' && *p != '-')
                return false;
            if (!ParseOffset(p, end, offset))
                return false;
            out.utc = true;
        }
    }
    if (p != end)
        return false;
    const LONGLONG seconds =
        (DaysFromCivil(y, mo, d) * 86400LL) + h * 3600LL + mi * 60LL + sec - offset;
    out.ticks = kUnixEpochTicks + seconds * KV_TICKS_PER_SECOND + fraction;
    return true;
}

bool ParseDouble(std::string_view s, bool decimalComma, double& out) {
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    char buffer[64];
    if (decimalComma && s.find(',') != std::string_view::npos) {
        if (s.size() >= sizeof buffer)
            return false;
        std::memcpy(buffer, s.data(), s.size());
        std::replace(buffer, buffer + s.size(), ',', '.');
        s = std::string_view(buffer, s.size());
    }
    const auto result = std::from_chars(s.data(), s.data() + s.size(), out);
    return result.ec == std::errc() && result.ptr == s.data() + s.size() && std::isfinite(out);
}

// Spreadsheet serial day number, rounded to the millisecond.
bool ParseSerial(std::string_view s, bool decimalComma, ReadTime& out) {
    double days = 0;
    if (s.empty() || s.front() < '0' || s.front() > '9' || !ParseDouble(s, decimalComma, days) ||
        days >= 2958466.0)
        return false;
    const auto ms = static_cast<LONGLONG>(std::llround(days * 86400000.0));
    out.ticks = kUnixEpochTicks + kSerialEpochDays * KV_TICKS_PER_DAY + ms * 10000;
    out.utc = false;
    return true;
}

bool ParseQuality(std::string_view s, LONG& out) {
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto result = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && result.ec == std::errc() && result.ptr == s.data() + s.size();
}

std::string Quote(std::string_view s) {
    if (s.size() > 40)
        return "\"" + std::string(s.substr(0, 40)) + "...\"";
    return "\"" + std::string(s) + "\"";
}

// ---- the parser ------------------------------------------------------------------------------
class CsvParser {
public:
    CsvParser(std::string_view text, const KvCsvReader::Options& options, KvCsvReader::Error& error)
        : m_text(text), m_options(options), m_error(error) {}

    bool Run(std::vector<KvTagSamples>& tags);

private:
    enum class Role { Time, Value, Quality, Skip };
    struct Column {
        Role role = Role::Skip;
        std::size_t tag = 0;
    };

    bool Fail(long line, long column, std::string message) {
        m_error.line = line;
        m_error.column = column;
        m_error.message = std::move(message);
        return false;
    }
    bool NextRow();
    bool SplitQuoted(const char* end);
    bool ReadHeader(std::vector<KvTagSamples>& tags);
    bool ReadRow(std::vector<KvTagSamples>& tags);

    std::string_view m_text;
    const KvCsvReader::Options& m_options;
    KvCsvReader::Error& m_error;
    std::size_t m_pos = 0;
    long m_line = 0; // line of the row being read
    long m_nextLine = 1;
    char m_delimiter = ',';
    std::vector<std::string_view> m_fields;
    std::deque<std::string> m_unquoted; // stable: fields point into it
    std::vector<Column> m_columns;
    LocalZone m_zone;
    LONGLONG m_lastTime = std::numeric_limits<LONGLONG>::min();
    long m_lastTimeLine = 0;
    std::size_t m_tagCount = 0;
};

// Splits the next non-blank row into m_fields; false at the end of the text or on an error
// (m_error.message set).
bool CsvParser::NextRow() {
    while (m_pos < m_text.size()) {
        const char* begin = m_text.data() + m_pos;
        const char* textEnd = m_text.data() + m_text.size();
        const char* nl = static_cast<const char*>(std::memchr(begin, '\n', textEnd - begin));
        const char* end = nl ? nl : textEnd;
        m_line = m_nextLine;
        if (std::memchr(begin, '"', end - begin))
            return SplitQuoted(textEnd);
        m_pos = (nl ? nl + 1 : textEnd) - m_text.data();
        ++m_nextLine;
        if (end > begin && end[-1] == '\r')
            --end;
        if (end == begin)
            continue; // blank line
        m_fields.clear();
        const char* p = begin;
        while (true) {
            const char* d = static_cast<const char*>(std::memchr(p, m_delimiter, end - p));
            m_fields.emplace_back(p, (d ? d : end) - p);
            if (!d)
                break;
            p = d + 1;
        }
        return true;
    }
    return false;
}

// The slow path for rows with quotes, which may span lines.
bool CsvParser::SplitQuoted(const char* textEnd) {
    m_fields.clear();
    std::size_t used = 0;
    const char* p = m_text.data() + m_pos;
    while (true) {
        if (p < textEnd && *p == '"') {
            if (used == m_unquoted.size())
                m_unquoted.emplace_back();
            std::string& field = m_unquoted[used++];
            field.clear();
            ++p;
            while (true) {
                if (p == textEnd) {
                    Fail(m_line, static_cast<long>(m_fields.size() + 1),
                         "unterminated quoted field");
                    return false;
                }
                if (*p == '"') {
                    if (p + 1 < textEnd && p[1] == '"') {
                        field += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                if (*p == '\n')
                    ++m_nextLine;
                field += *p++;
            }
            m_fields.emplace_back(field);
        } else {
            const char* start = p;
            while (p < textEnd && *p != m_delimiter && *p != '\n' && *p != '"')
                ++p;
            if (p < textEnd && *p == '"') {
                Fail(m_line, static_cast<long>(m_fields.size() + 1),
                     "quote inside an unquoted field");
                return false;
            }
            std::string_view field(start, p - start);
            if (!field.empty() && field.back() == '\r' && (p == textEnd || *p == '\n'))
                field.remove_suffix(1);
            m_fields.push_back(field);
        }
        if (p < textEnd && *p == '\r' && (p + 1 == textEnd || p[1] == '\n'))
            ++p;
        if (p == textEnd || *p == '\n')
            break;
        if (*p != m_delimiter) {
            Fail(m_line, static_cast<long>(m_fields.size()), "text after a closing quote");
            return false;
        }
        ++p;
    }
    m_pos = (p == textEnd ? p : p + 1) - m_text.data();
    ++m_nextLine;
    return true;
}

bool CsvParser::ReadHeader(std::vector<KvTagSamples>& tags) {
    if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
        m_pos = 3;
    // The delimiter comes from the header line itself.
    const auto nl = m_text.find('\n', m_pos);
    const std::string_view first =
        m_text.substr(m_pos, nl == std::string_view::npos ? nl : nl - m_pos);
    if (first.find(',') == std::string_view::npos && first.find(';') != std::string_view::npos)
        m_delimiter = ';';
    if (!NextRow()) {
        if (m_error.message.empty())
            Fail(m_nextLine, 0, "no header line");
        return false;
    }
    const long headerLine = m_line;
    std::unordered_map<std::string, std::size_t> byName;
    std::vector<std::string> names;
    m_columns.assign(m_fields.size(), Column{});
    m_columns[0].role = Role::Time;
    for (std::size_t i = 1; i < m_fields.size(); ++i) {
        std::string name(Trim(m_fields[i]));
        if (name.empty())
            return Fail(headerLine, static_cast<long>(i + 1), "empty column name");
        if (byName.count(name))
            return Fail(headerLine, static_cast<long>(i + 1), "duplicate column " + Quote(name));
        byName[name] = i;
        names.push_back(name);
    }
    // Tags to read: the requested ones in their order, else every column that is not a quality.
    std::vector<std::string> wanted = m_options.tags;
    const std::string suffix = ".quality";
    if (wanted.empty())
        for (const auto& name : names) {
            const bool quality =
                name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
            if (!quality || !byName.count(name.substr(0, name.size() - suffix.size())))
                wanted.push_back(name);
        }
    for (const auto& name : wanted) {
        const auto it = byName.find(name);
        if (it == byName.end())
            return Fail(headerLine, 0, "unknown column " + Quote(name));
        if (m_columns[it->second].role == Role::Value)
            return Fail(headerLine, 0, "column " + Quote(name) + " asked for twice");
        m_columns[it->second] = Column{Role::Value, tags.size()};
        tags.push_back(KvTagSamples{name, {}});
    }
    for (std::size_t i = 1; i < m_fields.size(); ++i) {
        const std::string& name = names[i - 1];
        if (m_columns[i].role != Role::Skip || name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const auto owner = byName.find(name.substr(0, name.size() - suffix.size()));
        if (owner == byName.end())
            return Fail(headerLine, static_cast<long>(i + 1),
                        "quality column " + Quote(name) + " belongs to no tag column");
        if (m_columns[owner->second].role == Role::Value)
            m_columns[i] = Column{Role::Quality, m_columns[owner->second].tag};
    }
    m_tagCount = tags.size();
    if (tags.empty())
        return Fail(headerLine, 0, "no tag columns after the time column");
    return true;
}

bool CsvParser::ReadRow(std::vector<KvTagSamples>& tags) {
    if (m_fields.size() != m_columns.size())
        return Fail(m_line, static_cast<long>(std::min(m_fields.size(), m_columns.size()) + 1),
                    "row has " + std::to_string(m_fields.size()) + " fields, the header has " +
                        std::to_string(m_columns.size()));
    const std::string_view timeText = Trim(m_fields[0]);
    const bool decimalComma = m_delimiter == ';';
    ReadTime read;
    if (!ParseIso(timeText, read) && !ParseSerial(timeText, decimalComma, read))
        return Fail(m_line, 1, Quote(timeText) + " is not a time");
    const LONGLONG time = read.utc || !m_options.localTime ? read.ticks : m_zone.ToUtc(read.ticks);
    if (time < m_lastTime)
        return Fail(m_line, 1,
                    "time " + Quote(timeText) + " is earlier than the time on line " +
                        std::to_string(m_lastTimeLine));
    m_lastTime = time;
    m_lastTimeLine = m_line;
    for (std::size_t t = 0; t < m_tagCount; ++t)
        tags[t].samples.push_back(KvSample{time, 0.0, KV_QUALITY_BAD, false});
    // Values first: they decide validity and the default quality, which a quality cell replaces.
    for (std::size_t i = 1; i < m_fields.size(); ++i) {
        const Column& c = m_columns[i];
        if (c.role != Role::Value)
            continue;
        KvSample& s = tags[c.tag].samples.back();
        s.valid = ParseDouble(Trim(m_fields[i]), decimalComma, s.value);
        if (!s.valid)
            s.value = 0.0;
        s.quality = s.valid ? KV_QUALITY_GOOD : KV_QUALITY_BAD;
    }
    for (std::size_t i = 1; i < m_fields.size(); ++i) {
        const Column& c = m_columns[i];
        const std::string_view text = Trim(m_fields[i]);
        if (c.role != Role::Quality || text.empty())
            continue;
        if (!ParseQuality(text, tags[c.tag].samples.back().quality))
            return Fail(m_line, static_cast<long>(i + 1),
                        Quote(text) + " is not a quality (a 32-bit integer)");
    }
    return true;
}

bool CsvParser::Run(std::vector<KvTagSamples>& tags) {
    if (!ReadHeader(tags))
        return false;
    const auto estimate = static_cast<std::size_t>(
        std::count(m_text.begin() + static_cast<std::ptrdiff_t>(m_pos), m_text.end(), '\n') + 1);
    for (auto& tag : tags)
        tag.samples.reserve(estimate);
    long rows = 0;
    while (NextRow()) {
        if (!ReadRow(tags))
            return false;
        if (m_options.progress && ++rows % 65536 == 0)
            m_options.progress(static_cast<double>(m_pos) / static_cast<double>(m_text.size()));
    }
    if (!m_error.message.empty())
        return false;
    if (m_options.progress)
        m_options.progress(1.0);
    return true;
}

} // namespace

bool KvCsvReader::ParseTime(std::string_view text, bool localTime, LONGLONG& fileTime) {
    text = Trim(text);
    ReadTime read;
    if (!ParseIso(text, read) && !ParseSerial(text, false, read))
        return false;
    LocalZone zone;
    fileTime = read.utc || !localTime ? read.ticks : zone.ToUtc(read.ticks);
    return true;
}

std::string KvCsvReader::Error::ToString() const {
    std::string out = file + ":" + std::to_string(line);
    if (column > 0)
        out += ":" + std::to_string(column);
    return out + ": " + message;
}

bool KvCsvReader::ReadText(std::string_view text, const std::string& name,
                           std::vector<KvTagSamples>& tags) {
    tags.clear();
    m_error = Error{};
    m_error.file = name;
    CsvParser parser(text, m_options, m_error);
    if (parser.Run(tags))
        return true;
    tags.clear();
    return false;
}

bool KvCsvReader::ReadFile(const std::string& path, std::vector<KvTagSamples>& tags) {
    tags.clear();
    m_error = Error{};
    m_error.file = path;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        m_error.message = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    std::string text;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0)
            text.reserve(static_cast<std::size_t>(size));
        std::fseek(f, 0, SEEK_SET);
    }
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    const bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) {
        m_error.message = "cannot read the file";
        return false;
    }
    return ReadText(text, path, tags);
}
