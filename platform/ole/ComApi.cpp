// Identifier text forms, task memory, creation by class and the current time.
#include "plotvia/ComApi.h"
#include "platform/ole/COleObjectFactory.h"
#include "platform/sys/Registry.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A function-local static is constructed on first use, so the hook can be read or set even while
// other files run their static initialisers. An empty function means CoFileTimeNow reads the
// system clock.
std::function<FILETIME()>& TimeHook() {
    static std::function<FILETIME()> hook;
    return hook;
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Reads exactly the given number of digits and leaves k just after them, or at the first character
// that is not a digit. The terminating zero is not a digit, so a short text stops the loop instead
// of being read past. For "1F" with two digits, out goes 0, 1, then 1 * 16 + 15 = 31.
bool ReadHex(LPCOLESTR s, size_t& k, int digits, unsigned long long& out) {
    out = 0;
    for (int d = 0; d < digits; ++d, ++k) {
        int v = HexValue(s[k]);
        if (v < 0)
            return false;
        out = out * 16 + static_cast<unsigned>(v);
    }
    return true;
}

// Accepts only the braced 8-4-4-4-12 form, 38 characters with no spaces around it. On failure g
// may already be partly filled, so callers parse into a local and copy it out on success.
bool ParseGuid(LPCOLESTR s, GUID& g) {
    if (s == nullptr || s[0] != u'{')
        return false;
    size_t k = 1;
    unsigned long long v = 0;
    // The dash is read only after all digits matched, so the index cannot step over the
    // terminator; each later group relies on the same order.
    if (!ReadHex(s, k, 8, v) || s[k++] != u'-')
        return false;
    g.Data1 = static_cast<DWORD>(v);
    if (!ReadHex(s, k, 4, v) || s[k++] != u'-')
        return false;
    g.Data2 = static_cast<WORD>(v);
    if (!ReadHex(s, k, 4, v) || s[k++] != u'-')
        return false;
    g.Data3 = static_cast<WORD>(v);
    for (int b = 0; b < 8; ++b) {
        // Data4 spans two groups: bytes 0 and 1 come before the last dash, bytes 2 to 7 after it.
        // k moves past a dash at b == 2 only.
        if (b == 2 && s[k++] != u'-')
            return false;
        if (!ReadHex(s, k, 2, v))
            return false;
        g.Data4[b] = static_cast<BYTE>(v);
    }
    // Text after the closing brace is refused. s[k + 1] is read only when s[k] is the brace, so it
    // is at worst the terminator.
    return s[k] == u'}' && s[k + 1] == 0;
}

// Returns a terminated copy that the receiver releases with CoTaskMemFree, or null when memory
// runs out.
LPOLESTR TaskCopy(const std::u16string& text) {
    auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (p != nullptr) {
        std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
    }
    return p;
}

// Reads a key's unnamed value as text. A missing key, another value type or a text too long for
// the buffer all give false, and callers then try the factories of this process.
bool ReadDefaultText(const std::u16string& key, std::u16string& out) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    WCHAR buf[256] = {};
    DWORD type = 0;
    // One character is held back so the zero-filled buffer stays terminated: 512 - 2 leaves 510
    // bytes, or 255 characters.
    DWORD size = sizeof(buf) - sizeof(WCHAR);
    LSTATUS st = RegQueryValueExW(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(h);
    if (st != ERROR_SUCCESS || type != REG_SZ)
        return false;
    out.assign(buf, size / sizeof(WCHAR));
    // The size reported by the registry may count the stored terminator: "ABC" can come back as 8
    // bytes, four characters, and is trimmed to three.
    while (!out.empty() && out.back() == 0)
        out.pop_back();
    return true;
}

} // namespace

int StringFromGUID2(REFGUID g, LPOLESTR lpsz, int cchMax) {
    // The text takes 38 characters plus the terminator. A smaller buffer gets nothing written and
    // the result 0, not a cut-off text.
    if (lpsz == nullptr || cchMax < 39)
        return 0;
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    for (int k = 0; k < 39; ++k)
        lpsz[k] = static_cast<OLECHAR>(buf[k]);
    return 39;
}

