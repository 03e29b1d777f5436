// The data file of `plotvia render --chart custom`: XY datasets as pairs of columns,
//
//     x,flow,x,level
//     0,1.5,0,10
//     0.5,2.1,1,12
//     1,2.8,,
//
// The first line (after blank lines and lines starting with '#') names the columns; each pair of
// columns is one dataset, its x values then its y values, named by the header of its y column.
// Every other line holds numbers ('.' as the decimal point); a dataset with fewer points leaves
// both of its cells empty. At most 64 datasets.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class DatasetFile {
public:
    struct Dataset {
        std::string name;  // the y column's header (UTF-8)
        std::string xName; // the x column's header
        std::vector<double> x;
        std::vector<double> y;
    };

    // The largest file read: a dataset file is small.
    static constexpr std::size_t kMaxFileSize = 16u << 20;
    // Reads path into datasets. False with "FILE:LINE:COLUMN: what is wrong" in error, or "FILE:
    // is a directory" (not a regular file, larger than kMaxFileSize, cannot open ...).
    static bool Read(const std::string& path, std::vector<Dataset>& datasets, std::string& error);
    // The same for text already read; name stands for the file in errors.
    static bool Parse(std::string_view text, const std::string& name,
                      std::vector<Dataset>& datasets, std::string& error);
};
