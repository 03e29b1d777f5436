// Reads process data from CSV files into one list of sample records per tag.
//
// Shapes:
// - Wide: the first line names the columns. The first column holds the times (any name); every
//   other column is a tag named by its header, or, when its header is "<tag>.quality", the
//   quality of that tag's samples. A quality column for a tag that has no column is a tag of
//   its own. A header "TI101 [degC]" or "TI101 (degC)" names the tag TI101 with the unit degC;
//   a second line whose first cell is "unit" or "units" (any case) gives the units by column.
// - Long: a header of the columns tag, time, value and optionally quality, unit and
//   description (any case, any order; tagname and timestamp do too); each row is one sample of
//   the tag it names, rows of different tags in any order. Tags come in the order they first
//   appear; a tag's unit is the first its unit cells (or its name, "TI101 [degC]") give. A
//   header with a tag and a value column but other columns besides is an error that says which
//   columns a long file has.
// Cells:
// - Fields are separated by commas; a header line without a comma but with a tab or a
//   semicolon switches to that delimiter. Fields may be quoted ("a ""b"""). CRLF line ends and
//   blank lines are accepted.
// - Encodings: see KvCsvEncoding and Options::encoding. A text that is not UTF-8 in a file
//   without a byte-order mark is read as Windows-1252, with a note.
// - Times: see KvCsvTimeParser (ISO 8601, serial day numbers, or Options::timeFormat). Times
//   without an offset are local time (Options::localTime, see KvLocalZone) or UTC. Rows earlier
//   than the row before them (of their tag, in a long file) are put in time order, equal times
//   in file order, with a note; Options::strict makes the first of them an error.
// - Values: numbers with the file's decimal separator (Options::decimal), thousands grouped as
//   KvCsvNumber reads them, each column with the one separator its first rows show. An empty
//   cell or a text historians write for no value ("Comm Fail", "NaN", "-") gives a sample
//   without a value. Any other text, or a number grouped otherwise than its column, gives one
//   too and is counted in a note per tag (Options::strict makes it an error); digits and
//   separators that make no number in the file's style ("1.5" where the comma is the decimal
//   separator) are an error.
// - Qualities are numbers in one of the conventions of KvQuality (Options::quality), or the
//   words Good, Uncertain and Bad. A sample is valid (drawn by a chart) when its value is a
//   number and its quality is good or uncertain (see KvQuality for how the record tells them
//   apart). A bad sample with a number keeps the number and its quality but is not valid; a
//   sample without a number has quality 0 unless its quality cell says otherwise. An empty
//   quality cell keeps these defaults.
// - Every row has as many fields as the header, and no header line or row is longer than 1 MB.
// Errors name the file, the line and the column (the 1-based field number; none when the error
// is not about one field). Of several errors the first in the file is reported, however the
// file was divided among threads.
#pragma once

#include "kvsamples/KvCsvEncoding.h"
#include "kvsamples/KvQuality.h"
#include "kvsamples/KvSampleTypes.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class KvCsvInput;

