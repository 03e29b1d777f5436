#include "kvtime/KvTimeSettings.h"

#include "platform/sys/Registry.h"

namespace {

constexpr const WCHAR* kSettingsKey = u"Software\\Brennick\\KvTime\\Settings";
constexpr const WCHAR* kElapsedAsHours = u"ElapsedAsHours";

} // namespace

KvTimeSettings::KvTimeSettings() {
    AddInterface<IKvTimeSettings>(&m_xTimeSettings);
}

HRESULT KvTimeSettings::XTimeSettings::GetElapsedAsHours(VARIANT_BOOL* elapsedAsHours) {
    if (elapsedAsHours == nullptr)
        return E_POINTER;
    DWORD value = 1;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        DWORD type = 0;
        DWORD stored = 0;
        DWORD size = sizeof stored;
        if (RegQueryValueExW(key, kElapsedAsHours, nullptr, &type, reinterpret_cast<BYTE*>(&stored),
                             &size) == ERROR_SUCCESS &&
            type == REG_DWORD)
            value = stored;
        RegCloseKey(key);
    }
    *elapsedAsHours = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT KvTimeSettings::XTimeSettings::SetElapsedAsHours(VARIANT_BOOL elapsedAsHours) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return E_FAIL;
    const DWORD value = elapsedAsHours != VARIANT_FALSE ? 1 : 0;
    const LSTATUS status = RegSetValueExW(key, kElapsedAsHours, 0, REG_DWORD,
                                          reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? S_OK : E_FAIL;
}
