// Locale information: the user's separators, formats and language, as the desktop API's locale
// functions answer them. The user's locale comes from the process environment, as a POSIX program
// reads it: LC_ALL, else the category's own variable, else LANG ("de_DE.UTF-8" → German,
// Germany). Time items (separator, formats) follow LC_TIME, number items (decimal and thousands
// separators) follow LC_NUMERIC, and the user's default locale identifier (its language) follows
// LC_MESSAGES. "C", "POSIX", unset and unknown names answer as English (United States).
// Tests can fix the locale for the whole process with SetLocaleOverride.
#pragma once

#include "plotvia/WinTypes.h"

using LANGID = WORD;
using LCTYPE = DWORD;

// ---- locale identifiers ---------------------------------------------------------------------
constexpr LCID LOCALE_NEUTRAL = 0x0000;
constexpr LCID LOCALE_INVARIANT = 0x007F;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD LANG_CHINESE = 0x04;
constexpr WORD LANG_GERMAN = 0x07;
constexpr WORD LANG_ENGLISH = 0x09;
constexpr WORD LANG_SPANISH = 0x0A;
constexpr WORD LANG_FRENCH = 0x0C;
constexpr WORD LANG_ITALIAN = 0x10;
constexpr WORD LANG_JAPANESE = 0x11;
constexpr WORD LANG_KOREAN = 0x12;
constexpr WORD LANG_PORTUGUESE = 0x16;
constexpr WORD LANG_RUSSIAN = 0x19;
constexpr WORD SUBLANG_NEUTRAL = 0x00;
constexpr WORD SUBLANG_DEFAULT = 0x01;
constexpr WORD SUBLANG_SYS_DEFAULT = 0x02;
constexpr WORD SORT_DEFAULT = 0x0;

constexpr LANGID MAKELANGID(WORD primary, WORD sub) {
    return static_cast<LANGID>((sub << 10) | primary);
}
constexpr WORD PRIMARYLANGID(LANGID lang) {
    return lang & 0x3FF;
}
constexpr WORD SUBLANGID(LANGID lang) {
    return lang >> 10;
}
constexpr LCID MAKELCID(LANGID lang, WORD sort) {
    return (static_cast<DWORD>(sort) << 16) | static_cast<DWORD>(lang);
}
constexpr LANGID LANGIDFROMLCID(LCID lcid) {
    return static_cast<LANGID>(lcid & 0xFFFF);
}

// ---- information types ----------------------------------------------------------------------
constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;        // language identifier, 4 hex digits
constexpr LCTYPE LOCALE_SABBREVLANGNAME = 0x0003;  // three letters, e.g. "DEU"
constexpr LCTYPE LOCALE_SLIST = 0x000C;            // list separator
constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;         // decimal separator
constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;        // thousands separator
constexpr LCTYPE LOCALE_SDATE = 0x001D;            // date separator
constexpr LCTYPE LOCALE_STIME = 0x001E;            // time separator
constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;       // short date pattern, e.g. "dd.MM.yyyy"
constexpr LCTYPE LOCALE_ITIME = 0x0023;            // "0" 12-hour, "1" 24-hour clock
constexpr LCTYPE LOCALE_S1159 = 0x0028;            // morning designator
constexpr LCTYPE LOCALE_S2359 = 0x0029;            // afternoon designator
constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x0059;  // e.g. "de"
constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x005A; // e.g. "DE"
constexpr LCTYPE LOCALE_SNAME = 0x005C;            // e.g. "de-DE"
constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x1001;     // e.g. "German"
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;      // time pattern, e.g. "HH:mm:ss"
constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;
constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000; // numeric items as a DWORD in the buffer

// ---- functions ------------------------------------------------------------------------------
// Writes the item with its terminator into lpLCData and returns the characters written; with
// cchData 0 returns the size needed. Returns 0 for an unknown locale or item, or a buffer too
// small.
int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);
LCID GetUserDefaultLCID();
LANGID GetUserDefaultLangID();
LANGID GetUserDefaultUILanguage();
LCID GetSystemDefaultLCID();
LANGID GetSystemDefaultLangID();
LCID GetThreadLocale();

// Fixes the user's locale for every category to a POSIX locale name ("de_DE", "fr_CA.UTF-8"),
// ahead of the environment; null or "" returns to the environment. For tests and tools.
void SetLocaleOverride(const char* posixName);
