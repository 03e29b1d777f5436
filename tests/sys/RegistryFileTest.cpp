/*
 * Drives the Win32-style registry calls against a store kept in a text file and checks what
 * reaches that file and what comes back. A test points the shared store at a path in its own
 * temporary directory, writes through SetText or places a file by hand, then usually calls Reload
 * so that the following reads reflect the file and not memory. LoadError tells whether the last
 * load succeeded. Child processes made with fork cover several writers on one file. The store is a
 * process-wide singleton, so UseFile has to come before any key is touched, and the fixture
 * switches back to memory afterwards.
 */
#include "platform/sys/Registry.h"
#include "platform/sys/RegistryStore.h"
#include "platform/sys/WideText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class RegistryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/plotvia-registry-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        m_dir = pattern;
        // The "sub" directory is deliberately not created here: the store has to make it on its
        // first write. Tests that place a file by hand create it themselves.
        m_path = m_dir + "/sub/registry";
    }
    void TearDown() override {
        // Detaches the singleton from the file before the directory is removed, so the next test
        // does not start on a stale path.
        RegistryStore::Instance().UseMemory();
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }

    // Opens the key or creates it with its parents, and returns the first error met. The size is
    // in bytes and includes the terminator: u"new" gives (3 + 1) * 2 = 8. A null name addresses
    // the key's default value.
    static LSTATUS SetText(HKEY root, const char16_t* path, const char16_t* name,
                           const std::u16string& text) {
        HKEY key = nullptr;
        LSTATUS status = RegCreateKeyW(root, path, &key);
        if (status != ERROR_SUCCESS)
            return status;
        status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>((text.size() + 1) * 2));
        RegCloseKey(key);
        return status;
    }
    // Tells a missing key from a missing value by its marker text. The buffer holds 64 characters
    // with the terminator; a longer value makes the query fail and reads as "<no value>".
    static std::u16string Text(HKEY root, const char16_t* path, const char16_t* name) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return u"<no key>";
        WCHAR buffer[64] = {};
        DWORD size = sizeof buffer;
        const LSTATUS status =
            RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size);
        RegCloseKey(key);
        return status == ERROR_SUCCESS ? std::u16string(buffer) : u"<no value>";
    }

    static std::vector<std::u16string> SubkeyNames(HKEY root, const char16_t* path) {
        std::vector<std::u16string> names;
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return names;
        WCHAR name[64];
        for (DWORD i = 0;; ++i) {
            // Set afresh on each pass because the call uses it both ways: buffer capacity going
            // in, name length without terminator coming out.
            DWORD chars = 64;
            if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            names.emplace_back(name, chars);
        }
        RegCloseKey(key);
        return names;
    }
    // Runs body in a child process; true when it exited with status 0.
    template <class Body> static pid_t Spawn(Body body) {
        // The child starts with a copy of the parent's store as it is in memory. It leaves through
        // _exit, so it neither runs exit handlers nor goes on with the remaining tests.
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(body() ? 0 : 1);
        return pid;
    }
    // A child ended by a signal counts as failed, as does one whose body returned false.
    static bool Succeeded(pid_t pid) {
        int status = 0;
        return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string m_dir;
    std::string m_path;
};

