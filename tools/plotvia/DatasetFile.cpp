/*
 * Reads the paired-column text into datasets. Read loads the file and hands its text to Parse,
 * which cuts it into lines for a Parser; the first line that is not skipped becomes the header and
 * creates the datasets, and later ones append points to them. The Parser tells the two apart only
 * by whether datasets exist yet, so lines must come in file order and Finish after the last.
 * Results are built in a local vector and reach the caller only when the whole text was accepted.
 */
#include "tools/plotvia/DatasetFile.h"

#include "platform/sys/SmallFile.h"

#include <charconv>
#include <cmath>

namespace {

constexpr size_t kMaxDatasets = 64;

// One comma-separated field of a line, trimmed, with the column it starts at (1-based).
struct Field {
    std::string_view text;
    size_t column = 1;
};

// Cuts at every comma, with no quoting, and gives at least one field even for an empty line. The
// views point into the line, so the text must outlive the fields. Columns count bytes after
// trimming: in "0, 1.5" the second field starts at column 4.
std::vector<Field> Split(std::string_view line) {
    std::vector<Field> fields;
    size_t at = 0;
    while (true) {
        size_t comma = line.find(',', at);
        if (comma == std::string_view::npos)
            comma = line.size();
        size_t a = at, b = comma;
        while (a < b && (line[a] == ' ' || line[a] == '\t'))
            ++a;
        while (b > a && (line[b - 1] == ' ' || line[b - 1] == '\t' || line[b - 1] == '\r'))
            --b;
        fields.push_back({line.substr(a, b - a), a + 1});
        // A line ending in a comma comes round once more with at equal to the size and yields a
        // last, empty field: "1,2.8,," gives four fields.
        if (comma == line.size())
            return fields;
        at = comma + 1;
    }
}

bool ToNumber(std::string_view s, double& value) {
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, value);
    // Reaching end rejects trailing text such as "1.5x"; isfinite is needed because from_chars
    // also reads "inf" and "nan". The error is tested first, as a failed conversion leaves value
    // as it was.
    return ec == std::errc() && ptr == end && !s.empty() && std::isfinite(value);
}

bool IsSkipped(std::string_view line) {
    size_t a = 0;
    while (a < line.size() && (line[a] == ' ' || line[a] == '\t' || line[a] == '\r'))
        ++a;
    return a == line.size() || line[a] == '#';
}

class Parser {
public:
    Parser(const std::string& name, std::vector<DatasetFile::Dataset>& datasets, std::string& error)
        : m_name(name), m_datasets(datasets), m_error(error) {}

    bool Line(std::string_view line, size_t number) {
        if (IsSkipped(line))
            return true;
        const std::vector<Field> fields = Split(line);
        return m_datasets.empty() ? Header(fields, number) : Row(fields, number);
    }
    bool Finish() {
        if (m_datasets.empty())
            return Fail(1, 1, "no header line (pairs of x and y column names)");
        for (const DatasetFile::Dataset& d : m_datasets)
            if (!d.x.empty())
                return true;
        // The header was the last line counted, so the error points at the line after it, where
        // data was due.
        return Fail(m_lastLine + 1, 1, "no data rows");
    }

private:
    bool Fail(size_t line, size_t column, const std::string& what) {
        m_error = m_name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what;
        return false;
    }
    bool Header(const std::vector<Field>& fields, size_t number) {
        m_lastLine = number;
        if (fields.size() % 2 != 0)
            return Fail(number, fields.back().column,
                        "the header has " + std::to_string(fields.size()) +
                            " columns; each dataset is a pair of columns, x then y");
        // The count is even here, so with 65 pairs there are 130 fields and fields[128], the x
        // column of the first pair too many, exists.
        if (fields.size() / 2 > kMaxDatasets)
            return Fail(number, fields[2 * kMaxDatasets].column,
                        "more than " + std::to_string(kMaxDatasets) + " datasets");
        for (size_t i = 0; i < fields.size(); i += 2) {
            if (fields[i + 1].text.empty())
                return Fail(number, fields[i + 1].column, "a y column without a name");
            m_datasets.push_back(
                {std::string(fields[i + 1].text), std::string(fields[i].text), {}, {}});
        }
        return true;
    }
    bool Row(const std::vector<Field>& fields, size_t number) {
        m_lastLine = number;
        // Empty cells count too: under a two-column header "1,2," has three fields and is refused.
        if (fields.size() > 2 * m_datasets.size())
            return Fail(number, fields[2 * m_datasets.size()].column,
                        "more cells than the header's " + std::to_string(2 * m_datasets.size()));
        for (size_t i = 0; i < fields.size(); i += 2) {
            const Field& x = fields[i];
            // A short row may end in the middle of a pair. The missing y then counts as empty and
            // borrows x's column, so that an error still has a place to point at.
            const Field y = i + 1 < fields.size() ? fields[i + 1] : Field{{}, x.column};
            if (x.text.empty() && y.text.empty())
                continue; // this dataset has no point here
            DatasetFile::Dataset& d = m_datasets[i / 2];
            double xv = 0, yv = 0;
            if (x.text.empty() || y.text.empty())
                return Fail(number, x.text.empty() ? x.column : y.column,
                            "a point of '" + d.name + "' needs both x and y");
            if (!ToNumber(x.text, xv))
                return Fail(number, x.column, "'" + std::string(x.text) + "' is not a number");
            if (!ToNumber(y.text, yv))
                return Fail(number, y.column, "'" + std::string(y.text) + "' is not a number");
            // Both numbers are checked before either is stored, which keeps x and y the same
            // length.
            d.x.push_back(xv);
            d.y.push_back(yv);
        }
        return true;
    }

    const std::string& m_name;
    std::vector<DatasetFile::Dataset>& m_datasets;
    std::string& m_error;
    size_t m_lastLine = 0;
};

} // namespace

bool DatasetFile::Parse(std::string_view text, const std::string& name,
                        std::vector<Dataset>& datasets, std::string& error) {
    std::vector<Dataset> read;
    Parser parser(name, read, error);
    size_t number = 0, at = 0;
    // The bound is inclusive so that empty text and the part after a final line break each count
    // as a line, which the Parser skips as blank.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        if (!parser.Line(text.substr(at, end - at), ++number))
            return false;
        at = end + 1;
    }
    if (!parser.Finish())
        return false;
    // On any failure above, the caller's datasets keep what they held.
    datasets.swap(read);
    return true;
}

bool DatasetFile::Read(const std::string& path, std::vector<Dataset>& datasets,
                       std::string& error) {
    std::string text, why;
    if (ReadSmallFile(path, kMaxFileSize, text, &why) != SmallFileRead::Ok) {
        error = path + ": " + why;
        return false;
    }
    return Parse(text, path, datasets, error);
}
