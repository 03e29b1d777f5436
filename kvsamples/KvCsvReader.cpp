#include "kvsamples/KvCsvReader.h"

#include "kvsamples/KvCsvInput.h"
#include "kvsamples/KvCsvLayout.h"
#include "kvsamples/KvCsvLongParser.h"
#include "kvsamples/KvCsvParallel.h"
#include "kvsamples/KvCsvQualities.h"
#include "kvsamples/KvCsvText.h"
#include "kvsamples/KvCsvTimeParser.h"
#include "kvsamples/KvCsvWideParser.h"
#include "kvsamples/KvLocalZone.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kWindow = std::size_t{1} << 20;       // bytes parsed at a time
constexpr std::size_t kFirstWindow = std::size_t{16} << 10; // bytes read for the header
constexpr std::size_t kChunkMin = std::size_t{4} << 20;     // the least worth a thread
constexpr std::size_t kLineCap = std::size_t{1} << 20;      // the longest header line or row

// One chunk of the rows, parsed on its own: [begin, end) of the input, starting on line.
struct Chunk {
    std::size_t begin = 0;
    std::size_t end = 0;
    long line = 0;
    std::size_t lines = 0; // line ends within the chunk
    std::size_t base = 0;  // index of its first record
    std::unique_ptr<KvCsvWideParser> parser;
    KvCsvInput::Buffer buffer;    // the chunk's thread reads into it, when counting and parsing
    KvCsvReader::Error readError; // the file cannot be read, or a row is too long
};

class CsvRead {
public:
    CsvRead(const KvCsvInput& input, const KvCsvReader::Options& options, KvCsvReader::Error& error,
            std::vector<KvCsvReader::Note>& notes)
        : m_input(input), m_options(options), m_error(error), m_notes(notes) {}

    bool Run(std::vector<KvTagSamples>& tags);
    KvQuality::Convention Convention() const { return m_convention; }
    std::size_t BodyOffset() const { return m_layout.BodyOffset(); }
    char DecimalSeparator() const { return m_layout.DecimalSeparator(); }

private:
    bool Fail(long line, long column, std::string message) {
        return m_error.Set(line, column, std::move(message));
    }
    bool FailWith(const KvCsvReader::Error& error) {
        const std::string file = m_error.file;
        m_error = error;
        m_error.file = file;
        return false;
    }
    bool ReadLayout();
    bool ReadLong(std::vector<KvTagSamples>& tags);
    bool ReadWide(std::vector<KvTagSamples>& tags);
    void PlanOneChunk();
    void StartChunks(std::size_t count);
    void CountChunk(std::size_t i);
    void PlaceChunks();
    void Allocate(std::vector<KvTagSamples>& tags);
    void Progress();
    std::size_t RowBound(std::size_t bytes) const;
    bool SizeBoundFits() const;
    template <class Parser>
    bool ParseRange(Parser& parser, std::size_t begin, std::size_t end, long line,
                    KvCsvInput::Buffer& buffer, KvCsvReader::Error& readError, bool report);
    bool HeaderTooLong(std::string_view window);
    bool ParseChunk(Chunk& chunk, std::vector<KvTagSamples>& tags, LONGLONG previous,
                    long previousLine, bool report);
    bool Join(std::vector<KvTagSamples>& tags);
    void SettleQualities(std::vector<KvTagSamples>& tags);
    static std::size_t PutInTimeOrder(KvSampleRecords& records);
    void OrderRows(std::vector<KvTagSamples>& tags);
    void NoteReports(const std::vector<KvTagSamples>& tags);
    void Note(KvCsvReader::Note::Kind kind, long line, long column, std::string message);

    const KvCsvInput& m_input;
    const KvCsvReader::Options& m_options;
    KvCsvReader::Error& m_error;
    std::vector<KvCsvReader::Note>& m_notes;
    KvQuality::Detector m_qualities;        // every quality cell of the file
    std::vector<KvCsvCellReport> m_reports; // per tag, the value cells that were no number
    bool m_fellBack = false;                // a name or unit was read as Windows-1252
    long m_earlyLine = 0;                   // the first row earlier than the latest before it
    KvQuality::Convention m_convention = KvQuality::Convention::MinusOne;
    KvCsvLayout m_layout;
    KvCsvTimeParser m_times;
    std::vector<Chunk> m_chunks;
    std::vector<std::size_t> m_starts; // where each chunk's counting starts
    std::vector<KvCsvParallel::Counts> m_counts;
    std::atomic<std::size_t> m_done{0}; // bytes parsed, for the progress
    double m_reported = 0.0;            // the fraction the progress callback was last told
};

