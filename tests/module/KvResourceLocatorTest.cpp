// Finding the resource module in the user's language: the "Locale" setting, the candidate names
// and their order, and modules that are missing or malformed.
#include "module/KvResourceLocator.h"

#include "platform/sys/Locale.h"
#include "platform/sys/Registry.h"
#include "platform/sys/RegistryStore.h"
#include "platform/sys/WideText.h"
#include "platform/win/WinModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Checks the search for a resource module in the user's language: a locale comes from the registry
// setting or else from the user's locale, file names are derived from it, and each name is tried
// in the given directories. The fixture supplies a registry in memory, two temporary directories,
// and helpers that write the setting and small text modules. Found runs the whole search and reads
// back string 201, which holds the module's own file name, so a test can tell which file won.
// Tests write the setting first and then make a new locator.
struct Locator : ::testing::Test {
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        SetLocaleOverride("en_US");
        // The process number keeps test programs that run at the same time out of each other's
        // directories, which matters because TearDown removes the whole tree.
        base = std::filesystem::temp_directory_path() /
               ("plotvia-locator-" + std::to_string(getpid()));
        std::filesystem::create_directories(base / "a");
        std::filesystem::create_directories(base / "b");
    }
    void TearDown() override {
        SetLocaleOverride(nullptr);
        std::filesystem::remove_all(base);
    }
    static void SetLocaleValue(const std::u16string& text, DWORD type = REG_SZ) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Brennick\\Tellor Localization", 0,
                                  nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // With REG_DWORD the text argument is ignored and this number is stored instead. It is a
        // usable locale in the wrong type, so the value can only be refused for its type.
        const DWORD number = 0x407;
        const BYTE* data = type == REG_DWORD ? reinterpret_cast<const BYTE*>(&number)
                                             : reinterpret_cast<const BYTE*>(text.c_str());
        const DWORD size =
            type == REG_DWORD ? sizeof number : static_cast<DWORD>((text.size() + 1) * 2);
        ASSERT_EQ(RegSetValueExW(key, u"Locale", 0, type, data, size), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // A resource module whose string 201 names the file.
    void Module(const std::string& dir, const std::string& name, bool valid = true) {
        // The malformed variant keeps a correct header and language line and spoils only the
        // string, so it is refused for its content. The stream is a temporary and closes at the
        // end of the statement, which leaves the file complete before a locator opens it.
        std::ofstream(base / dir / name)
            << (valid ? "PLOTVIA RESOURCES 1\nLANGUAGE 0407\nSTRING 201 \"" + name + "\"\n"
                      : "PLOTVIA RESOURCES 1\nLANGUAGE 0407\nSTRING 201 broken\n");
    }
    // The file the locator found, by its string 201; "" for none.
    std::string Found(KvResourceLocator& locator) {
        if (FAILED(locator.LoadResourceModule(u"Plotvia")))
            return "";
        WCHAR text[64];
        // LoadStringW returns the number of characters without the terminator, which gives the
        // text its exact length.
        const int n = LoadStringW(locator.GetResourceModule(), 201, text, 64);
        return Utf8FromWide(std::u16string(text, static_cast<size_t>(n)));
    }
    std::filesystem::path base;
};

} // namespace

TEST(KvResourceLocator, TheLocaleSettingIsReadAsHexadecimal) {
    struct Case {
        const char16_t* text;
        LCID locale;
    } cases[] = {
        {u"407", 0x407},
        {u"0407", 0x407},
        {u"c0a", 0xC0A},
        {u"C0A", 0xC0A},
        {u"FFFFFFFF", 0xFFFFFFFF},
        {u"", 0},
        {u"4x7", 0},
        {u"0x407", 0},
        {u" 407", 0},
        {u"-407", 0},
        {u"100000000", 0}, // above 32 bits: no locale at all
    };
    // The whole text has to be hexadecimal digits: "4x7" gives 0, not the 4 read before the bad
    // character. "c0a" is 12 * 256 + 10 = 3082, in either case of letters.
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8FromWide(c.text));
        EXPECT_EQ(KvResourceLocator::ParseLocaleText(c.text), c.locale);
    }
}

