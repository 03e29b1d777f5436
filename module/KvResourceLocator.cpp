/*
 * Settles on a locale and a list of directories at construction, then tries file names built from
 * the locale until one loads as a data module. The object owns the module it finds: a new search
 * or the destructor frees it unless Detach has passed it on. A search can also change m_locale,
 * which the file names of the next search are built from.
 */
#include "module/KvResourceLocator.h"

#include "platform/sys/Locale.h"
#include "platform/sys/Registry.h"
#include "platform/sys/WideText.h"
#include "platform/win/WinModule.h"

#include <filesystem>

namespace {

constexpr const char16_t* kLocalizationKey = u"Software\\Brennick\\Tellor Localization";
constexpr size_t kMaxLocaleChars = 10;

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

std::string DirectoryOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

} // namespace

KvResourceLocator::KvResourceLocator() : m_locale(GetUserDefaultLCID()) {
    std::u16string text;
    // A missing, malformed or zero setting leaves the user's default locale in place, since
    // ParseLocaleText answers 0 for every text it refuses.
    if (ReadLocaleSetting(text))
        if (const LCID chosen = ParseLocaleText(text); chosen != 0)
            m_locale = chosen;
    m_directories = DefaultDirectories();
}

KvResourceLocator::~KvResourceLocator() {
    Release();
}

std::vector<std::string> KvResourceLocator::DefaultDirectories() {
    const std::string module = Utf8FromWide(GetModulePath(AfxGetInstanceHandle()));
    std::vector<std::string> directories{DirectoryOf(module)};
#ifdef PLOTVIA_LIBRARY_DIR_FROM_PROGRAM
    // A null module handle means the running program, so equal paths show that the chart is linked
    // into the program itself.
    if (module == Utf8FromWide(GetModulePath(nullptr))) {
        const std::filesystem::path library =
            std::filesystem::path(directories.front()) / PLOTVIA_LIBRARY_DIR_FROM_PROGRAM;
        // Resolves ".." by text alone, as from /app/bin/../lib to /app/lib, so that the comparison
        // below can drop a repeat of the first directory.
        const std::string normal = library.lexically_normal().string();
        if (normal != directories.front())
            directories.push_back(normal);
    }
#endif
    return directories;
}

std::vector<std::u16string>
KvResourceLocator::GetCandidateNames(std::u16string_view baseName) const {
    WCHAR name[16] = {};
    if (GetLocaleInfoW(m_locale, LOCALE_SABBREVLANGNAME, name, 16) == 0)
        return {};
    const std::u16string base(baseName);
    const std::u16string three = name;
    // English (United States) has the short name ENU, so the base name Plotvia gives
    // Plotvia_ENU.dll, Plotvia_EN.dll, Plotvia_lang.dll and Plotvia_en.dll.
    return {base + u"_" + three + u".dll", base + u"_" + three.substr(0, 2) + u".dll",
            base + u"_lang.dll", base + u"_en.dll"};
}

HRESULT KvResourceLocator::LoadResourceModule(std::u16string_view baseName) {
    Release();
    const std::vector<std::u16string> names = GetCandidateNames(baseName);
    for (size_t k = 0; k < names.size(); ++k) {
        // Directories are the inner loop, so a closer language match in a later directory wins
        // over a more general name in the first.
        for (const std::string& directory : m_directories) {
            const std::u16string path = WideFromUtf8(directory) + u"/" + names[k];
            m_resourceModule = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
            if (m_resourceModule == nullptr)
                continue;
            // Only the last name is the English fallback; the other three leave the locale as it
            // was.
            if (k + 1 == names.size())
                m_locale = m_fallbackLocale;
            return S_OK;
        }
    }
    return E_FAIL;
}

HMODULE KvResourceLocator::Detach() {
    HMODULE module = m_resourceModule;
    m_resourceModule = nullptr;
    return module;
}

void KvResourceLocator::Release() {
    if (m_resourceModule != nullptr)
        FreeLibrary(m_resourceModule);
    m_resourceModule = nullptr;
}

LCID KvResourceLocator::ParseLocaleText(std::u16string_view text) {
    unsigned long long value = 0;
    for (char16_t c : text) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return 0;
        // The limit is tested after each digit, so value is below 2^32 before every multiplication
        // and cannot overflow 64 bits. "0409" runs through 0, 4, 64 and 1033.
        value = value * 16 + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    return static_cast<LCID>(value);
}

bool KvResourceLocator::ReadLocaleSetting(std::u16string& text) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kLocalizationKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    WCHAR buffer[kMaxLocaleChars + 1] = {};
    DWORD type = 0;
    // Counted in bytes: 11 characters make 22. A longer setting makes the query fail instead of
    // being cut short.
    DWORD size = sizeof buffer;
    const LSTATUS status =
        RegQueryValueExW(key, u"Locale", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return false;
    // The size now tells the bytes stored, so "0409" with its terminator gives 10 bytes and 5
    // characters. A registry text may come with or without terminators, hence the loop.
    text.assign(buffer, size / sizeof(WCHAR));
    while (!text.empty() && text.back() == 0)
        text.pop_back();
    // Eleven characters without a terminator still fit the buffer and are refused here.
    return text.size() <= kMaxLocaleChars;
}
