/*
 * Answers Win32 locale queries from a built-in table, choosing the row by LCID or by POSIX
 * environment variables. GetLocaleInfoW strips the flag bits, lets EntryFor pick a row and
 * ItemText turn it into text or a number, then copies the result out. The default-language calls
 * and GetThreadLocale share one path through the LC_MESSAGES setting. Nothing is cached, so a
 * change to the environment or to the shared g_override shows in the next query.
 */
#include "platform/sys/Locale.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// One table row. The language and country are narrow strings because they are compared with
// environment values, while the other texts are UTF-16, ready to be handed to callers.
struct LocaleEntry {
    const char* language; // ISO 639 code as POSIX names use it
    const char* country;  // ISO 3166 code
    // The low ten bits name the primary language and the six above them the sub-language: 0x0809
    // is language 9, sub-language 2. FindByLcid relies on this split for its fallback.
    LCID lcid;
    const char16_t* abbreviation;
    const char16_t* englishName;
    const char16_t* decimal;
    const char16_t* thousand;
    const char16_t* list;
    const char16_t* dateSeparator;
    const char16_t* timeSeparator;
    const char16_t* shortDate;
    // Also decides the clock: ItemText takes a lower-case h as twelve-hour, which sets the
    // LOCALE_ITIME value and the AM and PM texts.
    const char16_t* timeFormat;
};

// Thousand separator of several rows; a no-break space keeps a grouped number from being split at
// a line end.
constexpr const char16_t* kNbsp = u"\u00A0";

