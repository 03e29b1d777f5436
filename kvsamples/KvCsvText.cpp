#include "kvsamples/KvCsvText.h"

std::string_view KvCsvText::Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string KvCsvText::Quote(std::string_view s) {
    if (s.size() > 40)
        return "\"" + std::string(s.substr(0, 40)) + "...\"";
    return "\"" + std::string(s) + "\"";
}

std::string KvCsvText::Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string KvCsvText::NotATime(std::string_view text, const std::string& format) {
    if (format.empty())
        return Quote(text) + " is not a time";
    return Quote(text) + " does not match the time format " + Quote(format);
}

std::string KvCsvText::NotANumber(std::string_view text, char decimal) {
    return Quote(text) + " is not a number with a decimal " + (decimal == ',' ? "comma" : "point") +
           " (\"" + (decimal == ',' ? "." : ",") + "\" only groups thousands)";
}

std::string KvCsvText::NotAQuality(std::string_view text) {
    return Quote(text) + " is not a quality (a 32-bit integer, or Good, Uncertain or Bad)";
}
