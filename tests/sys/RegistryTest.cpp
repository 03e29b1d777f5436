/*
 * Exercises a Windows-style registry API against the process-wide RegistryStore, covering
 * creating, opening, querying, enumerating and deleting keys and values. The fixture switches the
 * store to memory before each test, and the tests then work through real HKEY handles, calling the
 * API directly or through small helpers. Each handle from a create or open call belongs to the
 * test that asked for it and is closed there, while the key itself stays in the store. Sizes of
 * value data are in bytes and include the terminator, whereas the name lengths in the enumeration
 * calls count characters.
 */
#include "platform/sys/Registry.h"
#include "platform/sys/RegistryStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    // The store is a singleton shared by the whole process, so this has to run before each test;
    // the first test, for one, expects its path to be reported as newly created.
    void SetUp() override { RegistryStore::Instance().UseMemory(); }

    // Makes all levels of the path in one call and returns a handle with full access that the
    // caller must close. A failure is recorded with EXPECT because gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    static HKEY Create(HKEY root, const char16_t* path) {
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                 &key, nullptr));
        return key;
    }
    // The byte count covers the terminator: "abcdef" is (6 + 1) * 2 = 14 bytes. A failing ASSERT
    // leaves only this helper, so the calling test still goes on.
    static void SetText(HKEY key, const char16_t* name, const std::u16string& text) {
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>((text.size() + 1) * 2)));
    }
    static void SetNumber(HKEY key, const char16_t* name, DWORD v) {
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, REG_DWORD,
                                                reinterpret_cast<const BYTE*>(&v), sizeof v));
    }
    static std::u16string Text(HKEY key, const char16_t* name) {
        WCHAR buffer[64] = {};
        DWORD size = sizeof buffer;
        DWORD type = 0;
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) !=
                ERROR_SUCCESS ||
            type != REG_SZ)
            return u"<none>";
        return buffer;
    }
};

TEST_F(RegistryTest, CreatesNestedKeysAndReadsValuesBackByType) {
    DWORD disposition = 0;
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Brennick\\XY\\Options", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition));
    EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
    SetText(key, u"XYExcludeInvalid", u"-1");
    SetNumber(key, u"Look", 3401);
    RegCloseKey(key);

    // Names ignore letter case; the path is found again from the root.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\brennick\\xy\\options", 0,
                                           KEY_READ, &key));
    EXPECT_EQ(u"-1", Text(key, u"xyexcludeinvalid"));
    // The size is an in-out argument: it must hold the room available, here 4 bytes, before the
    // call.
    DWORD type = 0, number = 0, size = sizeof number;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"Look", nullptr, &type,
                                              reinterpret_cast<LPBYTE>(&number), &size));
    EXPECT_EQ(REG_DWORD, type);
    EXPECT_EQ(3401u, number);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &size));
    RegCloseKey(key);

    // The per-machine root is a separate tree.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Brennick", 0, KEY_READ, &key));
}

TEST_F(RegistryTest, QueryReportsSizeAndRefusesShortBuffers) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Test");
    SetText(key, u"Name", u"abcdef");
    DWORD size = 0;
    // With no data buffer the call succeeds and just reports the size needed: six characters and a
    // terminator, 7 * 2 = 14 bytes.
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"Name", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(14u, size);
    WCHAR small[4] = {u'x', u'x', u'x', u'x'};
    size = sizeof small;
    // Only 8 bytes are offered for 14, so the call fails, yet it still writes the needed size
    // back; a caller can use that to allocate and try again.
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExW(key, u"Name", nullptr, nullptr,
                                                reinterpret_cast<LPBYTE>(small), &size));
    EXPECT_EQ(14u, size);
    // A text without its terminator is stored with one.
    const std::u16string raw = u"xyz";
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExW(key, u"Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw.data()), 6));
    EXPECT_EQ(u"xyz", Text(key, u"Raw"));
    // A REG_DWORD must come with exactly its four bytes; two are refused as a bad parameter.
    DWORD bad = 7;
    EXPECT_EQ(ERROR_INVALID_PARAMETER,
              RegSetValueExW(key, u"Short", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&bad), 2));
    RegCloseKey(key);
}