class KvCsvReader {
public:
    enum class Decimal {
        Automatic, // '.' in comma-separated files; otherwise the first value that shows its
                   // separator beyond doubt decides ("1,5", "1.000,5", "0.25"), and without
                   // one, ',' in semicolon-separated and '.' in tab-separated files
        Point,
        Comma,
    };
    struct Options {
        bool localTime = true;         // times without an offset are local time, else UTC
        std::vector<std::string> tags; // tags to read, in this order; empty: every tag
        // strftime-style format of the time column, e.g. "%d.%m.%Y %H:%M:%S"; empty: ISO 8601
        // or serial day numbers. See KvCsvTimeParser.
        std::string timeFormat;
        Decimal decimal = Decimal::Automatic;
        // How the numbers of quality columns are read; Automatic decides from the file's
        // quality cells, all columns together (see KvQuality::Detector).
        KvQuality::Convention quality = KvQuality::Convention::Automatic;
        bool uncertainAsBad = false; // uncertain samples are not drawn either
        // A value cell that is no number (and no text historians write for no value) is an
        // error, not a sample without a value that a note counts; so is a row out of time order.
        bool strict = false;
        KvCsvEncoding::Encoding encoding = KvCsvEncoding::Encoding::Automatic;
        // Threads that parse chunks of a large file at once: 0 chooses by the processors
        // available, 1 reads on the calling thread only. The result is the same either way.
        int threads = 0;
        // Called on the calling thread now and then while reading with the share of the file read
        // so far, and once with 1.0 at the end of a successful read. Empty: no calls.
        std::function<void(double fraction)> progress;
    };
    struct Error {
        std::string file;
        long line = 0;
        long column = 0;
        std::string message;
        bool unknownTag = false; // the options asked for a tag the file does not have
        // A time that is not one in ISO 8601 but reads in this common format (KvCsvTimeParser::
        // SuggestFormat); empty otherwise.
        std::string timeFormat;
        // Describes a problem at line and column (0: none); false, for "return error.Set(...)".
        bool Set(long atLine, long atColumn, std::string text) {
            line = atLine;
            column = atColumn;
            message = std::move(text);
            return false;
        }
        // "file:line:column: message", without ":column" when column is 0 and without
        // ":line" when line is 0 (the file as a whole, e.g. "x.csv: cannot open: ...").
        std::string ToString() const;
    };

    KvCsvReader() = default;
    explicit KvCsvReader(Options options) : m_options(std::move(options)) {}

    // Reads a file into one sample list per tag. On failure returns false, leaves tags empty
    // and describes the problem in LastError().
    bool ReadFile(const std::string& path, std::vector<KvTagSamples>& tags);
    // Reads CSV text; name is the file name used in errors.
    bool ReadText(std::string_view text, const std::string& name, std::vector<KvTagSamples>& tags);

    const Error& LastError() const { return m_error; }

    // What a successful read decided or left out and a user should hear of: the encoding it
    // fell back to, the quality convention it decided on, each tag's cells that were no number,
    // and the rows it put in time order (in that order). Empty after a failed read.
    struct Note : Error {
        enum class Kind {
            Quality,    // the convention of the quality cells
            NotNumbers, // a tag's cells that are no number, drawn as no value
            Encoding,   // the file was read as Windows-1252
            OutOfOrder, // rows earlier than the row before them, drawn in time order
        };
        Kind kind = Kind::Quality;
    };
    const std::vector<Note>& Notes() const { return m_notes; }
    // After a read: the quality convention its quality cells were read in (MinusOne when the
    // file had none).
    KvQuality::Convention QualityConvention() const { return m_convention; }

    // After a read, what a reader of more lines of the same file keeps to read them alike: the
    // bytes before the first row of data (byte-order mark, header, units line; of UTF-8 text)
    // and the decimal separator the values were read with.
    std::size_t BodyOffset() const { return m_bodyOffset; }
    Decimal DecidedDecimal() const { return m_decided; }

    // Parses one time as the time column does (ISO 8601 or serial day number, or only times of
    // format when one is given; without an offset, local time when localTime is set, else UTC).
    // False when the text is not such a time or the format cannot be used.
    static bool ParseTime(std::string_view text, bool localTime, LONGLONG& fileTime,
                          const std::string& format = {});

private:
    bool IsUtf16(std::string_view head, bool& bigEndian, std::size_t& skip) const;
    bool ReadInput(const KvCsvInput& input, std::vector<KvTagSamples>& tags);
    bool ReadUtf16(std::string_view bytes, bool bigEndian, std::size_t skip,
                   std::vector<KvTagSamples>& tags);
    void Reset(const std::string& name, std::vector<KvTagSamples>& tags);

    Options m_options;
    Error m_error;
    std::vector<Note> m_notes;
    KvQuality::Convention m_convention = KvQuality::Convention::MinusOne;
    std::size_t m_bodyOffset = 0;
    Decimal m_decided = Decimal::Point;
};
