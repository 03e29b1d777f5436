// A CSV file that is still being written, as live sample sources: one per tag, filled with what
// the file holds when it is opened and then with each line as it is completed. The lines are read
// by the CSV reader as the first rows were (the same header, decimal separator and quality
// convention). A line the reader refuses is reported once and left out; reading goes on. A file
// replaced or truncated and written again (log rotation) is read anew, its tags matched by name.
#pragma once

#include "kvsamples/KvCsvReader.h"
#include "sources/KvFileChanges.h"
#include "sources/KvGrowingFile.h"
#include "sources/KvTagSources.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>

class KvCsvFollower {
public:
    KvCsvFollower(std::string path, KvCsvReader::Options options,
                  KvFileChanges::Mode watch = KvFileChanges::Mode::Inotify);

    // Told a line for each problem ("file:line:column: message"), once per line.
    void SetProblemSink(std::function<void(const std::string&)> sink) {
        m_problems = std::move(sink);
    }
    // Reads the complete lines the file holds now, which make the tags. False with Error() when
    // the file cannot be opened or its header is wrong.
    bool Open();
    // Takes what was added since (when the watch says the file may have changed); nowMs is a
    // steady clock's milliseconds. Tags may be added. True when samples or tags came.
    bool Poll(std::uint64_t nowMs);
    KvTagSources& Tags() { return m_tags; }
    const std::string& Error() const { return m_error; }
    KvFileChanges::Mode WatchMode() const { return m_changes.GetMode(); }

private:
    // Reads lines (numbered from firstLine) after the header; restarted: they begin with a
    // header of their own. False only for a header the reader refuses.
    bool Take(const KvGrowingFile::Lines& lines);
    // Parses the header and body, leaving out (and reporting) each line the reader refuses.
    bool Parse(std::string body, long firstLine, std::vector<KvTagSamples>& tags);
    void Report(const std::string& problem, long line);
    void AddTags(std::vector<KvTagSamples>& tags);
    // m_options, reading text the file handed out as UTF-8 as such.
    KvCsvReader::Options ReaderOptions() const;

    std::string m_path;
    KvCsvReader::Options m_options;
    KvGrowingFile m_file;
    KvFileChanges m_changes;
    KvTagSources m_tags;
    std::string m_header;      // the bytes before the first row (byte-order mark, header, units)
    long m_headerLines = 0;    // lines in m_header
    bool m_settled = false;    // the decimal separator and quality convention are the file's
    bool m_decoded = false;    // the file is UTF-16, handed out as UTF-8
    std::set<long> m_reported; // lines of the current file reported already
    std::function<void(const std::string&)> m_problems;
    std::string m_error;
};
