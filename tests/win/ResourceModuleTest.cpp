// Resource modules as data files, string tables by language, and where strings are looked up.
#include "platform/sys/Locale.h"
#include "platform/sys/WideText.h"
#include "platform/win/ResourceModuleFile.h"
#include "platform/win/WinModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

constexpr const char* kHeader = "PLOTVIA RESOURCES 1\n";

// The locale override and the resource handle set through this fixture are not members of it and
// outlast the test object, so TearDown has to undo both.
struct ResourceModules : ::testing::Test {
    void SetUp() override {
        // The process id keeps two test programs running at once out of each other's files. Tests
        // in one process share the directory name, which is why TearDown removes the whole
        // directory.
        dir = std::filesystem::temp_directory_path() /
              ("plotvia-resources-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        // Which entry of a string table is chosen depends on the user's language, so it is pinned:
        // en_US makes 0x0409 the matching entry.
        SetLocaleOverride("en_US");
    }
    void TearDown() override {
        AfxSetResourceHandle(nullptr);
        SetLocaleOverride(nullptr);
        std::filesystem::remove_all(dir);
    }
    std::u16string Write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a caller loads it. Binary mode writes the bytes as given.
        std::ofstream(dir / name, std::ios::binary) << text;
        return WideFromUtf8((dir / name).string());
    }
    std::filesystem::path dir;
};

// Leans on LoadStringW answering the number of characters copied, without the terminator. A string
// that isn't found gives 0, so the result is empty and the unset buffer isn't read. Texts here
// must stay under 64 characters.
std::u16string Load(HINSTANCE module, UINT id) {
    WCHAR buffer[64];
    const int n = LoadStringW(module, id, buffer, 64);
    return std::u16string(buffer, static_cast<size_t>(n));
}

} // namespace

TEST(ResourceModuleFile, MalformedTextsAreRefusedWithTheirLine) {
    struct Case {
        std::string text;
        // The expected beginning of the reason; the rest of the wording is free to change.
        const char* why;
    } cases[] = {
        {"", "line 1: empty file"},
        {"PLOTVIA RESOURCES 2\n", "line 1: not a resource module"},
        {std::string(kHeader) + "# only a comment\n", "line 2: no strings"},
        {std::string(kHeader) + "STRING 1 \"x\"\n", "line 2: a STRING before any LANGUAGE"},
        {std::string(kHeader) + "LANGUAGE 12345\n", "line 2: expected a language identifier"},
        {std::string(kHeader) + "LANGUAGE 04g7\n", "line 2: expected a language identifier"},
        {std::string(kHeader) + "LANGUAGE 0407\nSTRING 70000 \"x\"\n",
         "line 3: expected a string number"},
        {std::string(kHeader) + "LANGUAGE 0407\nSTRING -1 \"x\"\n",
         "line 3: expected a string number"},
        {std::string(kHeader) + "LANGUAGE 0407\nSTRING 1 x\n", "line 3: the text must be in"},
        {std::string(kHeader) + "LANGUAGE 0407\nSTRING 1 \"open\n", "line 3: the text has no"},
        {std::string(kHeader) + "LANGUAGE 0407\nSTRING 1 \"a\" b\n", "line 3: unexpected"},
        {std::string(kHeader) + "LANGUAGE 0407\nSTRING 1 \"\\q\"\n", "line 3: unknown escape"},
        {std::string(kHeader) + "LANGUAGE 0407\nSTRING 1 \"\xC3\x28\"\n",
         "line 3: the text is not"},
        {std::string(kHeader) + "LANGUAGE 0407\nSTRING 1 \"a\"\nSTRING 1 \"b\"\n",
         "line 4: string 1 appears twice"},
        {std::string(kHeader) + "LANGUAGE 0407\nBITMAP 1\n", "line 3: expected LANGUAGE or"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ResourceModuleFile file;
        file.AddString(0x0409, 1, u"kept");
        std::string why;
        EXPECT_FALSE(file.Parse(c.text, &why));
        // Searching backwards from position 0 can match only at the front, so this is a "starts
        // with" test.
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
        ASSERT_NE(file.FindString(1, 0x0409), nullptr); // nothing changed
        EXPECT_EQ(*file.FindString(1, 0x0409), u"kept");
    }
}

TEST(ResourceModuleFile, EachStringComesFromTheEntryTheLanguageChooses) {
    ResourceModuleFile file;
    // Parse has to accept a UTF-8 byte order mark, comment and blank lines, indented strings and
    // an identifier without its leading zero: LANGUAGE 407 is hexadecimal and means 0x0407.
    ASSERT_TRUE(file.Parse("\xEF\xBB\xBF" + std::string(kHeader) +
                           "# two languages\n\n"
                           "LANGUAGE 0409\n  STRING 1 \"English\"\n"
                           "LANGUAGE 407\nSTRING 1 \"Deutsch\\n\\t\\\"\\\\\"\nSTRING 2 \"nur "
                           "Deutsch\"\n"
                           "LANGUAGE 0C0A\nSTRING 1 \"Español\"\n"));
    // The cases go from an exact match to the weakest fallback. The primary language is the low
    // ten bits of a LANGID: 0x080A and 0x0C0A both give 0x00A, so a request for the first finds
    // the Spanish entry of the second.
    struct Case {
        UINT id;
        LANGID language;
        const char16_t* text; // null: no such string
    } cases[] = {
        {1, 0x0407, u"Deutsch\n\t\"\\"},
        {1, 0x0C07, u"Deutsch\n\t\"\\"}, // German (Austria): the same primary language
        {1, 0x080A, u"Español"},
        {1, 0x0809, u"English"},
        {1, 0x040C, u"English"},     // no French and no neutral entry: English (United States)
        {2, 0x0409, u"nur Deutsch"}, // the only entry
        {3, 0x0409, nullptr},
    };
    for (const Case& c : cases) {
        // A LANGID stays below 100000, so both values can be read from the trace: string 1 in
        // 0x0407 (1031) shows as 101031.
        SCOPED_TRACE(c.id * 100000 + c.language);
        const std::u16string* found = file.FindString(c.id, c.language);
        // A missing string is told by a null pointer, which has to be handled before the
        // comparison below dereferences it.
        if (c.text == nullptr) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found, c.text);
    }
}

