// Parses the rows of a long CSV file (a tag, a time, a value and maybe a quality and a unit per
// row) into one record list per tag. Rows of different tags may come in any order.
#pragma once

#include "kvsamples/KvCsvCellReport.h"
#include "kvsamples/KvCsvEncoding.h"
#include "kvsamples/KvCsvLayout.h"
#include "kvsamples/KvCsvTimeParser.h"
#include "kvsamples/KvLocalZone.h"
#include "kvsamples/KvQuality.h"
#include "kvsamples/KvSampleTypes.h"

#include <climits>
#include <string>
#include <unordered_map>
#include <vector>

class KvCsvLongParser {
public:
    // wanted: the tags to keep, in this order; empty: every tag, in the order they first appear.
    // strict: as for KvCsvWideParser; names and units are read in encoding.
    KvCsvLongParser(const KvCsvLayout& layout, const KvCsvTimeParser& times, bool localTime,
                    bool strict, KvCsvEncoding::Encoding encoding,
                    const std::vector<std::string>& wanted);

    // As KvCsvWideParser::Parse.
    KvCsvRows::Status Parse(std::string_view window, bool final, long firstLine,
                            std::size_t& consumed, long& nextLine);
    // After the last window: hands over the tags. False (see Error()) when a wanted tag has no
    // rows or a tag was asked for twice.
    bool Finish(std::vector<KvTagSamples>& tags);

    const KvCsvReader::Error& Error() const { return m_error; }
    const KvQuality::Detector& Qualities() const { return m_detector; }
    // The first row earlier than the latest of its tag before it (0: none; an error when strict).
    long EarlyLine() const { return m_earlyLine; }
    // True when a name or unit was not UTF-8 and was read as Windows-1252.
    bool FellBack() const { return m_fellBack; }
    // After Finish: per tag, the value cells that were no number.
    const std::vector<KvCsvCellReport>& Reports() const { return m_reports; }

private:
    struct State {
        KvTagSamples samples;
        LONGLONG lastTime = LLONG_MIN;
        long lastLine = 0;
        bool seen = false;
        KvCsvCellReport report;
    };
    bool Row(const KvCsvRows& rows);
    State* Find(std::string_view cell);

    const KvCsvLayout& m_layout;
    KvCsvTimeParser m_times;
    KvLocalZone m_zone;
    bool m_localTime;
    bool m_strict;
    KvCsvEncoding::Encoding m_encoding;
    bool m_fellBack = false;
    long m_earlyLine = 0;
    bool m_selected; // only the wanted tags are kept
    std::vector<State> m_tags;
    std::unordered_map<std::string, std::size_t> m_index;
    std::vector<std::string> m_others; // the tags the file has besides those kept (some)
    std::string m_lastCell; // the tag cell of the row before and its tag (npos: not kept)
    std::size_t m_lastTag = 0;
    bool m_hasLast = false;
    KvQuality::Detector m_detector;
    std::vector<KvCsvCellReport> m_reports;
    KvCsvReader::Error m_error;
};