// The first entry of each language is the one used when only the language is known.
const LocaleEntry kLocales[] = {
    {"en", "US", 0x0409, u"ENU", u"English", u".", u",", u",", u"/", u":", u"M/d/yyyy",
     u"h:mm:ss tt"},
    {"en", "GB", 0x0809, u"ENG", u"English", u".", u",", u",", u"/", u":", u"dd/MM/yyyy",
     u"HH:mm:ss"},
    {"en", "AU", 0x0C09, u"ENA", u"English", u".", u",", u",", u"/", u":", u"d/MM/yyyy",
     u"h:mm:ss tt"},
    {"en", "CA", 0x1009, u"ENC", u"English", u".", u",", u",", u"-", u":", u"yyyy-MM-dd",
     u"h:mm:ss tt"},
    {"en", "NZ", 0x1409, u"ENZ", u"English", u".", u",", u",", u"/", u":", u"d/MM/yyyy",
     u"h:mm:ss tt"},
    {"en", "IE", 0x1809, u"ENI", u"English", u".", u",", u",", u"/", u":", u"dd/MM/yyyy",
     u"HH:mm:ss"},
    {"en", "ZA", 0x1C09, u"ENS", u"English", u".", u",", u",", u"/", u":", u"yyyy/MM/dd",
     u"HH:mm:ss"},
    {"en", "IN", 0x4009, u"ENN", u"English", u".", u",", u",", u"-", u":", u"dd-MM-yyyy",
     u"HH:mm:ss"},
    {"de", "DE", 0x0407, u"DEU", u"German", u",", u".", u";", u".", u":", u"dd.MM.yyyy",
     u"HH:mm:ss"},
    {"de", "CH", 0x0807, u"DES", u"German", u".", u"'", u";", u".", u":", u"dd.MM.yyyy",
     u"HH:mm:ss"},
    {"de", "AT", 0x0C07, u"DEA", u"German", u",", u".", u";", u".", u":", u"dd.MM.yyyy",
     u"HH:mm:ss"},
    {"de", "LU", 0x1007, u"DEL", u"German", u",", u".", u";", u".", u":", u"dd.MM.yyyy",
     u"HH:mm:ss"},
    {"fr", "FR", 0x040C, u"FRA", u"French", u",", kNbsp, u";", u"/", u":", u"dd/MM/yyyy",
     u"HH:mm:ss"},
    {"fr", "BE", 0x080C, u"FRB", u"French", u",", kNbsp, u";", u"/", u":", u"dd-MM-yy",
     u"HH:mm:ss"},
    {"fr", "CA", 0x0C0C, u"FRC", u"French", u",", kNbsp, u";", u"-", u":", u"yyyy-MM-dd",
     u"HH:mm:ss"},
    {"fr", "CH", 0x100C, u"FRS", u"French", u".", u"'", u";", u".", u":", u"dd.MM.yyyy",
     u"HH:mm:ss"},
    {"it", "IT", 0x0410, u"ITA", u"Italian", u",", u".", u";", u"/", u":", u"dd/MM/yyyy",
     u"HH:mm:ss"},
    {"it", "CH", 0x0810, u"ITS", u"Italian", u".", u"'", u";", u".", u":", u"dd.MM.yyyy",
     u"HH:mm:ss"},
    {"ja", "JP", 0x0411, u"JPN", u"Japanese", u".", u",", u",", u"/", u":", u"yyyy/MM/dd",
     u"H:mm:ss"},
    {"ko", "KR", 0x0412, u"KOR", u"Korean", u".", u",", u",", u"-", u":", u"yyyy-MM-dd",
     u"H:mm:ss"},
    {"pt", "BR", 0x0416, u"PTB", u"Portuguese", u",", u".", u";", u"/", u":", u"dd/MM/yyyy",
     u"HH:mm:ss"},
    {"pt", "PT", 0x0816, u"PTG", u"Portuguese", u",", kNbsp, u";", u"/", u":", u"dd/MM/yyyy",
     u"HH:mm:ss"},
    {"ru", "RU", 0x0419, u"RUS", u"Russian", u",", kNbsp, u";", u".", u":", u"dd.MM.yyyy",
     u"H:mm:ss"},
    {"zh", "CN", 0x0804, u"CHS", u"Chinese", u".", u",", u",", u"/", u":", u"yyyy/M/d", u"H:mm:ss"},
    {"zh", "TW", 0x0404, u"CHT", u"Chinese", u".", u",", u",", u"/", u":", u"yyyy/M/d", u"H:mm:ss"},
    {"zh", "HK", 0x0C04, u"ZHH", u"Chinese", u".", u",", u",", u"/", u":", u"d/M/yyyy", u"H:mm:ss"},
    {"zh", "SG", 0x1004, u"ZHI", u"Chinese", u".", u",", u",", u"/", u":", u"d/M/yyyy", u"H:mm:ss"},
    {"es", "ES", 0x0C0A, u"ESN", u"Spanish", u",", u".", u";", u"/", u":", u"dd/MM/yyyy",
     u"H:mm:ss"},
    {"es", "MX", 0x080A, u"ESM", u"Spanish", u".", u",", u",", u"/", u":", u"dd/MM/yyyy",
     u"H:mm:ss"},
    {"es", "AR", 0x2C0A, u"ESS", u"Spanish", u",", u".", u";", u"/", u":", u"dd/MM/yyyy",
     u"H:mm:ss"},
    {"nl", "NL", 0x0413, u"NLD", u"Dutch", u",", u".", u";", u"-", u":", u"d-M-yyyy", u"HH:mm:ss"},
    {"nl", "BE", 0x0813, u"NLB", u"Dutch", u",", u".", u";", u"/", u":", u"d/MM/yyyy", u"H:mm:ss"},
    {"sv", "SE", 0x041D, u"SVE", u"Swedish", u",", kNbsp, u";", u"-", u":", u"yyyy-MM-dd",
     u"HH:mm:ss"},
    {"da", "DK", 0x0406, u"DAN", u"Danish", u",", u".", u";", u"-", u":", u"dd-MM-yyyy",
     u"HH:mm:ss"},
    {"nb", "NO", 0x0414, u"NOR", u"Norwegian", u",", kNbsp, u";", u".", u":", u"dd.MM.yyyy",
     u"HH:mm:ss"},
    {"no", "NO", 0x0414, u"NOR", u"Norwegian", u",", kNbsp, u";", u".", u":", u"dd.MM.yyyy",
     u"HH:mm:ss"},
    {"fi", "FI", 0x040B, u"FIN", u"Finnish", u",", kNbsp, u";", u".", u".", u"d.M.yyyy",
     u"H.mm.ss"},
    {"is", "IS", 0x040F, u"ISL", u"Icelandic", u",", u".", u";", u".", u":", u"d.M.yyyy",
     u"HH:mm:ss"},
    {"pl", "PL", 0x0415, u"PLK", u"Polish", u",", kNbsp, u";", u".", u":", u"dd.MM.yyyy",
     u"HH:mm:ss"},
    {"cs", "CZ", 0x0405, u"CSY", u"Czech", u",", kNbsp, u";", u".", u":", u"dd.MM.yyyy",
     u"H:mm:ss"},
    {"sk", "SK", 0x041B, u"SKY", u"Slovak", u",", kNbsp, u";", u".", u":", u"d.M.yyyy", u"H:mm:ss"},
    {"sl", "SI", 0x0424, u"SLV", u"Slovenian", u",", u".", u";", u".", u":", u"d.M.yyyy",
     u"H:mm:ss"},
    {"hr", "HR", 0x041A, u"HRV", u"Croatian", u",", u".", u";", u".", u":", u"d.M.yyyy",
     u"H:mm:ss"},
    {"hu", "HU", 0x040E, u"HUN", u"Hungarian", u",", kNbsp, u";", u".", u":", u"yyyy.MM.dd",
     u"H:mm:ss"},
    {"ro", "RO", 0x0418, u"ROM", u"Romanian", u",", u".", u";", u".", u":", u"dd.MM.yyyy",
     u"HH:mm:ss"},
    {"bg", "BG", 0x0402, u"BGR", u"Bulgarian", u",", kNbsp, u";", u".", u":", u"d.M.yyyy",
     u"H:mm:ss"},
    {"el", "GR", 0x0408, u"ELL", u"Greek", u",", u".", u";", u"/", u":", u"d/M/yyyy", u"H:mm:ss"},
    {"tr", "TR", 0x041F, u"TRK", u"Turkish", u",", u".", u";", u".", u":", u"dd.MM.yyyy",
     u"HH:mm:ss"},
    {"uk", "UA", 0x0422, u"UKR", u"Ukrainian", u",", kNbsp, u";", u".", u":", u"dd.MM.yyyy",
     u"H:mm:ss"},
    {"et", "EE", 0x0425, u"ETI", u"Estonian", u",", kNbsp, u";", u".", u":", u"d.MM.yyyy",
     u"H:mm:ss"},
    {"lv", "LV", 0x0426, u"LVI", u"Latvian", u",", kNbsp, u";", u".", u":", u"dd.MM.yyyy",
     u"H:mm:ss"},
    {"lt", "LT", 0x0427, u"LTH", u"Lithuanian", u",", kNbsp, u";", u"-", u":", u"yyyy-MM-dd",
     u"HH:mm:ss"},
    {"ca", "ES", 0x0403, u"CAT", u"Catalan", u",", u".", u";", u"/", u":", u"dd/MM/yyyy",
     u"H:mm:ss"},
    {"he", "IL", 0x040D, u"HEB", u"Hebrew", u".", u",", u",", u"/", u":", u"dd/MM/yyyy",
     u"HH:mm:ss"},
    {"ar", "SA", 0x0401, u"ARA", u"Arabic", u".", u",", u";", u"/", u":", u"dd/MM/yy",
     u"hh:mm:ss tt"},
    {"th", "TH", 0x041E, u"THA", u"Thai", u".", u",", u",", u"/", u":", u"d/M/yyyy", u"H:mm:ss"},
    {"vi", "VN", 0x042A, u"VIT", u"Vietnamese", u",", u".", u";", u"/", u":", u"dd/MM/yyyy",
     u"h:mm:ss tt"},
    {"id", "ID", 0x0421, u"IND", u"Indonesian", u",", u".", u";", u"/", u":", u"dd/MM/yyyy",
     u"H:mm:ss"},
    {"hi", "IN", 0x0439, u"HIN", u"Hindi", u".", u",", u",", u"-", u":", u"dd-MM-yyyy",
     u"HH:mm:ss"},
};

