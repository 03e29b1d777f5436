// Stored properties: exchange with defaults and version, the text file, and malformed files.
#include "platform/ole/CPropertyBag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Sends a small set of properties through property bags, their text form and real files, and
// checks what comes back. Stored uses one Exchange method for both directions: the exchange object
// passed in decides whether fields are filled from the bag or written to it. The remaining tests
// feed the bag broken text, unusable names and unsuitable paths, and expect an error message while
// the earlier content or file stays as it was. The last one lets several threads save to one path
// while another keeps loading it.
struct Stored {
    OLE_COLOR back = 0;
    short border = 0;
    LONG type = 0;
    BOOL scales = FALSE;
    std::u16string caption;
    DWORD version = 0;

    // The last argument of each PX_ call is the default, used on loading when the bag has no
    // usable value. Names and types have to stay the same for both directions, since the same
    // calls save and load.
    void Exchange(CPropExchange* px) {
        // MAKELONG takes the low word first, so this is 1 in the high word and 0 in the low word,
        // 65536.
        px->ExchangeVersion(version, MAKELONG(0, 1), TRUE);
        PX_Color(px, u"BackColor", back, 0x02FFFFFF);
        PX_Short(px, u"BorderStyle", border, 0);
        PX_Long(px, u"PlotOrientation", type, 1);
        PX_Bool(px, u"ShowScales", scales, TRUE);
        PX_String(px, u"Caption", caption, u"none");
    }
};

std::string TempPath(const char* name) {
    // The process id keeps test runs that go on at the same time from sharing a file.
    return std::string(PLOTVIA_BINARY_DIR) + "/ole-" + name + "-" + std::to_string(getpid());
}

TEST(PropertyBagTest, MissingValuesYieldDefaultsAndSavedValuesComeBack) {
    CPropertyBag bag;
    // Apart from border, the fields start with values that differ from the defaults, so the checks
    // below show that Exchange really filled them in from an empty bag.
    Stored loaded;
    CPropBagExchange load(bag, TRUE);
    loaded.Exchange(&load);
    EXPECT_EQ(loaded.back, 0x02FFFFFFu);
    EXPECT_EQ(loaded.type, 1);
    EXPECT_EQ(loaded.scales, TRUE);
    EXPECT_EQ(loaded.caption, u"none");
    EXPECT_EQ(loaded.version, static_cast<DWORD>(MAKELONG(0, 1)));

    // The initialisers follow the field order: back, border, type, scales, caption, version. The
    // caption holds quotes and a line break because the file keeps one property per line in double
    // quotes, so both must be escaped and restored.
    Stored saved{0x80000005, 2, 7, FALSE, u"say \"hi\"\nline two", 0};
    CPropBagExchange save(bag, FALSE);
    saved.Exchange(&save);
    const std::string path = TempPath("bag");
    ASSERT_EQ(bag.SaveToFile(path), S_OK);

    CPropertyBag reread;
    std::string error;
    ASSERT_EQ(reread.LoadFromFile(path, &error), S_OK) << error;
    // The file can go as soon as it is loaded: the values are read from the bag in memory.
    std::remove(path.c_str());
    Stored again;
    CPropBagExchange load2(reread, TRUE);
    again.Exchange(&load2);
    EXPECT_EQ(again.back, 0x80000005u);
    EXPECT_EQ(again.border, 2);
    EXPECT_EQ(again.type, 7);
    EXPECT_EQ(again.scales, FALSE);
    EXPECT_EQ(again.caption, u"say \"hi\"\nline two");
    EXPECT_EQ(reread.GetCount(), 6u); // five properties and the version
}

TEST(PropertyBagTest, ValuesOfAnotherTypeConvertOrFallBack) {
    CPropertyBag bag;
    // Stored types differ from the fields' types on purpose. The zeros for PlotOrientation and
    // ShowScales differ from their defaults, 1 and TRUE, so a zero in the result proves that the
    // stored number was converted and not ignored.
    ASSERT_EQ(bag.LoadFromText("# plotvia properties 1\n"
                               "plotorientation=R8:0\n" // names ignore case
                               "ShowScales=I4:0\n"
                               "BorderStyle=BSTR:\"wide\"\n"),
              S_OK);
    Stored s;
    CPropBagExchange load(bag, TRUE);
    s.Exchange(&load);
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.scales, FALSE);
    EXPECT_EQ(s.border, 0); // not a number: the default
}