bool CsvRead::ReadLayout() {
    KvCsvInput::Buffer buffer;
    std::string ioError;
    std::size_t length = kFirstWindow;
    while (true) {
        std::string_view window;
        if (!m_input.Read(0, length, buffer, window, ioError))
            return Fail(0, 0, ioError);
        const bool final = window.size() == m_input.Size();
        KvCsvReader::Error error;
        switch (m_layout.Read(window, final, m_options, error)) {
        case KvCsvRows::Status::Row: {
            // The rows after the header in this window tell the thousands separators; those of a
            // larger one the decimal separator, where the delimiter does not.
            std::string_view body = window.substr(std::min(window.size(), m_layout.BodyOffset()));
            if (m_layout.DecimalFromRows(m_options.decimal) &&
                !m_input.Read(m_layout.BodyOffset(), kWindow, buffer, body, ioError))
                return Fail(0, 0, ioError);
            m_layout.ChooseDecimal(body, m_layout.BodyOffset() + body.size() == m_input.Size(),
                                   m_options.decimal);
            return true;
        }
        case KvCsvRows::Status::More:
            if (length >= 2 * kLineCap) // room for a header and a units line
                return HeaderTooLong(window);
            length *= 2;
            break;
        default:
            return FailWith(error);
        }
    }
}

// The header, or the line after it, is longer than any line may be.
bool CsvRead::HeaderTooLong(std::string_view window) {
    const std::size_t end = window.find('\n');
    if (end == std::string_view::npos || end > kLineCap)
        return Fail(1, 0, "the header line is longer than 1 MB");
    return Fail(2, 0, "the row is longer than 1 MB");
}

// Parses [begin, end) window by window, each from the row where the one before ended. False on a
// parser's error, or with readError when the file cannot be read or a row is longer than the cap.
template <class Parser>
bool CsvRead::ParseRange(Parser& parser, std::size_t begin, std::size_t end, long line,
                         KvCsvInput::Buffer& buffer, KvCsvReader::Error& readError, bool report) {
    std::size_t length = kWindow;
    while (begin < end) {
        std::string_view window;
        std::string ioError;
        if (!m_input.Read(begin, std::min(length, end - begin), buffer, window, ioError))
            return readError.Set(0, 0, ioError);
        const bool final = begin + window.size() == end;
        std::size_t consumed = 0;
        const KvCsvRows::Status status = parser.Parse(window, final, line, consumed, line);
        if (status == KvCsvRows::Status::Error)
            return false;
        begin += consumed;
        m_done.fetch_add(consumed);
        if (report)
            Progress();
        if (status == KvCsvRows::Status::More && consumed == 0) {
            if (length >= kLineCap) {
                // A quote left open says more than the length.
                KvCsvRows rows(window, true, m_layout.Delimiter(), line);
                if (rows.Next() == KvCsvRows::Status::Error)
                    return readError.Set(rows.Line(), rows.ErrorColumn(), rows.ErrorMessage());
                return readError.Set(line, 0, "the row is longer than 1 MB");
            }
            length *= 2;
        }
        if (status == KvCsvRows::Status::End)
            break;
    }
    return true;
}

// Tells the progress callback the share of the file read so far, when it has grown by a step since
// it last did (calling thread only).
void CsvRead::Progress() {
    if (!m_options.progress)
        return;
    const double fraction = static_cast<double>(m_done.load()) /
                            static_cast<double>(std::max<std::size_t>(1, m_input.Size()));
    if (fraction < m_reported + 0.005)
        return;
    m_reported = fraction;
    m_options.progress(std::min(fraction, 1.0));
}

bool CsvRead::ReadLong(std::vector<KvTagSamples>& tags) {
    KvCsvLongParser parser(m_layout, m_times, m_options.localTime, m_options.strict,
                           m_options.encoding, m_options.tags);
    KvCsvInput::Buffer buffer;
    KvCsvReader::Error readError;
    if (!ParseRange(parser, m_layout.BodyOffset(), m_input.Size(), m_layout.BodyLine(), buffer,
                    readError, true))
        return FailWith(readError.message.empty() ? parser.Error() : readError);
    m_qualities = parser.Qualities();
    m_fellBack = parser.FellBack();
    m_earlyLine = parser.EarlyLine();
    if (!parser.Finish(tags))
        return FailWith(parser.Error());
    m_reports = parser.Reports();
    return true;
}