TEST_F(RegistryTest, EnumeratesValuesInOrderSetAndKeysByName) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Enum");
    SetText(key, u"Zeta", u"1");
    SetText(key, u"alpha", u"2");
    SetText(key, u"Zeta", u"3"); // replacing keeps the position
    // The sub-keys are made in the order beta, Alpha so that the enumeration below, which yields
    // Alpha first, shows sorting by name without regard to case rather than order of creation.
    // Closing the handles leaves the keys in place.
    RegCloseKey(Create(key, u"beta"));
    RegCloseKey(Create(key, u"Alpha"));

    std::u16string names;
    WCHAR name[16];
    for (DWORD i = 0;; ++i) {
        // Reset on every round, because the call replaces the room offered with the length of the
        // name it found, without the terminator.
        DWORD chars = 16;
        const LSTATUS status =
            RegEnumValueW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(ERROR_SUCCESS, status);
        names += std::u16string(name, chars) + u";";
    }
    EXPECT_EQ(u"Zeta;alpha;", names);

    DWORD chars = 16;
    ASSERT_EQ(ERROR_SUCCESS,
              RegEnumKeyExW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(u"Alpha", std::u16string(name, chars));
    chars = 3; // too small for "beta" and its terminator
    EXPECT_EQ(ERROR_MORE_DATA,
              RegEnumKeyExW(key, 1, name, &chars, nullptr, nullptr, nullptr, nullptr));
    chars = 16;
    EXPECT_EQ(ERROR_NO_MORE_ITEMS,
              RegEnumKeyExW(key, 2, name, &chars, nullptr, nullptr, nullptr, nullptr));
    // The longest name is that of a value, not of a sub-key: "alpha" has 5 characters and "Zeta"
    // 4, and the terminator is not counted.
    DWORD subKeys = 0, values = 0, longestName = 0;
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                               &longestName, nullptr, nullptr, nullptr));
    EXPECT_EQ(2u, subKeys);
    EXPECT_EQ(2u, values);
    EXPECT_EQ(5u, longestName);
    RegCloseKey(key);
}

TEST_F(RegistryTest, HandlesEnforceTheirAccessAndValidity) {
    // The key is first made with full access and closed, then opened for reading only, so the
    // refusal below comes from the handle's rights and not from a missing key.
    RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Access"));
    HKEY reader = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Access", 0, KEY_READ, &reader));
    DWORD v = 1;
    EXPECT_EQ(ERROR_ACCESS_DENIED,
              RegSetValueExW(reader, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(reader));
    // The variable still holds the closed handle's value, so closing it again and querying through
    // it must both be recognised as invalid, just like the null handle at the end.
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(reader));
    DWORD size = 4;
    EXPECT_EQ(ERROR_INVALID_HANDLE,
              RegQueryValueExW(reader, u"V", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(ERROR_INVALID_HANDLE,
              RegQueryValueExW(nullptr, u"V", nullptr, nullptr, nullptr, &size));
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
    HKEY parent = Create(HKEY_CURRENT_USER, u"Software\\Del");
    // This handle is on Grandchild, the last level of the path, so deleting the tree at Child
    // takes the key away while the handle is still open. It must still be closed afterwards.
    HKEY child = Create(parent, u"Child\\Grandchild");
    SetText(parent, u"V", u"x");

    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(parent, u"Child")); // has a sub-key
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(parent, u"Child"));
    // A handle on a deleted key reports it rather than touching a stale tree.
    EXPECT_EQ(ERROR_KEY_DELETED,
              RegSetValueExW(child, u"V", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"x"), 4));
    RegCloseKey(child);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyW(parent, u"Child"));

    // Value names ignore case here too: "v" removes "V", and the second attempt finds nothing.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueW(parent, u"v"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueW(parent, u"V"));
    RegCloseKey(parent);
    // Deleting a single key works now because Child went with its tree; with a sub-key left it
    // would be denied, as above.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Del"));
}

TEST_F(RegistryTest, ClassesRootIsTheMachineClassesKey) {
    // The size argument is 0, yet the whole text is stored: the length is taken from the
    // terminator. The call also creates the missing levels of the path and sets the default value
    // of the last one.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueW(HKEY_CLASSES_ROOT, u"Norvane.Trend.1\\CLSID", REG_SZ,
                                          u"{01234567-89AB-CDEF-0123-456789ABCDEF}", 0));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\Norvane.Trend.1\\CLSID", 0,
                            KEY_READ, &key));
    EXPECT_EQ(u"{01234567-89AB-CDEF-0123-456789ABCDEF}", Text(key, nullptr));
    RegCloseKey(key);

    WCHAR buffer[8];
    // The size is in bytes: 16 are offered, while the text needs 38 characters and a terminator,
    // 39 * 2 = 78.
    LONG size = sizeof buffer;
    EXPECT_EQ(ERROR_MORE_DATA,
              RegQueryValueW(HKEY_CLASSES_ROOT, u"Norvane.Trend.1\\CLSID", buffer, &size));
    EXPECT_EQ(78, size);
}

} // namespace
