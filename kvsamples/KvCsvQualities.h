// Quality cells of a CSV file: read while the rows are parsed, settled once the whole file is
// read and the convention of its numbers is known (KvQuality). Until then a record of a tag with
// a quality column holds the cell in its quality and the kind of cell in reserved1 (which the
// record's readers never see set), and its isValid says only whether it has a number.
#pragma once

#include "kvsamples/KvQuality.h"
#include "kvsamples/KvSampleTypes.h"

#include <string_view>
#include <vector>

class KvCsvQualities {
public:
    enum Kind : char {
        kNone = 0,   // an empty cell: good with a number, else bad
        kNumber = 1, // quality holds the cell's number
        kWord = 2,   // quality holds -1, kUncertainWord or kBadWord
    };

    // Reads a cell that is not empty: its raw quality and kind; false when it is no quality.
    static bool ParseCell(std::string_view text, LONG& raw, Kind& kind,
                          KvQuality::Detector& detector);
    // Gives the records of the tags marked in withQuality their quality and validity under
    // convention, and those tags their value range.
    static void Settle(std::vector<KvTagSamples>& tags, const std::vector<char>& withQuality,
                       KvQuality::Convention convention, bool uncertainAsBad);
};