TEST_F(RegistryFileTest, ValuesSurviveAReopen) {
    RegistryStore& store = RegistryStore::Instance();
    store.UseFile(m_path); // missing file and directory: empty registry, created on first write
    EXPECT_EQ("", store.LoadError());
    // Names and texts with characters the file format must escape.
    const std::u16string awkward = u"a \"quoted\" [x] 100% \u00e9\u4e2d\nline";
    ASSERT_EQ(ERROR_SUCCESS,
              SetText(HKEY_CURRENT_USER, u"Software\\B [1]", u"Name=\"%\"", awkward));
    ASSERT_EQ(ERROR_SUCCESS, SetText(HKEY_LOCAL_MACHINE, u"Software\\M", nullptr, u"default"));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Empty\\Leaf", &key));
    // All 32 bits set, which would expose a number written or parsed as signed.
    const DWORD look = 0xFFFFFFFFu;
    const BYTE blob[] = {0, 1, 0xfe};
    RegSetValueExW(key, u"Look", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&look), 4);
    RegSetValueExW(key, u"Blob", 0, REG_BINARY, blob, 3);
    RegCloseKey(key);

    // Discards what is in memory, so the checks below depend on the file alone.
    store.Reload();
    EXPECT_EQ("", store.LoadError());
    EXPECT_EQ(awkward, Text(HKEY_CURRENT_USER, u"Software\\B [1]", u"Name=\"%\""));
    EXPECT_EQ(u"default", Text(HKEY_LOCAL_MACHINE, u"Software\\M", nullptr));
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Empty\\Leaf", 0, KEY_READ, &key));
    DWORD type = 0, number = 0, size = 4;
    RegQueryValueExW(key, u"Look", nullptr, &type, reinterpret_cast<LPBYTE>(&number), &size);
    EXPECT_EQ(REG_DWORD, type);
    EXPECT_EQ(look, number);
    BYTE read[8] = {};
    size = sizeof read;
    RegQueryValueExW(key, u"Blob", nullptr, &type, read, &size);
    EXPECT_EQ(REG_BINARY, type);
    EXPECT_EQ(3u, size);
    EXPECT_EQ(0xfe, read[2]);
    RegCloseKey(key);
    // No temporary file is left next to the registry.
    EXPECT_EQ(0, std::system(("test $(ls '" + m_dir + "/sub' | wc -l) -eq 1").c_str()));
}

TEST_F(RegistryFileTest, DamagedFileIsReportedAndKeptAside) {
    const std::string damaged = "plotvia-registry 1\n[HKEY_CURRENT_USER\\Software]\n\"V\"=sz:\"x\n";
    std::system(("mkdir -p '" + m_dir + "/sub'").c_str());
    WriteAll(m_path, damaged);
    RegistryStore& store = RegistryStore::Instance();
    store.UseFile(m_path);
    EXPECT_NE(std::string::npos, store.LoadError().find("line 3")) << store.LoadError();
    EXPECT_EQ(u"<no key>", Text(HKEY_CURRENT_USER, u"Software", u"V"));
    EXPECT_EQ(damaged, ReadAll(m_path)); // reading never rewrites it

    ASSERT_EQ(ERROR_SUCCESS, SetText(HKEY_CURRENT_USER, u"Software", u"V", u"new"));
    // The first write after a failed load puts the old content aside and then produces a good file
    // at the original path.
    EXPECT_EQ(damaged, ReadAll(m_path + ".corrupt"));
    store.Reload();
    EXPECT_EQ("", store.LoadError());
    EXPECT_EQ(u"new", Text(HKEY_CURRENT_USER, u"Software", u"V"));
}

TEST_F(RegistryFileTest, AFailedWriteIsReported) {
    // Directories cannot be created under /proc, not even by root, so the write fails whichever
    // user runs the test.
    RegistryStore::Instance().UseFile("/proc/self/no-such-dir/registry");
    EXPECT_EQ(ERROR_CANTWRITE, SetText(HKEY_CURRENT_USER, u"Software", u"V", u"x"));
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_CANTWRITE, RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\New", &key));
    EXPECT_EQ(nullptr, key);
}

TEST_F(RegistryFileTest, RejectsFilesThatAreNotRegistries) {
    std::system(("mkdir -p '" + m_dir + "/sub'").c_str());
    // In order: no header line, a value before any key, an unknown root, a number too large for 32
    // bits, and a byte with a non-hex digit.
    const char* cases[] = {
        "some other file\n",
        "plotvia-registry 1\n\"V\"=sz:\"outside a key\"\n",
        "plotvia-registry 1\n[HKEY_NOWHERE\\X]\n",
        "plotvia-registry 1\n[HKEY_CURRENT_USER\\X]\n\"V\"=dword:99999999999\n",
        "plotvia-registry 1\n[HKEY_CURRENT_USER\\X]\n\"V\"=hex(3):0g\n",
    };
    for (const char* text : cases) {
        WriteAll(m_path, text);
        RegistryStore::Instance().UseFile(m_path);
        EXPECT_NE("", RegistryStore::Instance().LoadError()) << text;
    }
}

