// Finds the resource module in the user's language when the module starts. The language is the
// user's default locale, or the per-user setting "Locale" under
// "Software\Brennick\Tellor Localization" (a text holding a hexadecimal locale identifier, at most
// 10 characters) when that is set to a number other than 0. For the base name B and the locale's
// three-letter language name A (its first two letters a) the candidates are, in this order,
// B_A.dll, B_a.dll, B_lang.dll and B_en.dll; each is looked for in the chart module's own
// directory and loaded as data only (none of its code runs). The first that loads is the resource
// module; a missing or malformed one is skipped.
#pragma once

#include "plotvia/OleTypes.h"

#include <string>
#include <string_view>
#include <vector>

class KvResourceLocator {
public:
    // ---- construction: reads the locale -------------------------------------------------------
    KvResourceLocator();
    // Releases a resource module that was not taken with Detach.
    ~KvResourceLocator();
    KvResourceLocator(const KvResourceLocator&) = delete;
    KvResourceLocator& operator=(const KvResourceLocator&) = delete;

    // ---- where to look ----------------------------------------------------------------------
    // The chart module's directory: the shared library's, or, for a chart linked into a program,
    // the program's and then the library directory of an installed program (where the install
    // puts the resource modules next to the library).
    static std::vector<std::string> DefaultDirectories();
    void SetDirectories(std::vector<std::string> directories) {
        m_directories = std::move(directories);
    }

    // ---- the search -------------------------------------------------------------------------
    // The four file names for baseName in the order they are tried; empty when the locale has no
    // language name.
    std::vector<std::u16string> GetCandidateNames(std::u16string_view baseName) const;
    // Releases any module found before, then loads the first candidate that loads. S_OK with
    // the module (and the locale 1033 when it is the English fallback B_en.dll), E_FAIL when none
    // loads or the locale has no language name.
    HRESULT LoadResourceModule(std::u16string_view baseName);
    HMODULE GetResourceModule() const { return m_resourceModule; }
    // Hands the module over: the locator no longer releases it.
    HMODULE Detach();
    LCID GetLocale() const { return m_locale; }

    // ---- the setting --------------------------------------------------------------------------
    // The "Locale" text as a number: its hexadecimal digits (either case); 0 for an empty text, a
    // character that is no hexadecimal digit, or a number above 32 bits.
    static LCID ParseLocaleText(std::u16string_view text);
    // The setting's text; false when it is missing, not a text or longer than 10 characters.
    static bool ReadLocaleSetting(std::u16string& text);

private:
    void Release();

    HMODULE m_resourceModule = nullptr;
    LCID m_locale;
    LCID m_fallbackLocale = 1033;
    std::vector<std::string> m_directories;
};
