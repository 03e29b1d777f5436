// Parses the rows of a long CSV file (a tag, a time, a value and maybe a quality per row) into
// one record list per tag. Rows of different tags may come in any order; each tag's times must
// not decrease.
#pragma once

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
    KvCsvLongParser(const KvCsvLayout& layout, const KvCsvTimeParser& times, bool localTime,
                    const std::vector<std::string>& wanted);

    // As KvCsvWideParser::Parse.
    KvCsvRows::Status Parse(std::string_view window, bool final, long firstLine,
                            std::size_t& consumed, long& nextLine);
    // After the last window: hands over the tags. False (see Error()) when a wanted tag has no
    // rows or a tag was asked for twice.
    bool Finish(std::vector<KvTagSamples>& tags);

    const KvCsvReader::Error& Error() const { return m_error; }
    const KvQuality::Detector& Qualities() const { return m_detector; }

private:
    struct State {
        KvTagSamples samples;
        LONGLONG lastTime = LLONG_MIN;
        long lastLine = 0;
        bool seen = false;
    };
    bool Row(const KvCsvRows& rows);
    State* Find(std::string_view cell);

    const KvCsvLayout& m_layout;
    KvCsvTimeParser m_times;
    KvLocalZone m_zone;
    bool m_localTime;
    bool m_selected; // only the wanted tags are kept
    std::vector<State> m_tags;
    std::unordered_map<std::string, std::size_t> m_index;
    std::string m_lastCell; // the tag cell of the row before and its tag (npos: not kept)
    std::size_t m_lastTag = 0;
    bool m_hasLast = false;
    KvQuality::Detector m_detector;
    KvCsvReader::Error m_error;
};
