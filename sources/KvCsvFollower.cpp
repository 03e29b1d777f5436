/*
 * Follows a growing CSV file and appends its rows to m_tags. Open reads what is there and Poll
 * reads what was added; both pass each block of lines to Take, which finds the header when the
 * file starts or restarts, lets Parse read the rows and gives the result to AddTags. The header is
 * kept in m_header and put before every later block, so the reader sees a complete CSV text each
 * time. Rows that do not read are reported and left out.
 */
#include "sources/KvCsvFollower.h"

#include <algorithm>

namespace {

long CountLines(std::string_view text) {
    return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

// The text without its line number `line` (1-based; the line end goes with it).
std::string WithoutLine(const std::string& text, long line) {
    size_t begin = 0;
    for (long i = 1; i < line && begin != std::string::npos; ++i) {
        begin = text.find('\n', begin);
        if (begin != std::string::npos)
            ++begin;
    }
    if (begin == std::string::npos || begin >= text.size())
        return text;
    const size_t end = text.find('\n', begin);
    return text.substr(0, begin) + (end == std::string::npos ? "" : text.substr(end + 1));
}

} // namespace

// Members are initialised in the order of their declaration, so m_options has to be declared
// before m_file, which takes its encoding from it.
KvCsvFollower::KvCsvFollower(std::string path, KvCsvReader::Options options,
                             KvFileChanges::Mode watch)
    : m_path(path), m_options(std::move(options)), m_file(path, m_options.encoding),
      m_changes(path, watch) {
    m_options.threads = 1;   // a few lines at a time
    m_options.progress = {}; // and quickly
}

bool KvCsvFollower::Open() {
    std::vector<KvGrowingFile::Lines> read;
    if (!m_file.Open(m_error) || !m_file.Poll(read, m_error))
        return false;
    // The first block that cannot be taken ends Open, whereas Poll reports the problem and goes on
    // with the next block.
    for (const KvGrowingFile::Lines& lines : read)
        if (!Take(lines))
            return false;
    return true;
}

bool KvCsvFollower::Poll(std::uint64_t nowMs) {
    if (!m_changes.Changed(nowMs))
        return false;
    std::vector<KvGrowingFile::Lines> read;
    std::string problem;
    if (!m_file.Poll(read, problem) && problem != m_error) {
        m_error = problem; // said once until it changes; the next look tries again
        if (m_problems)
            m_problems(problem);
    }
    const size_t tagsBefore = m_tags.Count();
    bool any = false;
    for (const KvGrowingFile::Lines& lines : read) {
        any |= !lines.text.empty();
        if (!Take(lines) && m_problems)
            m_problems(m_error);
    }
    return any || m_tags.Count() != tagsBefore;
}

void KvCsvFollower::Report(const std::string& problem, long line) {
    // A numbered line is reported once, until a restart of the file clears the set; problems
    // without a line number (0) are passed on each time.
    if (line > 0 && !m_reported.insert(line).second)
        return;
    if (m_problems)
        m_problems(problem);
}

KvCsvReader::Options KvCsvFollower::ReaderOptions() const {
    KvCsvReader::Options options = m_options;
    if (m_decoded)
        options.encoding = KvCsvEncoding::Encoding::Utf8; // the file's UTF-16, as UTF-8
    return options;
}

bool KvCsvFollower::Take(const KvGrowingFile::Lines& lines) {
    // Set before anything else, because ReaderOptions depends on it for every reader created
    // below.
    m_decoded = lines.fromUtf16;
    if (lines.tooLong) {
        Report(m_path + ":" + std::to_string(lines.firstLine) +
                   ": the line is longer than 1 MB; left out",
               lines.firstLine);
        return true;
    }
    std::string body = lines.text;
    long firstLine = lines.firstLine;
    if (lines.restarted || m_header.empty()) {
        // A file from its start: the reader finds where its rows begin.
        m_reported.clear();
        m_header.clear();
        m_headerLines = 0;
        m_settled = false;
        KvCsvReader reader(ReaderOptions());
        std::vector<KvTagSamples> probe;
        const long total = CountLines(body);
        // The header alone, or the header and the first rows: whatever reads.
        long rows = std::min<long>(total, 3);
        bool found = false;
        // Tries the first three lines, then two, then one, so a bad row right below the header
        // does not keep the header from being found. As rows never exceeds the number of line
        // ends, find always succeeds here.
        for (; rows >= 1 && !found; --rows) {
            size_t end = 0;
            for (long i = 0; i < rows; ++i)
                end = body.find('\n', end) + 1;
            found = reader.ReadText(std::string_view(body).substr(0, end), m_path, probe);
        }
        if (!found) {
            if (total == 0)
                return true; // nothing yet: the header is still to come
            m_error = reader.LastError().ToString();
            return false;
        }
        m_header = body.substr(0, reader.BodyOffset());
        m_headerLines = CountLines(m_header);
        body.erase(0, m_header.size());
        firstLine += m_headerLines;
    }
    std::vector<KvTagSamples> tags;
    if (!Parse(std::move(body), firstLine, tags))
        return false;
    AddTags(tags);
    return true;
}

bool KvCsvFollower::Parse(std::string body, long firstLine, std::vector<KvTagSamples>& tags) {
    KvCsvReader reader(ReaderOptions());
    std::vector<long> lineOf; // the file's line of each line left in body
    for (long i = 0, n = CountLines(body); i < n; ++i)
        lineOf.push_back(firstLine + i);
    for (;;) {
        if (reader.ReadText(m_header + body, m_path, tags))
            break;
        KvCsvReader::Error error = reader.LastError();
        const long inBody = error.line - m_headerLines;
        // An error without a line, or one in the header, cannot be cured by dropping a row, so the
        // whole block fails. Otherwise each pass removes one line, which guarantees that the loop
        // ends.
        if (error.line == 0 || inBody < 1 || inBody > static_cast<long>(lineOf.size())) {
            m_error = error.ToString();
            return false;
        }
        error.line = lineOf[static_cast<size_t>(inBody - 1)];
        Report(error.ToString(), error.line);
        body = WithoutLine(body, inBody);
        lineOf.erase(lineOf.begin() + (inBody - 1));
        // No row survived, which is not a failure: each was reported, and following goes on with
        // the next block.
        if (lineOf.empty()) {
            tags.clear();
            return true;
        }
    }
    // The first rows settle how the file reads; later lines are read alike, whatever they show.
    if (!m_settled && !lineOf.empty()) {
        m_settled = true;
        if (m_options.decimal == KvCsvReader::Decimal::Automatic)
            m_options.decimal = reader.DecidedDecimal();
        if (m_options.quality == KvQuality::Convention::Automatic)
            m_options.quality = reader.QualityConvention();
    }
    return true;
}

void KvCsvFollower::AddTags(std::vector<KvTagSamples>& tags) {
    for (KvTagSamples& tag : tags) {
        std::size_t at = m_tags.Find(tag.name);
        // The unit is taken only when a tag is first seen; later blocks just append records to the
        // tag of that name.
        if (at == KvTagSources::npos)
            at = m_tags.Add(tag.name, tag.unit);
        m_tags.Append(at, tag.records);
    }
}