// One chunk for all rows, which needs no count: a bound from its size will do.
void CsvRead::PlanOneChunk() {
    m_chunks.clear();
    m_chunks.resize(1);
    Chunk& chunk = m_chunks[0];
    chunk.begin = m_layout.BodyOffset();
    chunk.end = m_input.Size();
    chunk.line = m_layout.BodyLine();
    chunk.lines = RowBound(chunk.end - chunk.begin);
}

// Divides the rows into count stretches of about the same size, whose line ends and quotes
// are counted next (a thread each).
void CsvRead::StartChunks(std::size_t count) {
    const std::size_t begin = m_layout.BodyOffset();
    const std::size_t size = m_input.Size();
    m_chunks.clear();
    m_chunks.resize(count);
    m_counts.assign(count, KvCsvParallel::Counts{});
    m_starts.assign(count + 1, size);
    for (std::size_t i = 0; i < count; ++i)
        m_starts[i] = begin + (size - begin) / count * i;
}

void CsvRead::CountChunk(std::size_t i) {
    m_counts[i] = KvCsvParallel::Count(m_input, m_starts[i], m_starts[i + 1], m_chunks[i].buffer);
}

// With the counts, moves each chunk's start to the next line end outside quotes and places its
// records after those of the chunks before, leaving room for a row per line.
void CsvRead::PlaceChunks() {
    const std::size_t count = m_chunks.size();
    std::size_t linesBefore = 0, quotesBefore = 0;
    std::vector<std::size_t> lineEnds(count + 1);
    m_chunks[0].begin = m_layout.BodyOffset();
    for (std::size_t i = 1; i < count; ++i) {
        linesBefore += m_counts[i - 1].lines;
        quotesBefore += m_counts[i - 1].quotes;
        std::size_t skipped = 0;
        m_chunks[i].begin =
            KvCsvParallel::NextRowStart(m_input, m_starts[i], quotesBefore % 2 != 0, skipped);
        lineEnds[i] = linesBefore + skipped;
    }
    lineEnds[count] = linesBefore + m_counts[count - 1].lines;
    std::size_t base = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Chunk& chunk = m_chunks[i];
        chunk.end = i + 1 < count ? m_chunks[i + 1].begin : m_input.Size();
        chunk.line = m_layout.BodyLine() + static_cast<long>(lineEnds[i]);
        chunk.lines = lineEnds[i + 1] - lineEnds[i] + (i + 1 == count ? 1 : 0);
        chunk.base = base;
        base += chunk.lines;
    }
}

// Records for every chunk, per tag. Their memory is faulted in by the chunks' threads as they
// write, in huge pages.
void CsvRead::Allocate(std::vector<KvTagSamples>& tags) {
    const std::size_t capacity = m_chunks.back().base + m_chunks.back().lines;
    for (const KvCsvLayout::Tag& tag : m_layout.Tags()) {
        tags.push_back(KvTagSamples{tag.name, tag.unit,
                                    KvSampleRecords(KvBulkAllocator<tagSampleStruct>(false)),
                                    DBL_MAX, -DBL_MAX});
        tags.back().records.resize(capacity); // each record used is written by a parser
    }
}

// The most rows that many bytes can hold: a row has a delimiter per column after the first, a
// line end and at least one character of time.
std::size_t CsvRead::RowBound(std::size_t bytes) const {
    return bytes / (m_layout.Columns().size() + 1) + 1;
}

// Whether records for that bound may be reserved: the memory beyond the rows written is never
// touched, but it must not exceed what the system would map.
bool CsvRead::SizeBoundFits() const {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    const double memory = static_cast<double>(pages) * static_cast<double>(pageSize);
    const double bound = static_cast<double>(RowBound(m_input.Size() - m_layout.BodyOffset())) *
                         static_cast<double>(sizeof(tagSampleStruct) * m_layout.Tags().size());
    return pages > 0 && pageSize > 0 && bound <= memory / 4;
}

