// Parses the rows of one chunk of a wide CSV file (a time column, a column per tag) into sample
// records written in place: record r of tag t goes to out[t][r]. Chunks of a file can be parsed
// by several parsers at once; what one chunk cannot know alone (the time before its first row)
// is left for the caller to check when it joins the chunks in order.
#pragma once

#include "kvsamples/KvCsvCellReport.h"
#include "kvsamples/KvCsvLayout.h"
#include "kvsamples/KvCsvTimeParser.h"
#include "kvsamples/KvLocalZone.h"
#include "kvsamples/KvQuality.h"
#include "kvsamples/KvSampleTypes.h"

#include <climits>
#include <string>
#include <vector>

class KvCsvWideParser {
public:
    // out holds a record array per tag with room for capacity rows. previous is the time of the
    // row before this chunk and previousLine its line: LLONG_MIN and 0 at the start of the
    // rows, LLONG_MIN and -1 when the chunk starts further on and the row before is not known.
    // strict: a value cell that is no number is an error (else a sample without a value,
    // reported in Reports()), and so is a row earlier than the row before (else see EarlyLine).
    KvCsvWideParser(const KvCsvLayout& layout, const KvCsvTimeParser& times, bool localTime,
                    bool strict, std::vector<tagSampleStruct*> out, std::size_t capacity,
                    LONGLONG previous, long previousLine);

    // Parses the rows of a window (which starts at a row, on line firstLine). Returns End when
    // the window is done, More when its last row runs past it (consumed then says where it
    // starts), Error when a row is bad (see Error()).
    KvCsvRows::Status Parse(std::string_view window, bool final, long firstLine,
                            std::size_t& consumed, long& nextLine);

    std::size_t Count() const { return m_count; }
    const KvCsvReader::Error& Error() const { return m_error; }
    bool Failed() const { return !m_error.message.empty(); }
    double MinValue(std::size_t tag) const { return m_min[tag]; }
    double MaxValue(std::size_t tag) const { return m_max[tag]; }
    // The quality cells seen, for the reader to settle their convention.
    const KvQuality::Detector& Qualities() const { return m_detector; }
    // Per tag, the value cells that were no number.
    const std::vector<KvCsvCellReport>& Reports() const { return m_reports; }
    // The latest time of the chunk's rows (and the time before it) and its line.
    LONGLONG LastTime() const { return m_lastTime; }
    long LastLine() const { return m_lastLine; }
    // The first row earlier than the latest before it in the chunk (0: none; never when strict,
    // which makes such a row an error).
    long EarlyLine() const { return m_earlyLine; }

    // The first row, when the time before it was unknown: its time (when it has one), the
    // time's text and its line; and whether that time occurs twice on the wall clock, so the
    // chunk must be parsed again once the time before it is known.
    bool HasFirstTime() const { return m_hasFirstTime; }
    LONGLONG FirstTime() const { return m_firstTime; }
    const std::string& FirstTimeText() const { return m_firstTimeText; }
    long FirstLine() const { return m_firstLine; }
    bool StartsOnRepeatedTime() const { return m_startsRepeated; }

private:
    bool FastRow(const char* p, const char* end, bool final, long line, const char*& next);
    bool SlowRow(const KvCsvRows& rows);
    bool ToTime(std::string_view text, LONGLONG& time, bool& repeated);
    bool Accept(LONGLONG time, std::string_view text, long line, bool repeated);
    void Commit();

    const KvCsvLayout& m_layout;
    KvCsvTimeParser m_times;
    KvLocalZone m_zone;
    bool m_localTime;
    char m_delimiter;
    char m_decimal;
    std::vector<tagSampleStruct*> m_out;
    std::size_t m_capacity;
    std::size_t m_count = 0;
    std::vector<LONG> m_quality;    // quality cells of the row, per tag
    std::vector<char> m_hasQuality; // per tag: the row's cell kind (KvCsvQualities::Kind)
    std::vector<double> m_min, m_max;
    std::vector<char> m_withQuality; // per tag: it has a quality column
    KvQuality::Detector m_detector;
    std::vector<KvCsvCellReport> m_reports;
    bool m_strict;
    long m_earlyLine = 0;
    LONGLONG m_lastTime;
    long m_lastLine;
    bool m_unknownStart; // the time before the first row is not known
    bool m_seenRow = false;
    bool m_hasFirstTime = false;
    bool m_startsRepeated = false;
    LONGLONG m_firstTime = 0;
    std::string m_firstTimeText;
    long m_firstLine = 0;
    KvCsvReader::Error m_error;
};