TEST(PropertyBagTest, MalformedTextIsAClearErrorAndChangesNothing) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "line 1: empty file"},
        {"BackColor=I4:1\n", "line 1: not a property file"},
        {"# plotvia properties 1\nBackColor\n", "line 2: expected Name=type:value"},
        {"# plotvia properties 1\n=I4:1\n", "line 2: expected Name=type:value"},
        {"# plotvia properties 1\nA=I4\n", "line 2: expected a type"},
        {"# plotvia properties 1\nA=X9:1\n", "line 2: unknown type 'X9'"},
        {"# plotvia properties 1\n\n# note\nA=I2:70000\n",
         "line 4: '70000' is not a valid I2 value"},
        {"# plotvia properties 1\nA=R8:1,5\n", "line 2: '1,5' is not a valid R8 value"},
        {"# plotvia properties 1\nA=BSTR:\"open\n", "line 2: text must be in double quotes"},
        {"# plotvia properties 1\nA=BSTR:\"a\\qb\"\n", "line 2: unknown escape \\q"},
        {"# plotvia properties 1\nA=BSTR:\"a\"b\"\n", "line 2: unescaped quote inside text"},
        {"# plotvia properties 1\nA=UI4:-1\n", "line 2: '-1' is not a valid UI4 value"},
        {"# plotvia properties 1\nA\rB=I4:1\n", "line 2: 'A\rB' cannot be a property name"},
    };
    for (const Case& c : cases) {
        CPropertyBag bag;
        // Written before the load so that the check at the end can tell a refused load from one
        // that had already emptied the bag.
        bag.Write(u"Kept", COleVariant(LONG{5}));
        std::string error;
        EXPECT_EQ(bag.LoadFromText(c.text, &error), E_INVALIDARG) << c.text;
        // rfind with position 0 tests for a prefix, so the message may go on after the listed
        // text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
        ASSERT_NE(bag.Read(u"Kept"), nullptr);
    }
}

TEST(PropertyBagTest, NamesAndValuesTheFileCannotHoldAreRefused) {
    CPropertyBag bag;
    // Each name would break the text form: an empty one leaves nothing before the equals sign, an
    // equals sign ends the name early, a leading # turns the line into a comment, and a line break
    // splits it.
    for (const char16_t* name : {u"", u"a=b", u"#x", u"two\nlines"})
        EXPECT_FALSE(bag.Write(name, COleVariant(LONG{1})));
    // An object has no text form, so the variant is refused for its type even though the pointer
    // is null.
    COleVariant object(static_cast<IDispatch*>(nullptr));
    EXPECT_FALSE(bag.Write(u"Object", object));
    EXPECT_TRUE(bag.Write(u"Small", COleVariant(BYTE{7}))); // kept as a 32-bit number
    CPropertyBag reread;
    ASSERT_EQ(reread.LoadFromText(bag.SaveToText()), S_OK);
    // One entry shows that the refused writes left nothing behind in the bag.
    EXPECT_EQ(reread.GetCount(), 1u);
    // Reading lVal is right only because the byte was widened when stored. The lower-case name
    // finds the entry as lookups ignore case.
    EXPECT_EQ(reread.Read(u"small")->lVal, 7);
}

TEST(PropertyBagTest, FileErrorsNameTheFile) {
    CPropertyBag bag;
    std::string error;
    const std::string missing = TempPath("missing");
    EXPECT_EQ(bag.LoadFromFile(missing, &error), STG_E_FILENOTFOUND);
    EXPECT_EQ(error, missing + ": cannot open: No such file or directory");

    const std::string path = TempPath("bad");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(path) << "# plotvia properties 1\nA=I4:x\n";
    EXPECT_EQ(bag.LoadFromFile(path, &error), E_INVALIDARG);
    EXPECT_EQ(error, path + ": line 2: 'x' is not a valid I4 value");
    std::remove(path.c_str());

    // The system error is the same as for the missing file above, but a failed save reports
    // STG_E_ACCESSDENIED where a failed load reports STG_E_FILENOTFOUND.
    EXPECT_EQ(bag.SaveToFile("/nonexistent-dir/props", &error), STG_E_ACCESSDENIED);
    EXPECT_EQ(error, "/nonexistent-dir/props: cannot write: No such file or directory");
}

