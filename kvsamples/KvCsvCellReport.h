// The cells of one tag that held no number the reader could be sure of: how many, and the first
// of them (its line, column and text), so that one note can tell of them all.
#pragma once

#include <string>
#include <string_view>

struct KvCsvCellReport {
    long count = 0;
    long line = 0;
    long column = 0;
    std::string text;

    void Add(long atLine, long atColumn, std::string_view cell) {
        if (count++ == 0) {
            line = atLine;
            column = atColumn;
            text = std::string(cell.substr(0, 64));
        }
    }
    // Adds the cells of a report on a later part of the file.
    void Append(const KvCsvCellReport& later) {
        if (count == 0) {
            line = later.line;
            column = later.column;
            text = later.text;
        }
        count += later.count;
    }
};
