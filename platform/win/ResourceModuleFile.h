// The string tables of one module: the language entries of numbered texts, as a resource module
// file carries them or as a module holds them built in. A resource module file is data only, a
// small UTF-8 text:
//
//     PLOTVIA RESOURCES 1
//     # a comment
//     LANGUAGE 0407
//     STRING 1 "Plotvia-Diagramm"
//     STRING 201 "Vergrößern nicht möglich.\nDer Bereich ist zu klein."
//
// The first line is the header. LANGUAGE names the language identifier (hexadecimal, 1 to 4
// digits) of the strings after it; STRING gives a number (0 to 65535) and a text in double quotes
// with the escapes \n \t \" and \\. Blank lines and lines starting with '#' are ignored.
#pragma once

#include "platform/sys/Locale.h"

#include <string>
#include <string_view>
#include <vector>

class ResourceModuleFile {
public:
    static constexpr size_t kMaxFileSize = 1u << 20;

    // ---- reading --------------------------------------------------------------------------------
    // Replaces the strings with those of text. A malformed text (no header, an unknown line, a bad
    // number, an unterminated or invalid text, a string before any language, the same number twice
    // in one language, no string at all) changes nothing and answers false with "line N: what is
    // wrong" in *why.
    bool Parse(std::string_view text, std::string* why = nullptr);
    // The same from a file of at most kMaxFileSize bytes; *why then starts with the path.
    bool LoadFile(const std::string& path, std::string* why = nullptr);
    const std::string& GetPath() const { return m_path; }

    // ---- strings ------------------------------------------------------------------------------
    // Adds (or replaces) the entry of string id in language.
    void AddString(LANGID language, UINT id, std::u16string text);
    // The text of string id in the language entry chosen for language: that language, else the
    // first entry of the same primary language, else a neutral entry, else English (United
    // States), else the first entry of that string. Null when no entry has the string.
    const std::u16string* FindString(UINT id, LANGID language) const;

private:
    struct Entry {
        LANGID language;
        UINT id;
        std::u16string text;
    };
    const Entry* Find(UINT id, LANGID language) const;

    std::vector<Entry> m_strings;
    std::string m_path;
};