bool CsvRead::ParseChunk(Chunk& chunk, std::vector<KvTagSamples>& tags, LONGLONG previous,
                         long previousLine, bool report) {
    std::vector<tagSampleStruct*> out;
    for (KvTagSamples& tag : tags)
        out.push_back(tag.records.data() + chunk.base);
    chunk.parser =
        std::make_unique<KvCsvWideParser>(m_layout, m_times, m_options.localTime, m_options.strict,
                                          std::move(out), chunk.lines, previous, previousLine);
    chunk.readError = KvCsvReader::Error{};
    return ParseRange(*chunk.parser, chunk.begin, chunk.end, chunk.line, chunk.buffer,
                      chunk.readError, report);
}

bool CsvRead::ReadWide(std::vector<KvTagSamples>& tags) {
    const std::size_t rows = m_input.Size() - m_layout.BodyOffset();
    const std::size_t count = std::max<std::size_t>(
        1, std::min(KvCsvParallel::Threads(m_options.threads), rows / kChunkMin));
    const auto parse = [&](std::size_t i) {
        ParseChunk(m_chunks[i], tags, LLONG_MIN, i == 0 ? 0 : -1, i == 0);
    };
    if (count == 1 && SizeBoundFits()) {
        PlanOneChunk();
        Allocate(tags);
        parse(0);
        return Join(tags);
    }
    StartChunks(count);
    KvCsvParallel::Run(
        count, [&](std::size_t i) { CountChunk(i); },
        [&] {
            PlaceChunks();
            Allocate(tags);
        },
        parse, [&] { Progress(); });
    return Join(tags);
}

// Joins the chunks in file order: parses again a chunk whose first rows need the time before it,
// reports the first error, and closes the gaps left by blank lines.
bool CsvRead::Join(std::vector<KvTagSamples>& tags) {
    std::size_t total = 0;
    LONGLONG last = LLONG_MIN;
    long lastLine = 0;
    for (std::size_t i = 0; i < m_chunks.size(); ++i) {
        Chunk& chunk = m_chunks[i];
        // Where the time before a chunk decides how its first rows read (a wall-clock time that
        // occurs twice, or rows earlier than it), the chunk is parsed again knowing it.
        const KvCsvWideParser* first = chunk.parser.get();
        if (i > 0 &&
            (first->StartsOnRepeatedTime() || (first->HasFirstTime() && first->FirstTime() < last)))
            ParseChunk(chunk, tags, last, lastLine, false);
        const KvCsvWideParser& parser = *chunk.parser;
        if (parser.Failed())
            return FailWith(parser.Error());
        if (!chunk.readError.message.empty())
            return FailWith(chunk.readError);
        const std::size_t n = parser.Count();
        for (std::size_t t = 0; t < tags.size(); ++t) {
            KvTagSamples& tag = tags[t];
            if (total != chunk.base && n > 0)
                std::memmove(tag.records.data() + total, tag.records.data() + chunk.base,
                             n * sizeof(tagSampleStruct));
            tag.minValue = std::min(tag.minValue, parser.MinValue(t));
            tag.maxValue = std::max(tag.maxValue, parser.MaxValue(t));
        }
        m_qualities.Merge(parser.Qualities());
        m_reports.resize(tags.size());
        for (std::size_t t = 0; t < tags.size(); ++t)
            m_reports[t].Append(parser.Reports()[t]);
        if (m_earlyLine == 0)
            m_earlyLine = parser.EarlyLine();
        total += n;
        if (n > 0 && parser.LastTime() >= last) {
            last = parser.LastTime();
            lastLine = parser.LastLine();
        }
    }
    for (KvTagSamples& tag : tags)
        tag.records.resize(total);
    return true;
}

// Puts records in time order, equal times in the order they came; returns how many came
// earlier than the latest before them.
std::size_t CsvRead::PutInTimeOrder(KvSampleRecords& records) {
    std::size_t early = 0;
    LONGLONG latest = LLONG_MIN;
    for (const tagSampleStruct& r : records) {
        early += r.time < latest;
        latest = std::max(latest, r.time);
    }
    if (early > 0)
        std::stable_sort(
            records.begin(), records.end(),
            [](const tagSampleStruct& a, const tagSampleStruct& b) { return a.time < b.time; });
    return early;
}

