// The example's process data: a CSV file with a "time" column of ISO instants (UTC) and one
// column per tag; a column "<tag>.quality" beside a tag holds its samples' qualities (empty: good).
// A line "unit,..." under the header names the tags' units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProcessTag {
    std::string name;
    std::string unit;
    std::vector<double> values;        // NaN where a row has no value
    std::vector<std::int32_t> quality; // -1 good; empty when the file has no quality column
};

struct ProcessFile {
    std::vector<double> times; // Unix seconds
    std::vector<ProcessTag> tags;

    // Reads the file; false with "path: line N: ..." in *error for a file it cannot read.
    bool Load(const std::string& path, std::string* error);
    // The value of tag at the time: its last sample at or before it (NaN before the first).
    double ValueAt(const ProcessTag& tag, double unixSeconds) const;
};