// The invariant locale: English language, culture-neutral formats.
const LocaleEntry kInvariant = {"iv", "",   0x007F, u"IVL", u"Invariant Language", u".",
                                u",", u",", u"/",   u":",   u"MM/dd/yyyy",         u"HH:mm:ss"};

// Used when a name's language has no row. It is bound to the first row, so putting another row at
// the top changes the fallback as well as the first English entry.
const LocaleEntry& kDefault = kLocales[0];

// Empty means that no override is set. SettingFor hands out a pointer into this string, so that
// pointer must not be kept across SetLocaleOverride.
std::string g_override;

// Tries an exact match before falling back to the language. 0x040A has no row, but its
// sub-language is the default one, so the first Spanish row, 0x0C0A, is returned.
const LocaleEntry* FindByLcid(LCID lcid) {
    if (lcid == LOCALE_INVARIANT)
        return &kInvariant;
    // Drops the sort order held above the low 16 bits, as the table's values carry none.
    const LANGID lang = LANGIDFROMLCID(lcid);
    for (const auto& e : kLocales)
        if (e.lcid == lang)
            return &e;
    // A neutral or default sub-language names the language's first entry.
    if (SUBLANGID(lang) == SUBLANG_NEUTRAL || SUBLANGID(lang) == SUBLANG_DEFAULT)
        for (const auto& e : kLocales)
            if (PRIMARYLANGID(static_cast<LANGID>(e.lcid)) == PRIMARYLANGID(lang))
                return &e;
    // A specific sub-language without a row is not replaced by a relative: 0x140A, sub-language 5
    // of Spanish, ends here, and GetLocaleInfoW then returns 0.
    return nullptr;
}

