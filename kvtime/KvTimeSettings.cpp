/*
 * Serves two kinds of settings. The elapsed-time choice is read from or written to the current
 * user's registry on each call, so no instance holds a copy that could go stale. The text format
 * and zone live in KvTimeFormat's process-wide state, where the converter picks them up for its
 * next text.
 */
#include "kvtime/KvTimeSettings.h"

#include "kvtime/KvTimeFormat.h"
#include "platform/sys/Registry.h"
#include "platform/sys/WideText.h"
#include "plotvia/OleAuto.h"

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
    // Preset to true: a missing key, a missing value or one that is not a REG_DWORD leaves it
    // alone, and the call still succeeds.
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
    // Closed before the status is looked at, so a failed write releases the key as well.
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? S_OK : E_FAIL;
}

namespace {

// Hands out a new string that the caller owns; on failure the caller's pointer is not written.
HRESULT GiveText(const std::u16string& value, BSTR* text) {
    if (text == nullptr)
        return E_POINTER;
    BSTR result = SysAllocStringU16(value);
    if (result == nullptr)
        return E_OUTOFMEMORY;
    *text = result;
    return S_OK;
}

std::u16string TakeText(BSTR text) {
    // The length comes from the BSTR itself, so embedded null characters survive; a null BSTR
    // counts as empty text.
    return text != nullptr ? std::u16string(text, SysStringLen(text)) : std::u16string();
}

} // namespace

HRESULT KvTimeSettings::XTimeSettings::GetTimeFormat(BSTR* format) {
    return GiveText(KvTimeFormat::CurrentFormat(), format);
}

HRESULT KvTimeSettings::XTimeSettings::SetTimeFormat(BSTR format) {
    std::u16string value = TakeText(format);
    // Counts UTF-16 units, so exactly 200 still pass. Write cuts a format at the same limit, so
    // one accepted here is used whole.
    if (value.size() > KvTimeFormat::MaxFormatLength)
        return E_INVALIDARG;
    KvTimeFormat::SetCurrentFormat(std::move(value));
    return S_OK;
}

HRESULT KvTimeSettings::XTimeSettings::GetTimeZone(BSTR* zone) {
    return GiveText(WideFromUtf8(KvTimeFormat::CurrentZone()), zone);
}

HRESULT KvTimeSettings::XTimeSettings::SetTimeZone(BSTR zone) {
    return KvTimeFormat::SetCurrentZone(Utf8FromWide(TakeText(zone))) ? S_OK : E_INVALIDARG;
}