// Rows out of time order are drawn in order, and a note says how many there were.
void CsvRead::OrderRows(std::vector<KvTagSamples>& tags) {
    if (m_earlyLine == 0)
        return;
    std::size_t early = 0;
    for (std::size_t t = 0; t < tags.size(); ++t) {
        const std::size_t n = PutInTimeOrder(tags[t].records);
        early += m_layout.IsLong() || t == 0 ? n : 0; // the rows of a wide file are every tag's
    }
    Note(KvCsvReader::Note::Kind::OutOfOrder, m_earlyLine, 0,
         early == 1 ? "1 row is earlier than the row before it; drawn in time order"
                    : std::to_string(early) +
                          " rows are earlier than the row before them; drawn in time order");
}

void CsvRead::Note(KvCsvReader::Note::Kind kind, long line, long column, std::string message) {
    KvCsvReader::Note note;
    note.file = m_error.file;
    note.Set(line, column, std::move(message));
    note.kind = kind;
    m_notes.push_back(std::move(note));
}

// Reads the quality cells in the convention asked for, or the one their numbers show.
void CsvRead::SettleQualities(std::vector<KvTagSamples>& tags) {
    std::vector<char> withQuality(tags.size(), 0);
    if (m_layout.IsLong())
        withQuality.assign(tags.size(), m_layout.QualityColumn() < m_layout.Columns().size());
    else
        for (const KvCsvLayout::Column& column : m_layout.Columns())
            if (column.role == KvCsvLayout::Role::Quality)
                withQuality[column.tag] = 1;
    const bool automatic = m_options.quality == KvQuality::Convention::Automatic;
    m_convention = automatic ? m_qualities.Decide() : m_options.quality;
    if (automatic && m_convention != KvQuality::Convention::MinusOne)
        Note(KvCsvReader::Note::Kind::Quality, 0, 0,
             "qualities read as " + KvQuality::Describe(m_convention));
    KvCsvQualities::Settle(tags, withQuality, m_convention, m_options.uncertainAsBad);
}

// One note per tag with cells that were no number: how many, and the first of them.
void CsvRead::NoteReports(const std::vector<KvTagSamples>& tags) {
    for (std::size_t t = 0; t < m_reports.size() && t < tags.size(); ++t) {
        const KvCsvCellReport& report = m_reports[t];
        if (report.count == 0)
            continue;
        const std::string first = KvCsvText::Quote(report.text);
        Note(KvCsvReader::Note::Kind::NotNumbers, report.line, report.column,
             tags[t].name + ": " +
                 (report.count == 1 ? "1 cell is not a number (" + first + ")"
                                    : std::to_string(report.count) + " cells are not numbers (" +
                                          first + " first)") +
                 "; drawn as no value");
    }
}

bool CsvRead::Run(std::vector<KvTagSamples>& tags) {
    std::string formatError;
    if (!m_times.SetFormat(m_options.timeFormat, formatError))
        return Fail(0, 0, formatError);
    if (!ReadLayout())
        return false;
    if (!(m_layout.IsLong() ? ReadLong(tags) : ReadWide(tags)))
        return false;
    if (m_fellBack || m_layout.FellBack())
        Note(KvCsvReader::Note::Kind::Encoding, 0, 0, "not UTF-8: read as Windows-1252");
    SettleQualities(tags);
    NoteReports(tags);
    OrderRows(tags);
    if (m_options.progress)
        m_options.progress(1.0);
    return true;
}

} // namespace

bool KvCsvReader::ParseTime(std::string_view text, bool localTime, LONGLONG& fileTime,
                            const std::string& format) {
    KvCsvTimeParser parser;
    KvCsvTimeParser::Time read;
    std::string error;
    if (!parser.SetFormat(format, error) || !parser.Parse(KvCsvText::Trim(text), false, read))
        return false;
    KvLocalZone zone;
    fileTime = read.utc || !localTime ? read.ticks : zone.ToUtc(read.ticks, LLONG_MIN);
    return true;
}

std::string KvCsvReader::Error::ToString() const {
    std::string out = file;
    if (line > 0)
        out += ":" + std::to_string(line) + (column > 0 ? ":" + std::to_string(column) : "");
    return out + ": " + message;
}

// Whether bytes starting so are UTF-16 (a byte-order mark, or the option without a mark of
// UTF-8), and in which byte order; the mark's length in skip.
bool KvCsvReader::IsUtf16(std::string_view head, bool& bigEndian, std::size_t& skip) const {
    const KvCsvEncoding::Mark mark = KvCsvEncoding::MarkOf(head);
    bigEndian = mark == KvCsvEncoding::Mark::Utf16Be;
    skip = mark == KvCsvEncoding::Mark::Utf16Le || bigEndian ? 2 : 0;
    if (skip > 0)
        return true;
    if (mark != KvCsvEncoding::Mark::None || m_options.encoding != KvCsvEncoding::Encoding::Utf16)
        return false;
    bigEndian = head.size() >= 2 && head[0] == '\0' && head[1] != '\0';
    return true;
}