TEST_F(Locator, TheSettingChoosesTheLanguageUnlessItIsUnusable) {
    struct Case {
        const char16_t* text;
        DWORD type;
        const char* userLocale;
        LCID locale;
        const char16_t* first; // the first candidate name
    } cases[] = {
        {u"407", REG_SZ, "en_US", 0x407, u"Plotvia_DEU.dll"},
        {u"c0a", REG_SZ, "en_US", 0xC0A, u"Plotvia_ESN.dll"},
        {u"4x7", REG_SZ, "fr_FR", 0x40C, u"Plotvia_FRA.dll"},         // unparsable
        {u"0", REG_SZ, "fr_FR", 0x40C, u"Plotvia_FRA.dll"},           // zero
        {u"00000000407", REG_SZ, "fr_FR", 0x40C, u"Plotvia_FRA.dll"}, // over 10 characters
        {u"", REG_DWORD, "fr_FR", 0x40C, u"Plotvia_FRA.dll"},         // not a text
    };
    // The rows with an unusable setting run under fr_FR, so falling back to the user's locale
    // shows as 0x40C and differs from both 0x407 and the fixture's en_US. The eleven-character row
    // would be 0x407 by its digits and is refused for its length alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8FromWide(c.text));
        SetLocaleOverride(c.userLocale);
        SetLocaleValue(c.text, c.type);
        KvResourceLocator locator;
        EXPECT_EQ(locator.GetLocale(), c.locale);
        const std::vector<std::u16string> names = locator.GetCandidateNames(u"Plotvia");
        // The names run from the three-letter language through the two-letter one to the neutral
        // "lang" and last the English module.
        ASSERT_EQ(names.size(), 4u);
        EXPECT_EQ(names[0], c.first);
    }
    SetLocaleValue(u"407");
    KvResourceLocator locator;
    EXPECT_EQ(locator.GetCandidateNames(u"Plotvia"),
              (std::vector<std::u16string>{u"Plotvia_DEU.dll", u"Plotvia_DE.dll",
                                           u"Plotvia_lang.dll", u"Plotvia_en.dll"}));
}

TEST_F(Locator, TheFirstCandidateThatLoadsIsTheResourceModule) {
    SetLocaleValue(u"407");
    KvResourceLocator locator;
    locator.SetDirectories({(base / "a").string(), (base / "b").string()});
    EXPECT_EQ(Found(locator), "");
    EXPECT_EQ(locator.GetResourceModule(), nullptr);

    Module("a", "Plotvia_en.dll");
    EXPECT_EQ(Found(locator), "Plotvia_en.dll");
    // The search started from 0x407, but the locator reports the language of the fallback it ended
    // with, so the German steps below continue with a new locator.
    EXPECT_EQ(locator.GetLocale(), 1033u); // the English fallback

    KvResourceLocator german;
    german.SetDirectories({(base / "a").string(), (base / "b").string()});
    Module("a", "Plotvia_lang.dll");
    EXPECT_EQ(Found(german), "Plotvia_lang.dll");
    // The old handle is kept only to ask about it after the next search; an empty path then shows
    // that the module was unloaded.
    HMODULE previous = german.GetResourceModule();
    Module("b", "Plotvia_DE.dll"); // the language decides before the directory
    EXPECT_EQ(Found(german), "Plotvia_DE.dll");
    EXPECT_EQ(GetModulePath(previous), u""); // released when searching again
    Module("a", "Plotvia_DEU.dll", false);   // malformed: skipped
    EXPECT_EQ(Found(german), "Plotvia_DE.dll");
    // The malformed file of this name in "a" does not end the search for the name: "b" is still
    // tried before the two-letter name gets its turn.
    Module("b", "Plotvia_DEU.dll");
    EXPECT_EQ(Found(german), "Plotvia_DEU.dll");
    EXPECT_EQ(german.GetLocale(), 0x407u);

    // Detaching passes ownership to the caller: the locator forgets the module without unloading
    // it, and the caller must free it.
    HMODULE kept = german.Detach();
    EXPECT_EQ(german.GetResourceModule(), nullptr);
    EXPECT_NE(GetModulePath(kept), u"");
    EXPECT_TRUE(FreeLibrary(kept));

    // A locale without a language name finds nothing, not even the fallbacks.
    SetLocaleValue(u"1234");
    KvResourceLocator unknown;
    unknown.SetDirectories({(base / "a").string()});
    EXPECT_TRUE(unknown.GetCandidateNames(u"Plotvia").empty());
    EXPECT_EQ(Found(unknown), "");
}

TEST(KvResourceLocator, LooksInTheChartModulesOwnDirectory) {
    const std::vector<std::string> directories = KvResourceLocator::DefaultDirectories();
    ASSERT_FALSE(directories.empty());
    // A null handle stands for the running program. The chart module's code is part of it here, so
    // the first default directory is the program's own.
    const std::string program = Utf8FromWide(GetModulePath(nullptr));
    EXPECT_EQ(directories.front(), std::filesystem::path(program).parent_path().string());
}