// Only regular files are read or replaced: a directory, a pipe (which would block a reader for
// ever) or a device is refused before it is opened and left as it was, also behind a link; a
// link to a regular file replaces the file and stays a link.
TEST(PropertyBagTest, WhatIsNotARegularFileIsRefusedAndLeftAlone) {
    const std::string dir = TempPath("kinds");
    // An aborted run with the same process id may have left the directory, and mkfifo fails if its
    // name is taken.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    const std::string fifo = dir + "/fifo", link = dir + "/link-to-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A relative target is resolved from the link's own directory, so the bare name is enough.
    std::filesystem::create_symlink("fifo", link);
    const struct {
        std::string path;
        const char* why;
    } cases[] = {{dir, "is a directory"},
                 {fifo, "is not a regular file"},
                 {link, "is not a regular file"},
                 {"/dev/null", "is not a regular file"}};
    CPropertyBag bag;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // symlink_status does not follow links. For the link case it therefore shows whether the
        // link itself was replaced, not what it points to.
        const auto before = std::filesystem::symlink_status(c.path).type();
        std::string error;
        EXPECT_EQ(bag.LoadFromFile(c.path, &error), E_INVALIDARG);
        EXPECT_EQ(error, c.path + ": " + c.why);
        EXPECT_EQ(bag.SaveToFile(c.path, &error), STG_E_ACCESSDENIED);
        EXPECT_EQ(error, c.path + ": cannot write: " + c.why);
        EXPECT_EQ(std::filesystem::symlink_status(c.path).type(), before);
    }
    // This content is not a valid property file, so the load further down succeeds only if the
    // save through the link replaced the target.
    std::ofstream(dir + "/props") << "old";
    std::filesystem::create_symlink("props", dir + "/link-to-props");
    ASSERT_EQ(bag.SaveToFile(dir + "/link-to-props"), S_OK);
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link-to-props"));
    // An empty bag still saves the header line, which is why it loads again, whereas a file with
    // no content at all is an error.
    EXPECT_EQ(CPropertyBag().LoadFromFile(dir + "/props"), S_OK);
    std::filesystem::remove_all(dir);
}

TEST(PropertyBagTest, SavesFromSeveralThreadsNeverShowAReaderAnEmptyOrTornFile) {
    const std::string dir = TempPath("threads");
    std::filesystem::create_directory(dir);
    const std::string path = dir + "/props";
    // The file has to exist before the reader starts, or its first load could fail for a harmless
    // reason. This empty bag is also why the reader accepts a count of 0.
    ASSERT_EQ(CPropertyBag().SaveToFile(path), S_OK);
    constexpr int kWriters = 4, kSaves = 150, kValues = 50;
    std::atomic<int> failedSaves{0}, badLoads{0}, writersLeft{kWriters};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        // w is captured by value because the loop changes it while threads run. The other locals
        // can be captured by reference as they outlive the joins below.
        threads.emplace_back([&, w] {
            CPropertyBag bag;
            // The 50 names are distinct: the letter is i % 26 and the digit i / 26, so 0 gives
            // ValueAx0, 26 gives ValueAx1 and 49 gives ValueXx1.
            for (int i = 0; i < kValues; ++i)
                bag.Write(u"Value" + std::u16string(1, u'A' + i % 26) + u"x" +
                              char16_t(u'0' + i / 26),
                          COleVariant(static_cast<LONG>(w)));
            for (int i = 0; i < kSaves; ++i)
                failedSaves += FAILED(bag.SaveToFile(path)) ? 1 : 0;
            // Has to follow the last save: the reader stops once this reaches zero.
            --writersLeft;
        });
    }
    // Every load must see one complete save, so a count other than 0 or 50 means that a partly
    // written file was visible.
    threads.emplace_back([&] {
        while (writersLeft > 0) {
            CPropertyBag read;
            if (FAILED(read.LoadFromFile(path)) ||
                (read.GetCount() != 0 && read.GetCount() != size_t{kValues}))
                ++badLoads;
        }
    });
    // All threads are joined before the counters are checked and the directory is listed, so no
    // save is still under way.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failedSaves, 0);
    EXPECT_EQ(badLoads, 0);
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir),
                               std::filesystem::directory_iterator())); // no temporary left
    std::filesystem::remove_all(dir);
}

} // namespace