std::u16string GuidToString(REFGUID rguid) {
    OLECHAR buf[39];
    StringFromGUID2(rguid, buf, 39);
    // The count 38 leaves the terminator out of the string.
    return std::u16string(buf, 38);
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid) {
    if (pclsid == nullptr)
        return E_INVALIDARG;
    // Parsing into a local leaves *pclsid unchanged when the text is malformed.
    GUID g;
    if (!ParseGuid(lpsz, g))
        return CO_E_CLASSSTRING;
    *pclsid = g;
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR lpsz, IID* lpiid) {
    if (lpiid == nullptr)
        return E_INVALIDARG;
    GUID g;
    if (!ParseGuid(lpsz, g))
        return E_INVALIDARG;
    *lpiid = g;
    return S_OK;
}

void* CoTaskMemAlloc(size_t cb) {
    // malloc(0) may return null, which callers would take for lack of memory, so a request for
    // nothing still gets one byte.
    return std::malloc(cb == 0 ? 1 : cb);
}

void CoTaskMemFree(void* pv) {
    std::free(pv);
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
    if (lplpsz == nullptr)
        return E_INVALIDARG;
    *lplpsz = TaskCopy(GuidToString(rclsid));
    return *lplpsz != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid) {
    if (lpszProgID == nullptr || lpclsid == nullptr)
        return E_INVALIDARG;
    std::u16string text;
    // The registry comes first; a missing or malformed CLSID entry falls through to the factories
    // registered in this process.
    if (ReadDefaultText(std::u16string(lpszProgID) + u"\\CLSID", text) &&
        SUCCEEDED(CLSIDFromString(text.c_str(), lpclsid)))
        return S_OK;
    if (COleObjectFactory* f = COleObjectFactory::FindProgID(lpszProgID)) {
        *lpclsid = f->GetClassID();
        return S_OK;
    }
    return CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
    if (lplpszProgID == nullptr)
        return E_INVALIDARG;
    *lplpszProgID = nullptr;
    std::u16string text;
    if (!ReadDefaultText(u"CLSID\\" + GuidToString(clsid) + u"\\ProgID", text)) {
        COleObjectFactory* f = COleObjectFactory::Find(clsid);
        // A factory without a ProgID is reported like an unknown class, so the caller gets no
        // empty string.
        if (f == nullptr || f->GetProgID().empty())
            return REGDB_E_CLASSNOTREG;
        text = f->GetProgID();
    }
    *lplpszProgID = TaskCopy(text);
    return *lplpszProgID != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The context and reserved arguments are ignored: classes are found only among this process's
// factories. *ppv is cleared first, so an unknown class leaves null there.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD, void*, REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    COleObjectFactory* f = COleObjectFactory::Find(rclsid);
    if (f == nullptr)
        return REGDB_E_CLASSNOTREG;
    return f->QueryInterface(riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD, REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    COleObjectFactory* f = COleObjectFactory::Find(rclsid);
    if (f == nullptr)
        return REGDB_E_CLASSNOTREG;
    return f->CreateInstance(pUnkOuter, riid, ppv);
}

HRESULT CoInitialize(void*) {
    return S_OK;
}

void CoUninitialize() {}

HRESULT CoFileTimeNow(FILETIME* lpFileTime) {
    if (lpFileTime == nullptr)
        return E_INVALIDARG;
    // A hook replaces the clock completely, and its value is passed on unchanged.
    if (TimeHook()) {
        *lpFileTime = TimeHook()();
        return S_OK;
    }
    // 100-nanosecond ticks between 1 January 1601 and 1 January 1970.
    constexpr ULONGLONG kEpochDelta = 116444736000000000ULL;
    auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    // Dividing nanoseconds by 100 gives FILETIME ticks: one second after the 1970 epoch is
    // 1,000,000,000 / 100 = 10,000,000 ticks, added to the epoch offset.
    auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100;
    ULONGLONG ft = kEpochDelta + static_cast<ULONGLONG>(ticks);
    lpFileTime->dwLowDateTime = static_cast<DWORD>(ft & 0xFFFFFFFFu);
    lpFileTime->dwHighDateTime = static_cast<DWORD>(ft >> 32);
    return S_OK;
}

// Passing an empty function brings the system clock back.
void SetCoFileTimeNowHook(std::function<FILETIME()> hook) {
    TimeHook() = std::move(hook);
}
