/*
 * Checks how a POSIX-style locale name, given by override or by environment variables, becomes a
 * Windows locale identifier and the items read through GetLocaleInfoW. The override wins over
 * LC_ALL, which wins over the variable of a single category, with LANG as the fallback. Override
 * and environment are shared by the whole process, so the fixture clears both after each test.
 * Info turns a failed call into a marker text, so failures compare like any other answer.
 */
#include "platform/sys/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::u16string Info(LCID lcid, LCTYPE type) {
    WCHAR buffer[32] = {};
    return GetLocaleInfoW(lcid, type, buffer, 32) ? std::u16string(buffer) : u"<fail>";
}

class LocaleTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetLocaleOverride(nullptr);
        for (const char* v : {"LC_ALL", "LC_TIME", "LC_NUMERIC", "LC_MESSAGES", "LANG"})
            ::unsetenv(v);
    }
};

TEST_F(LocaleTest, OverrideAnswersTheLocalesItems) {
    struct Case {
        const char* name;
        LCID lcid;
        const char16_t* abbreviation;
        const char16_t* decimal;
        const char16_t* time;
    } cases[] = {
        {"C", 0x0409, u"ENU", u".", u":"},
        {"de_DE.UTF-8", 0x0407, u"DEU", u",", u":"},
        {"de_CH", 0x0807, u"DES", u".", u":"},
        {"fr_CA.UTF-8@x", 0x0C0C, u"FRC", u",", u":"},
        {"fi_FI", 0x040B, u"FIN", u",", u"."},
        {"pt_BR", 0x0416, u"PTB", u",", u":"},
        {"zh_CN", 0x0804, u"CHS", u".", u":"},
        {"de_BE", 0x0407, u"DEU", u",", u":"}, // unknown country: the language's first entry
        {"xx_YY", 0x0409, u"ENU", u".", u":"}, // unknown language: English
    };
    for (const Case& c : cases) {
        SetLocaleOverride(c.name);
        EXPECT_EQ(c.lcid, GetUserDefaultLCID()) << c.name;
        EXPECT_EQ(LANGIDFROMLCID(c.lcid), GetUserDefaultLangID()) << c.name;
        EXPECT_EQ(c.abbreviation, Info(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME)) << c.name;
        EXPECT_EQ(c.decimal, Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL)) << c.name;
        EXPECT_EQ(c.time, Info(LOCALE_USER_DEFAULT, LOCALE_STIME)) << c.name;
    }
}

TEST_F(LocaleTest, CategoriesFollowTheirOwnVariables) {
    ::setenv("LANG", "en_US.UTF-8", 1);
    ::setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
    ::setenv("LC_TIME", "fi_FI.UTF-8", 1);
    // LC_NUMERIC supplies the German comma and LC_TIME the Finnish dot, while the language name
    // falls back to LANG.
    EXPECT_EQ(u",", Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL));
    EXPECT_EQ(u".", Info(LOCALE_USER_DEFAULT, LOCALE_STIME));
    EXPECT_EQ(u"ENU", Info(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME));
    ::setenv("LC_ALL", "ja_JP.UTF-8", 1); // overrides every category
    EXPECT_EQ(u".", Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL));
    EXPECT_EQ(0x0411u, GetUserDefaultLCID());
    SetLocaleOverride("it_IT"); // ahead of the environment
    EXPECT_EQ(u"ITA", Info(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME));
}

TEST_F(LocaleTest, ExplicitIdentifiersAndBufferProtocol) {
    EXPECT_EQ(u"DEU", Info(0x0407, LOCALE_SABBREVLANGNAME));
    // A primary language without a sublanguage (0x0007) resolves to the same entry as 0x0407.
    EXPECT_EQ(u"DEU", Info(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_NEUTRAL), SORT_DEFAULT),
                           LOCALE_SABBREVLANGNAME));
    EXPECT_EQ(u"0407", Info(0x0407, LOCALE_ILANGUAGE));
    EXPECT_EQ(u"<fail>", Info(0x7777, LOCALE_SDECIMAL));
    EXPECT_EQ(u"<fail>", Info(0x0407, 0x4242)); // unknown item

    // A zero-length buffer asks for the size needed: three letters plus the terminator. Three
    // characters are therefore too few below.
    EXPECT_EQ(4, GetLocaleInfoW(0x0407, LOCALE_SABBREVLANGNAME, nullptr, 0));
    WCHAR small[3];
    EXPECT_EQ(0, GetLocaleInfoW(0x0407, LOCALE_SABBREVLANGNAME, small, 3));
    DWORD number = 0;
    // The number is written in binary, and the size still counts WCHARs: a 4-byte DWORD is 2 of
    // them.
    EXPECT_EQ(2, GetLocaleInfoW(0x0407, LOCALE_ILANGUAGE | LOCALE_RETURN_NUMBER,
                                reinterpret_cast<LPWSTR>(&number), 2));
    EXPECT_EQ(0x0407u, number);
}

} // namespace
