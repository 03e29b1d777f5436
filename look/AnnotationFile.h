// The annotation file of `plotvia render --annotate FILE`: one text per line as
//
//     area,x,y,text
//
// area is a chart area by name (top-left, top, top-right, left, plot, right, bottom-left, bottom,
// bottom-right; "center" and "centre" name the plot too) or number 1..9; x and y are percent of
// the area (0..100, x from the left, y from the bottom); the text is the rest of the line, or a
// quoted field ("..." with "" for a quote) when it must keep its spaces. Blank lines, lines
// starting with '#' and a first line "area,x,y,text" are skipped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class AnnotationFile {
public:
    struct Row {
        int area = 0; // 1..9, the automation interface's kvcChartAreaEnum
        double x = 0;
        double y = 0;
        std::string text; // UTF-8
    };

    // The largest file read: an annotation file is small.
    static constexpr std::size_t kMaxFileSize = 16u << 20;
    // Reads path into rows. False with "FILE:LINE:COLUMN: what is wrong" in error, or "FILE: is a
    // directory" (not a regular file, larger than kMaxFileSize, cannot open ...).
    static bool Read(const std::string& path, std::vector<Row>& rows, std::string& error);
    // The same for text already read; name stands for the file in errors.
    static bool Parse(std::string_view text, const std::string& name, std::vector<Row>& rows,
                      std::string& error);
    // 1..9 for an area's name or number, 0 for anything else.
    static int AreaFromName(std::string_view name);
};
