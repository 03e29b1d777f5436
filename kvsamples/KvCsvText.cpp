#include "kvsamples/KvCsvText.h"

#include "kvsamples/KvCsvEncoding.h"

std::string_view KvCsvText::Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string KvCsvText::Quote(std::string_view s) {
    bool cut = false;
    if (s.size() > 40) { // at a character's start
        std::size_t n = 40;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
        s = s.substr(0, n);
        cut = true;
    }
    // Bytes that are not UTF-8 are shown as the Windows-1252 characters they would be.
    const std::string text =
        KvCsvEncoding::IsUtf8(s) ? std::string(s) : KvCsvEncoding::FromWindows1252(s);
    return "\"" + text + (cut ? "...\"" : "\"");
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

std::string KvCsvText::NotANumber(std::string_view text) {
    return Quote(text) + " is not a number";
}

std::string KvCsvText::NotAQuality(std::string_view text) {
    return Quote(text) + " is not a quality (a 32-bit integer, or Good, Uncertain or Bad)";
}
