// Reads process data from CSV files: one time column and one column per tag.
//
// Format:
// - The first line names the columns. The first column holds the times (any name); every other
//   column is a tag named by its header, or, when its header is "<tag>.quality", the quality of
//   that tag's samples (a 32-bit integer, -1 for good; an empty cell keeps the default). A
//   quality column for a tag that has no column is an error.
// - Fields are separated by commas; a header line with semicolons and no comma switches to
//   semicolons, and then a decimal comma is accepted in numbers. Fields may be quoted ("a ""b""").
//   A UTF-8 byte-order mark, CRLF line ends and blank lines are accepted.
// - Times are ISO 8601 ("2026-03-02T00:00:00", a space instead of T, fractions of a second up to
//   100 ns, "Z" or an offset such as "+01:00", or a date alone) or spreadsheet serial day numbers
//   (days since 30 December 1899, fractions for the time of day, rounded to the millisecond).
//   Times without an offset are local time (Options::localTime) or UTC. Times must not decrease.
// - A value cell that is empty or not a finite number gives a sample without a value (invalid,
//   quality 0 unless its quality column says otherwise); valid samples default to quality -1.
// - Every row has as many fields as the header.
// Errors name the file, the line and the column (the 1-based field number; 0 when the error is
// not about one field).
#pragma once

#include "kvsamples/KvSampleTypes.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class KvCsvReader {
public:
    struct Options {
        bool localTime = true;         // times without an offset are local time, else UTC
        std::vector<std::string> tags; // columns to read, in this order; empty: every tag column
        // Called now and then while reading (every 64k lines) with the part read so far, and
        // once with 1.0 at the end of a successful read. Empty: no calls.
        std::function<void(double fraction)> progress;
    };
    struct Error {
        std::string file;
        long line = 0;
        long column = 0;
        std::string message;
        // "file:line:column: message" (without ":column" when column is 0).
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

    // Parses one time as the time column does (ISO 8601 or serial day number; without an offset,
    // local time when localTime is set, else UTC). False when the text is not a time.
    static bool ParseTime(std::string_view text, bool localTime, LONGLONG& fileTime);

private:
    Options m_options;
    Error m_error;
};
