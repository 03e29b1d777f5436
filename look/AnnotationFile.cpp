/*
 * Turns the text of an annotation file into rows, all or nothing: the first bad row ends the
 * reading, empties the result and yields one message with name, line and column. Read loads the
 * file and hands its text to Parse, which splits it into lines, skips those that hold no row and
 * gives the rest to ReadRow. ReadRow takes three fields and then the text from a LineReader, which
 * moves one position through the line and writes the problem and the column straight into Parse's
 * variables.
 */
#include "look/AnnotationFile.h"

#include "platform/sys/SmallFile.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The order is the numbering: AreaFromName returns index + 1, so "top-left" is 1, "plot" at index
// 4 is 5 and "bottom-right" is 9.
constexpr const char* kAreaNames[] = {"top-left", "top",         "top-right", "left",        "plot",
                                      "right",    "bottom-left", "bottom",    "bottom-right"};

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// s without spaces and tabs at either end; `skipped` counts those removed at the front.
std::string_view Trim(std::string_view s, size_t* skipped = nullptr) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    // A '\r' is removed at this end only, so the lines of a CRLF file, split at '\n', read like
    // the others.
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r'))
        --b;
    if (skipped)
        *skipped = a;
    return s.substr(a, b - a);
}

// The whole field must be a number: "50%" leaves a rest and fails, and so does "+5", as from_chars
// takes no plus sign. "nan" and "inf" parse but fail the range comparisons.
bool ToPercent(std::string_view s, double& value) {
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, value);
    return ec == std::errc() && ptr == end && !s.empty() && value >= 0 && value <= 100;
}

// One line being read, with what went wrong and where.
class LineReader {
public:
    LineReader(std::string_view line, std::string& problem, size_t& column)
        : m_line(line), m_problem(problem), m_column(column) {}

    // The next comma-separated field, trimmed; false at the end of the line.
    bool Field(std::string_view& field) {
        // After the last field m_at is size + 1, while after a trailing comma it equals size:
        // "top," still yields an empty second field before the end is reported.
        if (m_at > m_line.size()) {
            field = {};
            m_column = Trim(m_line).size() + 1; // just past the end of the line
            return false;
        }
        size_t comma = m_line.find(',', m_at);
        if (comma == std::string_view::npos)
            comma = m_line.size();
        size_t skipped = 0;
        field = Trim(m_line.substr(m_at, comma - m_at), &skipped);
        // Columns count from 1 and point at the field's first character: in "plot, 50" the second
        // field starts at m_at 5, skips one space and gets column 7.
        m_column = m_at + skipped + 1;
        m_at = comma + 1;
        return true;
    }
    // The rest of the line as the text: unquoted as it stands, or one quoted field.
    bool Text(std::string& text) {
        size_t skipped = 0;
        std::string_view rest =
            m_at <= m_line.size() ? Trim(m_line.substr(m_at), &skipped) : std::string_view();
        m_column = m_at + skipped + 1;
        if (rest.empty())
            return Fail("no text (a row is area,x,y,text)");
        if (rest.front() != '"') {
            text = std::string(rest);
            return true;
        }
        text.clear();
        for (size_t i = 1; i < rest.size(); ++i) {
            if (rest[i] != '"') {
                text += rest[i];
                continue;
            }
            if (i + 1 < rest.size() && rest[i + 1] == '"') {
                text += '"';
                ++i;
                continue;
            }
            if (i + 1 != rest.size()) {
                // m_column is at the opening quote and i at the closing one, so this lands on the
                // first character after it: with the opening quote at column 10, "ab"x has i = 3
                // and reports 14.
                m_column += i + 1;
                return Fail("text goes on after its closing quote");
            }
            return !text.empty() || Fail("the text is empty");
        }
        return Fail("the quoted text has no closing quote");
    }
    bool Fail(std::string problem) {
        m_problem = std::move(problem);
        return false;
    }

private:
    std::string_view m_line;
    std::string& m_problem;
    size_t& m_column;
    size_t m_at = 0;
};

bool ReadRow(std::string_view line, AnnotationFile::Row& row, std::string& problem,
             size_t& column) {
    LineReader reader(line, problem, column);
    std::string_view area, x, y;
    // Field sets the column before the value is checked, so a failure points at the field that
    // caused it.
    if (!reader.Field(area) || (row.area = AnnotationFile::AreaFromName(area)) == 0)
        return reader.Fail("'" + std::string(area) +
                           "' is no chart area (top-left, top, top-right, left, plot, right, "
                           "bottom-left, bottom, bottom-right or 1..9)");
    if (!reader.Field(x) || !ToPercent(x, row.x))
        return reader.Fail("x wants a percent from 0 to 100, not '" + std::string(x) + "'");
    if (!reader.Field(y) || !ToPercent(y, row.y))
        return reader.Fail("y wants a percent from 0 to 100, not '" + std::string(y) + "'");
    return reader.Text(row.text);
}

bool IsHeader(std::string_view line) {
    std::string compact;
    for (char c : Lower(line))
        if (c != ' ' && c != '\t' && c != '\r')
            compact += c;
    return compact == "area,x,y,text";
}

} // namespace

int AnnotationFile::AreaFromName(std::string_view name) {
    const std::string lower = Lower(name);
    if (lower == "center" || lower == "centre")
        return 5;
    for (int i = 0; i < 9; ++i)
        if (lower == kAreaNames[i])
            return i + 1;
    // Only a lone digit counts: "10", "05" and "0" are no area.
    if (lower.size() == 1 && lower[0] >= '1' && lower[0] <= '9')
        return lower[0] - '0';
    return 0;
}

bool AnnotationFile::Parse(std::string_view text, const std::string& name, std::vector<Row>& rows,
                           std::string& error) {
    rows.clear();
    long number = 0;
    bool first = true;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        std::string_view content = Trim(line);
        if (content.empty() || content.front() == '#')
            continue;
        // Blank and comment lines leave `first` set, so the header may follow them. Later on the
        // same text is read as a row and fails on its area.
        const bool header = first && IsHeader(content);
        first = false;
        if (header)
            continue;
        Row row;
        std::string problem;
        size_t column = 1;
        // Gets the untrimmed line, so that columns count from the line's real start.
        if (!ReadRow(line, row, problem, column)) {
            rows.clear();
            error =
                name + ":" + std::to_string(number) + ":" + std::to_string(column) + ": " + problem;
            return false;
        }
        rows.push_back(std::move(row));
    }
    return true;
}

bool AnnotationFile::Read(const std::string& path, std::vector<Row>& rows, std::string& error) {
    std::string text, why;
    if (ReadSmallFile(path, kMaxFileSize, text, &why) != SmallFileRead::Ok) {
        rows.clear();
        error = path + ": " + why;
        return false;
    }
    return Parse(text, path, rows, error);
}
