/*
 * Trims cells, folds ASCII letters and words the messages for cells and names that could not be
 * read. The message builders pass the offending text through Quote, so each message shows it short
 * and as UTF-8. Unknown asks Nearest for a likely slip, which in turn scores the candidates with
 * Distance. Nothing here keeps state between calls.
 */
#include "kvsamples/KvCsvText.h"

#include "kvsamples/KvCsvEncoding.h"

#include <algorithm>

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
        // Bytes of the form 10xxxxxx continue a character, so a two-byte character at bytes 39 and
        // 40 moves the cut back to 39 and is dropped whole. Half a character would fail IsUtf8
        // below and turn the whole text into Windows-1252.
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

// Folds A to Z only, which leaves the bytes of longer UTF-8 characters as they are.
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

namespace {

char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Edit distance in one row: before column j is written, row[j] still belongs to the shorter prefix
// of a, row[j - 1] already to the current one, and diagonal keeps the value just overwritten.
// "TI101" and "ti102" are 1 apart.
std::size_t Distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                               diagonal + (Folded(a[i - 1]) == Folded(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

std::string KvCsvText::Nearest(std::string_view name, const std::vector<std::string>& candidates) {
    const std::size_t most = name.size() / 3;
    std::string best;
    // Starting one above the limit lets a single comparison enforce it: five letters allow one
    // edit, two letters allow none but case. Of equally near candidates the first stays.
    std::size_t bestDistance = most + 1;
    for (const std::string& candidate : candidates) {
        const std::size_t d = Distance(name, candidate);
        if (d < bestDistance && candidate != name) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}

std::string KvCsvText::Unknown(std::string_view name, const std::vector<std::string>& known,
                               const char* what) {
    std::string text;
    const std::string nearest = Nearest(name, known);
    if (!nearest.empty())
        text += "; did you mean " + Quote(nearest) + "?";
    text += std::string(nearest.empty() ? "; " : " ") + "the " + what + " are ";
    constexpr std::size_t kNamed = 12;
    for (std::size_t i = 0; i < known.size() && i < kNamed; ++i)
        text += (i > 0 ? ", " : "") + known[i];
    // With 15 known names, 12 are listed and " and 3 more" follows.
    if (known.size() > kNamed)
        text += " and " + std::to_string(known.size() - kNamed) + " more";
    return text;
}