TEST_F(RegistryFileTest, KeyNamesWithBackslashesSurviveARewrite) {
    // Key names may hold a backslash (escaped in the file); a rewrite must neither nest them nor
    // produce a file that no longer loads.
    std::system(("mkdir -p '" + m_dir + "/sub'").c_str());
    // A plain backslash separates keys, while %5C is part of a name, so the first entry is one key
    // named a\b and not b inside a. Such keys are placed by hand because SetText would split the
    // path at the backslash.
    WriteAll(m_path, "plotvia-registry 1\n"
                     "[HKEY_CURRENT_USER\\Software\\a%5Cb]\n\"V\"=sz:\"1\"\n"
                     "[HKEY_CURRENT_USER\\Software\\end%5C]\n\"W\"=sz:\"2\"\n");
    RegistryStore& store = RegistryStore::Instance();
    store.UseFile(m_path);
    ASSERT_EQ("", store.LoadError());
    const std::vector<std::u16string> names{u"a\\b", u"end\\"};
    ASSERT_EQ(names, SubkeyNames(HKEY_CURRENT_USER, u"Software"));
    // Adding an unrelated key forces the loaded keys to be written out again, which is where the
    // escaping could get lost.
    ASSERT_EQ(ERROR_SUCCESS, SetText(HKEY_CURRENT_USER, u"Software\\Other", u"X", u"3"));
    store.Reload();
    EXPECT_EQ("", store.LoadError());
    EXPECT_EQ((std::vector<std::u16string>{u"a\\b", u"end\\", u"Other"}),
              SubkeyNames(HKEY_CURRENT_USER, u"Software"));
    EXPECT_EQ(u"3", Text(HKEY_CURRENT_USER, u"Software\\Other", u"X"));
}

TEST_F(RegistryFileTest, DeeplyNestedKeysAreWrittenAndReadBack) {
    // 100 000 nested keys in one line of 200 KB: depth must not decide whether a write succeeds.
    constexpr int kDepth = 100000;
    std::string line = "[HKEY_CURRENT_USER";
    std::u16string path;
    for (int i = 0; i < kDepth; ++i) {
        line += "\\k";
        // A path given to the API has no leading backslash, so the first part is added without
        // one; the line in the file needs it after the root name.
        path += i ? u"\\k" : u"k";
    }
    std::system(("mkdir -p '" + m_dir + "/sub'").c_str());
    WriteAll(m_path, "plotvia-registry 1\n" + line + "]\n");
    RegistryStore& store = RegistryStore::Instance();
    store.UseFile(m_path);
    ASSERT_EQ("", store.LoadError());
    ASSERT_EQ(ERROR_SUCCESS, SetText(HKEY_CURRENT_USER, path.c_str(), u"Deep", u"bottom"));
    // The deep line takes about 200 000 bytes and the limit is 300 000. Writing out even one more
    // ancestor near the bottom would add almost 200 000 and exceed it.
    EXPECT_LT(std::filesystem::file_size(m_path), 3u * kDepth); // one line for the deep key
    store.Reload();
    EXPECT_EQ("", store.LoadError());
    EXPECT_EQ(u"bottom", Text(HKEY_CURRENT_USER, path.c_str(), u"Deep"));
    // Deleting from the top key has to cope with the same 100 000 levels as writing did.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CURRENT_USER, u"k"));
    store.Reload();
    EXPECT_EQ(u"<no key>", Text(HKEY_CURRENT_USER, u"k", nullptr));
}