// "de_DE.UTF-8@euro" → the German (Germany) entry; an unknown country falls back to the language.
const LocaleEntry& FindByPosixName(std::string_view name) {
    // Without a codeset or modifier the search gives npos, and substr then keeps the whole name.
    const auto cut = name.find_first_of(".@");
    name = name.substr(0, cut);
    // Both separators are accepted, so pt-BR finds the same row as pt_BR.
    const auto sep = name.find_first_of("_-");
    const std::string_view language = name.substr(0, sep);
    const std::string_view country =
        sep == std::string_view::npos ? std::string_view() : name.substr(sep + 1);
    // Remembers the first row of the language while the search goes on for the country. For fr_LU
    // no country matches, so the France row is used.
    const LocaleEntry* languageOnly = nullptr;
    for (const auto& e : kLocales) {
        if (language != e.language)
            continue;
        // The comparison is case-sensitive: de_at misses the Austrian row and ends at the first
        // German one.
        if (country == e.country)
            return e;
        if (!languageOnly)
            languageOnly = &e;
    }
    // A name such as C or POSIX matches no language and gets the default row.
    return languageOnly ? *languageOnly : kDefault;
}

// Follows the POSIX precedence: LC_ALL beats the category's own variable, which beats LANG. The
// override comes before all three. The result points into g_override or the environment, so use it
// before either changes.
const char* SettingFor(const char* category) {
    if (!g_override.empty())
        return g_override.c_str();
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable that is set but empty counts as unset, so the next one is tried.
        if (value && *value)
            return value;
    }
    return "C";
}

// The returned row is static data and stays valid after the setting it was chosen by has changed.
const LocaleEntry& UserEntry(const char* category) {
    return FindByPosixName(SettingFor(category));
}

// Groups items by the environment variable that governs them. With LC_NUMERIC=de_DE, LANG=en_US
// and neither LC_ALL nor an override set, the decimal separator is a comma while the short date
// stays M/d/yyyy.
enum class Category { Time, Numeric, Language };

// Expects a type already stripped of its flag bits, since the cases compare whole values.
Category CategoryOf(LCTYPE type) {
    switch (type) {
    case LOCALE_SDECIMAL:
    case LOCALE_STHOUSAND:
    case LOCALE_SLIST:
        return Category::Numeric;
    case LOCALE_SDATE:
    case LOCALE_STIME:
    case LOCALE_SSHORTDATE:
    case LOCALE_ITIME:
    case LOCALE_S1159:
    case LOCALE_S2359:
    case LOCALE_STIMEFORMAT:
        return Category::Time;
    // Takes language and country items, but also unknown types, which ItemText rejects later.
    default:
        return Category::Language;
    }
}

// An explicit LCID bypasses both the environment and the override, and may yield null. The default
// and neutral LCIDs always yield a row, because UserEntry has a fallback.
const LocaleEntry* EntryFor(LCID locale, LCTYPE type) {
    if (locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT &&
        locale != LOCALE_NEUTRAL)
        return FindByLcid(locale);
    switch (CategoryOf(type)) {
    case Category::Time:
        return &UserEntry("LC_TIME");
    case Category::Numeric:
        return &UserEntry("LC_NUMERIC");
    default:
        return &UserEntry("LC_MESSAGES");
    }
}

// Widens each char to one UTF-16 unit, which is right only for ASCII such as the table's language
// and country codes.
std::u16string Ascii(const char* text) {
    return std::u16string(text, text + std::strlen(text));
}

// Writes the low 16 bits from the last digit backwards. The string starts as four zeros and keeps
// its full width: 0x0409 becomes 0409.
std::u16string Hex4(DWORD v) {
    static const char16_t digits[] = u"0123456789abcdef";
    std::u16string out(4, u'0');
    for (int i = 3; i >= 0; --i, v >>= 4)
        out[static_cast<std::size_t>(i)] = digits[v & 15];
    return out;
}

