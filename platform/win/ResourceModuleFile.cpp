// String tables of a module, and the text form of a resource module file.
#include "platform/win/ResourceModuleFile.h"

#include "platform/sys/SmallFile.h"
#include "platform/sys/WideText.h"

#include <charconv>

namespace {

constexpr std::string_view kHeader = "PLOTVIA RESOURCES 1";

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // Removing '\r' at the end lets files with CRLF line ends parse like those with LF.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The first word of s, and s after it.
std::string_view TakeWord(std::string_view& s) {
    s = Trim(s);
    // Without a blank, find_first_of gives npos and min turns it into the full length. From STRING
    // 12 "A" the first call takes STRING and leaves 12 "A"; the second takes 12 and leaves the
    // quoted text.
    const size_t end = std::min(s.find_first_of(" \t"), s.size());
    std::string_view word = s.substr(0, end);
    s = Trim(s.substr(end));
    return word;
}

template <class T> bool ParseNumber(std::string_view s, int base, T& value) {
    if (s.empty())
        return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    // The number must fill the whole text: "12x" stops early and fails, and a value too large for
    // T sets an error code.
    return ec == std::errc() && end == s.data() + s.size();
}

// A text in double quotes with the escapes \n \t \" \\; nothing may follow the closing quote.
bool ParseText(std::string_view s, std::string& out, std::string& why) {
    if (s.empty() || s.front() != '"') {
        why = "the text must be in double quotes";
        return false;
    }
    out.clear();
    for (size_t k = 1; k < s.size(); ++k) {
        const char c = s[k];
        if (c == '"') {
            if (k + 1 != s.size()) {
                why = "unexpected characters after the text";
                return false;
            }
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character has nothing to escape, so it is reported as a missing
        // closing quote.
        if (++k == s.size())
            break;
        switch (s[k]) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '"':
        case '\\':
            out += s[k];
            break;
        default:
            why = std::string("unknown escape \\") + s[k];
            return false;
        }
    }
    why = "the text has no closing quote";
    return false;
}

// Text counts as valid when converting it to wide characters and back yields the same bytes.
bool IsValidUtf8(const std::string& s) {
    return Utf8FromWide(WideFromUtf8(s)) == s;
}

} // namespace

bool ResourceModuleFile::Parse(std::string_view text, std::string* why) {
    // Everything is collected in a temporary object, so a file that fails halfway leaves the
    // current strings untouched.
    ResourceModuleFile parsed;
    int number = 0;
    bool haveLanguage = false;
    LANGID language = 0;
    // Always answers false, so an error path can report and return in one statement. It captures
    // number by reference and therefore names the line being read.
    auto fail = [&](const std::string& what) {
        if (why != nullptr)
            *why = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    if (text.starts_with("\xEF\xBB\xBF")) // a byte-order mark some editors write
        text.remove_prefix(3);
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = Trim(text.substr(0, end));
        // The last line may lack a newline: end is then the full size, and min keeps end + 1 from
        // passing it.
        text.remove_prefix(std::min(end + 1, text.size()));
        // The header must be the very first line; not even a comment or a blank line may precede
        // it.
        if (++number == 1) {
            if (line != kHeader)
                return fail("not a resource module (expected \"" + std::string(kHeader) + "\")");
            continue;
        }
        if (line.empty() || line.front() == '#')
            continue;
        const std::string_view keyword = TakeWord(line);
        if (keyword == "LANGUAGE") {
            // Four hexadecimal digits are just what a 16-bit LANGID can hold. The language applies
            // to all STRING lines up to the next LANGUAGE.
            if (line.size() > 4 || !ParseNumber(line, 16, language))
                return fail("expected a language identifier of 1 to 4 hexadecimal digits");
            haveLanguage = true;
            continue;
        }
        if (keyword != "STRING")
            return fail("expected LANGUAGE or STRING, not '" + std::string(keyword) + "'");
        if (!haveLanguage)
            return fail("a STRING before any LANGUAGE");
        UINT id = 0;
        // TakeWord also cuts the number off line, leaving the quoted text for ParseText.
        if (!ParseNumber(TakeWord(line), 10, id) || id > 0xFFFF)
            return fail("expected a string number from 0 to 65535");
        std::string value;
        std::string whyNot;
        if (!ParseText(line, value, whyNot))
            return fail(whyNot);
        if (!IsValidUtf8(value))
            return fail("the text is not valid UTF-8");
        // AddString would silently replace the earlier text, so duplicates have to be caught
        // before it is called.
        for (const Entry& e : parsed.m_strings)
            if (e.language == language && e.id == id)
                return fail("string " + std::to_string(id) + " appears twice in one language");
        parsed.AddString(language, id, WideFromUtf8(value));
    }
    if (number == 0) {
        number = 1;
        return fail("empty file");
    }
    if (parsed.m_strings.empty())
        return fail("no strings");
    m_strings = std::move(parsed.m_strings);
    return true;
}

bool ResourceModuleFile::LoadFile(const std::string& path, std::string* why) {
    std::string text;
    std::string problem;
    if (ReadSmallFile(path, kMaxFileSize, text, &problem) != SmallFileRead::Ok) {
        if (why != nullptr)
            *why = path + ": " + problem;
        return false;
    }
    std::string whyNot;
    if (!Parse(text, &whyNot)) {
        if (why != nullptr)
            *why = path + ": " + whyNot;
        return false;
    }
    m_path = path;
    return true;
}

void ResourceModuleFile::AddString(LANGID language, UINT id, std::u16string text) {
    for (Entry& e : m_strings) {
        if (e.language == language && e.id == id) {
            // Replacing in place keeps the entry's position, which matters to Find, where the
            // earlier of two equal candidates wins.
            e.text = std::move(text);
            return;
        }
    }
    m_strings.push_back({language, id, std::move(text)});
}

// The pointer leads into m_strings, so adding strings or parsing again can invalidate it.
const std::u16string* ResourceModuleFile::FindString(UINT id, LANGID language) const {
    const Entry* e = Find(id, language);
    return e != nullptr ? &e->text : nullptr;
}

// One pass looks for the exact language and remembers substitutes on the way. Asked for 0x0C07
// with entries in 0x0409 and 0x0407, it gives 0x0407, whose primary language 0x07 is the same.
const ResourceModuleFile::Entry* ResourceModuleFile::Find(UINT id, LANGID language) const {
    const Entry* samePrimary = nullptr;
    const Entry* neutral = nullptr;
    const Entry* english = nullptr;
    const Entry* first = nullptr;
    for (const Entry& e : m_strings) {
        if (e.id != id)
            continue;
        if (e.language == language)
            return &e;
        // Fills a slot only once, so the earliest match in the list stays; one entry may fill
        // several slots.
        auto keep = [&e](const Entry*& slot) {
            if (slot == nullptr)
                slot = &e;
        };
        keep(first);
        if (PRIMARYLANGID(e.language) == PRIMARYLANGID(language))
            keep(samePrimary);
        if (PRIMARYLANGID(e.language) == LANG_NEUTRAL)
            keep(neutral);
        if (e.language == MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT))
            keep(english);
    }
    // The order is the preference: same primary language, neutral, default English, then whatever
    // came first. Null therefore means that no language has this id.
    for (const Entry* e : {samePrimary, neutral, english, first})
        if (e != nullptr)
            return e;
    return nullptr;
}