bool KvCsvReader::ReadInput(const KvCsvInput& input, std::vector<KvTagSamples>& tags) {
    CsvRead read(input, m_options, m_error, m_notes);
    const bool ok = read.Run(tags);
    m_convention = read.Convention();
    m_bodyOffset = read.BodyOffset();
    m_decided = read.DecimalSeparator() == ',' ? Decimal::Comma : Decimal::Point;
    if (!ok) {
        tags.clear();
        m_notes.clear();
    }
    return ok;
}

// UTF-16 is read as the UTF-8 it says; bytes follow a mark of skip bytes.
bool KvCsvReader::ReadUtf16(std::string_view bytes, bool bigEndian, std::size_t skip,
                            std::vector<KvTagSamples>& tags) {
    std::string text;
    std::size_t bad = 0;
    if (!KvCsvEncoding::FromUtf16(bytes, bigEndian, text, bad)) {
        m_error.message = "byte " + std::to_string(skip + bad) +
                          " is not UTF-16 (a lone surrogate or an odd last byte)";
        return false;
    }
    return ReadInput(KvCsvInput(text), tags);
}

void KvCsvReader::Reset(const std::string& name, std::vector<KvTagSamples>& tags) {
    tags.clear();
    m_error = Error{};
    m_error.file = name;
    m_notes.clear();
    m_convention = KvQuality::Convention::MinusOne;
}

bool KvCsvReader::ReadText(std::string_view text, const std::string& name,
                           std::vector<KvTagSamples>& tags) {
    Reset(name, tags);
    bool bigEndian = false;
    std::size_t skip = 0;
    if (IsUtf16(text.substr(0, 2), bigEndian, skip))
        return ReadUtf16(text.substr(skip), bigEndian, skip, tags);
    return ReadInput(KvCsvInput(text), tags);
}

namespace {

// The whole of what fd reads from where it is; false with errno set.
// With capped, stops at a line longer than any may be, which tooLong then names (1: the header).
bool ReadAll(int fd, std::string& text, bool capped, long& tooLong) {
    char buffer[1 << 16];
    ssize_t n = 0;
    long lines = 0;
    std::size_t lineStart = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n <= 0)
            continue;
        const std::size_t from = text.size();
        text.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t i = from; capped && i < text.size(); ++i)
            if (text[i] == '\n')
                ++lines, lineStart = i + 1;
        if (capped && text.size() - lineStart > kLineCap) {
            tooLong = lines + 1;
            return true;
        }
    }
    return n == 0;
}

} // namespace

bool KvCsvReader::ReadFile(const std::string& path, std::vector<KvTagSamples>& tags) {
    Reset(path, tags);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int code = fd < 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : errno;
        if (fd >= 0)
            ::close(fd);
        m_error.message = std::string("cannot open: ") + std::strerror(code);
        return false;
    }
    char head[2] = {};
    const ssize_t headSize = S_ISREG(st.st_mode) ? ::pread(fd, head, sizeof head, 0) : 0;
    bool bigEndian = false;
    std::size_t skip = 0;
    const bool utf16 =
        headSize > 0 &&
        IsUtf16(std::string_view(head, static_cast<std::size_t>(headSize)), bigEndian, skip);
    if (!S_ISREG(st.st_mode) || utf16) { // a pipe or a device, or UTF-16: read it whole
        std::string text;
        long tooLong = 0;
        const bool read = ReadAll(fd, text, !utf16, tooLong);
        const int code = errno;
        ::close(fd);
        if (!read) {
            m_error.message = std::string("cannot read: ") + std::strerror(code);
            return false;
        }
        if (tooLong > 0)
            return m_error.Set(tooLong, 0,
                               tooLong == 1 ? "the header line is longer than 1 MB"
                                            : "the row is longer than 1 MB");
        return ReadText(text, path, tags);
    }
    bool ok = false;
    try {
        ok = ReadInput(KvCsvInput(fd, static_cast<std::size_t>(st.st_size)), tags);
    } catch (...) {
        ::close(fd);
        tags.clear();
        throw;
    }
    ::close(fd);
    return ok;
}