// Gives the item as text in out. The number is meaningful only for LOCALE_ILANGUAGE and
// LOCALE_ITIME and is 0 for other types; false means the type is not supported.
bool ItemText(const LocaleEntry& e, LCTYPE type, std::u16string& out, DWORD& number) {
    // The search is case-sensitive: h:mm:ss tt is twelve-hour, HH:mm:ss is not.
    const bool twelveHour =
        std::u16string_view(e.timeFormat).find(u'h') != std::u16string_view::npos;
    number = 0;
    switch (type) {
    case LOCALE_ILANGUAGE:
        number = LANGIDFROMLCID(e.lcid);
        out = Hex4(number);
        return true;
    case LOCALE_ITIME:
        number = twelveHour ? 0 : 1;
        out = twelveHour ? u"0" : u"1";
        return true;
    case LOCALE_SABBREVLANGNAME:
        out = e.abbreviation;
        return true;
    case LOCALE_SENGLANGUAGE:
        out = e.englishName;
        return true;
    case LOCALE_SLIST:
        out = e.list;
        return true;
    case LOCALE_SDECIMAL:
        out = e.decimal;
        return true;
    case LOCALE_STHOUSAND:
        out = e.thousand;
        return true;
    case LOCALE_SDATE:
        out = e.dateSeparator;
        return true;
    case LOCALE_STIME:
        out = e.timeSeparator;
        return true;
    case LOCALE_SSHORTDATE:
        out = e.shortDate;
        return true;
    case LOCALE_STIMEFORMAT:
        out = e.timeFormat;
        return true;
    case LOCALE_S1159:
        // Rows with a 24-hour clock have no day-half marks, so the text is empty but the query
        // still succeeds.
        out = twelveHour ? u"AM" : u"";
        return true;
    case LOCALE_S2359:
        out = twelveHour ? u"PM" : u"";
        return true;
    case LOCALE_SISO639LANGNAME:
        out = Ascii(e.language);
        return true;
    case LOCALE_SISO3166CTRYNAME:
        out = Ascii(e.country);
        return true;
    case LOCALE_SNAME:
        out = Ascii(e.language);
        // The hyphen is added only together with a country, giving names such as de-DE.
        if (*e.country)
            out += u"-" + Ascii(e.country);
        return true;
    default:
        return false;
    }
}

// The language follows the message setting, so LC_TIME or LC_NUMERIC alone does not alter the
// reported LCID.
LCID UserLcid() {
    return UserEntry("LC_MESSAGES").lcid;
}

} // namespace

// Sizes count WCHARs and include the terminator. A cchData of 0 asks for the size needed and
// writes nothing; a buffer that is too small yields 0 rather than cut-off text.
int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
    const bool asNumber = (LCType & LOCALE_RETURN_NUMBER) != 0;
    // The flags must go before the lookup, or no case in CategoryOf and ItemText would match.
    // LOCALE_NOUSEROVERRIDE is accepted but changes nothing here.
    const LCTYPE type = LCType & ~(LOCALE_RETURN_NUMBER | LOCALE_NOUSEROVERRIDE);
    const LocaleEntry* entry = EntryFor(Locale, type);
    std::u16string text;
    DWORD number = 0;
    if (!entry || cchData < 0 || !ItemText(*entry, type, text, number))
        return 0;
    if (asNumber) {
        // Other items have no numeric form; without this check they would be reported as a valid
        // 0.
        if (type != LOCALE_ILANGUAGE && type != LOCALE_ITIME)
            return 0;
        // The buffer is counted in WCHARs, so a four-byte DWORD takes up two of them.
        constexpr int kChars = sizeof(DWORD) / sizeof(WCHAR);
        if (cchData == 0)
            return kChars;
        if (cchData < kChars || !lpLCData)
            return 0;
        // Copies bytes because a WCHAR buffer need not be aligned for a DWORD.
        std::memcpy(lpLCData, &number, sizeof number);
        return kChars;
    }
    // One more for the terminator: yyyy-MM-dd has 10 characters and needs 11.
    const int needed = static_cast<int>(text.size()) + 1;
    if (cchData == 0)
        return needed;
    if (cchData < needed || !lpLCData)
        return 0;
    std::copy(text.begin(), text.end(), lpLCData);
    lpLCData[text.size()] = 0;
    return needed;
}

LCID GetUserDefaultLCID() {
    return UserLcid();
}
LANGID GetUserDefaultLangID() {
    return LANGIDFROMLCID(UserLcid());
}
LANGID GetUserDefaultUILanguage() {
    return LANGIDFROMLCID(UserLcid());
}
// The system and thread locales have no setting of their own here and give the same answer as the
// user's.
LCID GetSystemDefaultLCID() {
    return UserLcid();
}
LANGID GetSystemDefaultLangID() {
    return LANGIDFROMLCID(UserLcid());
}
LCID GetThreadLocale() {
    return UserLcid();
}

// Copies the name, so the caller's string may go away afterwards. Null or an empty string removes
// the override and lets the environment decide again. The name is not checked here; an unknown
// language leads to the default row on lookup.
void SetLocaleOverride(const char* posixName) {
    g_override = posixName ? posixName : "";
}