TEST_F(ResourceModules, LoadOnlyAsDataAndAnswerTheirStringsAndPath) {
    const std::u16string path =
        Write("Plotvia_DE.dll", std::string(kHeader) + "LANGUAGE 0407\nSTRING 201 \"zu klein\"\n");
    std::string why;
    EXPECT_EQ(LoadLibraryExW(path.c_str(), nullptr, 0, &why), nullptr);
    EXPECT_EQ(why, "modules load only as data: their code is never run");
    // This flag alone doesn't count as loading as data either. The reason argument is optional, as
    // this call shows.
    EXPECT_EQ(LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES), nullptr);
    const std::u16string missing = WideFromUtf8((dir / "Plotvia_FR.dll").string());
    EXPECT_EQ(LoadLibraryExW(missing.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    // The file exists and the flag is right, so the refusal comes from the content: it begins like
    // an executable, not with the header line.
    const std::u16string broken = Write("broken.dll", "MZ\x90\x00\x03");
    EXPECT_EQ(LoadLibraryExW(broken.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE, &why), nullptr);
    EXPECT_NE(why.find("not a resource module"), std::string::npos) << why;

    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetModulePath(module), path);
    WCHAR shortBuffer[4];
    // A path that doesn't fit answers the buffer size, 4, though three characters and a terminator
    // were written.
    EXPECT_EQ(GetModuleFileNameW(module, shortBuffer, 4), 4u); // cut
    EXPECT_EQ(std::u16string(shortBuffer), path.substr(0, 3));
    EXPECT_EQ(Load(module, 201), u"zu klein"); // the only entry, whatever the user's language
    WCHAR tiny[4];
    // LoadStringW counts a cut text differently from GetModuleFileNameW: 3 characters copied, not
    // the buffer size of 4.
    EXPECT_EQ(LoadStringW(module, 201, tiny, 4), 3);
    EXPECT_EQ(std::u16string(tiny), u"zu ");
    EXPECT_EQ(Load(module, 1), u"");
    EXPECT_TRUE(FreeLibrary(module));
    // A freed handle is recognised as stale: freeing it again fails, and lookups through it come
    // back empty.
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(Load(module, 201), u"");
    EXPECT_EQ(GetModulePath(module), u"");

    // The chart's own code lives in this test program.
    EXPECT_EQ(GetModulePath(AfxGetInstanceHandle()), GetModulePath(nullptr));
    // The program's own module didn't come from LoadLibraryExW and can't be freed.
    EXPECT_FALSE(FreeLibrary(AfxGetInstanceHandle()));
}

TEST_F(ResourceModules, TheResourceHandleIsAskedBeforeTheModulesOwnStrings) {
    HINSTANCE self = AfxGetInstanceHandle();
    // 900 exists in two languages and 901 in English alone; 902 is added nowhere, which the
    // lookups below depend on.
    AddModuleString(self, 0x0409, 900, u"built in");
    AddModuleString(self, 0x0407, 900, u"eingebaut");
    AddModuleString(self, 0x0409, 901, u"only built in");
    const std::u16string path =
        Write("Plotvia_lang.dll", std::string(kHeader) + "LANGUAGE 0407\nSTRING 900 \"Modul\"\n");
    std::u16string text;
    ASSERT_TRUE(AfxLoadString(900, text));
    EXPECT_EQ(text, u"built in");
    SetLocaleOverride("de_DE");
    ASSERT_TRUE(AfxLoadString(900, text));
    EXPECT_EQ(text, u"eingebaut"); // the module's own entries follow the user's language
    SetLocaleOverride("en_US");

    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    AfxSetResourceHandle(module);
    EXPECT_EQ(AfxGetResourceHandle(), module);
    // The language is English again and the program has an exact English 900, yet the module's
    // German entry wins. Which module is asked comes before which language fits.
    ASSERT_TRUE(AfxLoadString(900, text));
    EXPECT_EQ(text, u"Modul");
    // 901 isn't in the loaded module, so the lookup goes on to the program's own strings.
    ASSERT_TRUE(AfxLoadString(901, text));
    EXPECT_EQ(text, u"only built in");
    // text still holds the result for 901 here, so the check below shows that a failed lookup
    // empties it.
    EXPECT_FALSE(AfxLoadString(902, text));
    EXPECT_EQ(text, u"");
    FreeLibrary(module); // also stops being the resource handle
    EXPECT_EQ(AfxGetResourceHandle(), self);
    ASSERT_TRUE(AfxLoadString(900, text));
    EXPECT_EQ(text, u"built in");
}
