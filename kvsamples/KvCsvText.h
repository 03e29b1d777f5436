// Small text helpers the CSV reader's classes share: trimming cells and wording errors.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class KvCsvText {
public:
    // Without blanks (spaces, tabs) at either end.
    static std::string_view Trim(std::string_view s);
    // In double quotes, cut after 40 bytes, as UTF-8 (bytes that are not are read as
    // Windows-1252).
    static std::string Quote(std::string_view s);
    static std::string Lower(std::string_view s);

    static std::string NotATime(std::string_view text, const std::string& format);
    static std::string NotANumber(std::string_view text, char decimal);
    static std::string NotANumber(std::string_view text);
    static std::string NotAQuality(std::string_view text);

    // The candidate nearest to name by edits (one letter added, dropped or changed counts one;
    // letter case does not count), when it is near enough to be a slip: at most a third of the
    // name's letters. Empty when none is.
    static std::string Nearest(std::string_view name, const std::vector<std::string>& candidates);
    // "; did you mean "X"? the columns are A, B, C" for an unknown name (what: "columns"),
    // naming at most 12.
    static std::string Unknown(std::string_view name, const std::vector<std::string>& known,
                               const char* what);
};
