/*
 * Looks a value up by walking through the values of a key, turns its data into text and tests
 * whether that text starts with the integer -1. Numbers and strings thus pass the same test.
 */
#include "trends/KvRegistryOption.h"

#include "platform/sys/Registry.h"
#include "platform/sys/WideText.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The data of a value as text: string values as they are, numbers written out.
std::string DataAsText(DWORD type, const std::vector<BYTE>& data, DWORD size) {
    // The bytes are joined lowest first and read as signed: FF FF FF FF becomes "-1", not
    // "4294967295".
    if (type == REG_DWORD && size >= 4) {
        DWORD v = static_cast<DWORD>(data[0]) | (static_cast<DWORD>(data[1]) << 8) |
                  (static_cast<DWORD>(data[2]) << 16) | (static_cast<DWORD>(data[3]) << 24);
        return std::to_string(static_cast<LONG>(v));
    }
    std::u16string text(reinterpret_cast<const char16_t*>(data.data()), size / 2);
    // Stored strings may carry their terminating nulls, which are not part of the text.
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return Utf8FromWide(text);
}

// Leading blanks and anything after the number are ignored, so " -1 x" passes too; text without a
// number fails.
bool ReadsAsMinusOne(const std::string& text) {
    int value = 0;
    return std::sscanf(text.c_str(), "%d", &value) == 1 && value == -1;
}

} // namespace

bool KvRegistryOption::Read(LPCWSTR key, LPCWSTR valueName) {
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    const std::u16string wanted = WideString(valueName);
    bool result = false;
    for (DWORD index = 0;; ++index) {
        WCHAR name[256];
        // Both lengths are reset in each round because the call overwrites them with the sizes it
        // found.
        DWORD nameLength = 256;
        DWORD type = 0;
        std::vector<BYTE> data(512);
        DWORD size = static_cast<DWORD>(data.size());
        LSTATUS status =
            RegEnumValueW(hKey, index, name, &nameLength, nullptr, &type, data.data(), &size);
        if (status == ERROR_MORE_DATA)
            continue; // a long name or long data: not the option we look for
        if (status != ERROR_SUCCESS)
            break;
        if (std::u16string(name, nameLength) == wanted) {
            result = ReadsAsMinusOne(DataAsText(type, data, size));
            break;
        }
    }
    RegCloseKey(hKey);
    return result;
}
