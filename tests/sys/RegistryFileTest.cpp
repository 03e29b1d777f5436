#include "platform/sys/Registry.h"
#include "platform/sys/RegistryStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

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
        char pattern[] = "/tmp/plotvia-registry-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        m_dir = pattern;
        m_path = m_dir + "/sub/registry";
    }
    void TearDown() override {
        RegistryStore::Instance().UseMemory();
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }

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
    const DWORD look = 0xFFFFFFFFu;
    const BYTE blob[] = {0, 1, 0xfe};
    RegSetValueExW(key, u"Look", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&look), 4);
    RegSetValueExW(key, u"Blob", 0, REG_BINARY, blob, 3);
    RegCloseKey(key);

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
    EXPECT_EQ(damaged, ReadAll(m_path + ".corrupt"));
    store.Reload();
    EXPECT_EQ("", store.LoadError());
    EXPECT_EQ(u"new", Text(HKEY_CURRENT_USER, u"Software", u"V"));
}

TEST_F(RegistryFileTest, AFailedWriteIsReported) {
    RegistryStore::Instance().UseFile("/proc/self/no-such-dir/registry");
    EXPECT_EQ(ERROR_CANTWRITE, SetText(HKEY_CURRENT_USER, u"Software", u"V", u"x"));
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_CANTWRITE, RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\New", &key));
    EXPECT_EQ(nullptr, key);
}

TEST_F(RegistryFileTest, RejectsFilesThatAreNotRegistries) {
    std::system(("mkdir -p '" + m_dir + "/sub'").c_str());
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

} // namespace