TEST_F(RegistryFileTest, TwoProcessesWritingKeepEachOthersValues) {
    RegistryStore& store = RegistryStore::Instance();
    store.UseFile(m_path);
    constexpr int kValues = 300;
    // Returns the body for one child. Each child attaches to the file itself and adds V0 to V299
    // under its own key, stopping at the first failed write.
    const auto writer = [this](const char16_t* key) {
        return [this, key] {
            RegistryStore::Instance().UseFile(m_path);
            for (int i = 0; i < kValues; ++i) {
                const std::u16string name = u"V" + WideFromUtf8(std::to_string(i));
                if (SetText(HKEY_CURRENT_USER, key, name.c_str(), u"x") != ERROR_SUCCESS)
                    return false;
            }
            return true;
        };
    };
    // Both children are started before either is waited for, so that their writes can overlap. A
    // write that saved only its own process's view would drop values the other had added.
    const pid_t first = Spawn(writer(u"Software\\First"));
    const pid_t second = Spawn(writer(u"Software\\Second"));
    ASSERT_TRUE(Succeeded(first));
    ASSERT_TRUE(Succeeded(second));
    // The parent loaded the store before the children wrote, so its copy in memory is out of date.
    store.Reload();
    ASSERT_EQ("", store.LoadError());
    for (const char16_t* path : {u"Software\\First", u"Software\\Second"}) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key));
        DWORD values = 0;
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr);
        RegCloseKey(key);
        EXPECT_EQ(DWORD{kValues}, values) << Utf8FromWide(path);
    }
}

TEST_F(RegistryFileTest, EveryDamagedFileIsKeptAside) {
    // Two processes opened the same damaged file; each writes in turn. The damaged original must
    // survive, both writes must land, and a second damage is kept beside the first one.
    const std::string damaged = "plotvia-registry 1\n[HKEY_CURRENT_USER\\Software\n";
    std::system(("mkdir -p '" + m_dir + "/sub'").c_str());
    WriteAll(m_path, damaged);
    RegistryStore& store = RegistryStore::Instance();
    store.UseFile(m_path);
    ASSERT_NE("", store.LoadError());
    // The child is forked after the failed load, so both processes believe the file is damaged.
    // The child's write replaces it with a good one.
    ASSERT_TRUE(Succeeded(Spawn(
        [] { return SetText(HKEY_CURRENT_USER, u"Software", u"Child", u"1") == ERROR_SUCCESS; })));
    // The parent still remembers the damage, but the file now holds the child's value. It must
    // neither overwrite that value nor move the good file over the first .corrupt copy.
    ASSERT_EQ(ERROR_SUCCESS, SetText(HKEY_CURRENT_USER, u"Software", u"Parent", u"2"));
    EXPECT_EQ(damaged, ReadAll(m_path + ".corrupt"));
    store.Reload();
    EXPECT_EQ(u"1", Text(HKEY_CURRENT_USER, u"Software", u"Child"));
    EXPECT_EQ(u"2", Text(HKEY_CURRENT_USER, u"Software", u"Parent"));

    const std::string again = "plotvia-registry 1\n\"outside\"=sz:\"\"\n";
    // Changes the file behind the store's back with no Reload, so the next write has to discover
    // the new damage itself.
    WriteAll(m_path, again);
    ASSERT_EQ(ERROR_SUCCESS, SetText(HKEY_CURRENT_USER, u"Software", u"Later", u"3"));
    EXPECT_EQ(damaged, ReadAll(m_path + ".corrupt"));
    // The name .corrupt is already taken, so the second damaged file gets a numbered suffix and
    // the first copy stays as it was.
    EXPECT_EQ(again, ReadAll(m_path + ".corrupt.1"));
    store.Reload();
    EXPECT_EQ("", store.LoadError());
    EXPECT_EQ(u"3", Text(HKEY_CURRENT_USER, u"Software", u"Later"));
}

} // namespace
