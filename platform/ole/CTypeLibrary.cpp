// Type libraries defined in code, and their registration.
#include "platform/ole/CTypeLibrary.h"
#include "platform/sys/Registry.h"
#include "platform/sys/WideText.h"
#include "plotvia/ComApi.h"
#include "plotvia/OleAuto.h"

#include <algorithm>

namespace {

// Keeps a process-wide list of type libraries defined in code and writes, checks and removes their
// registry keys. Each library enters the list in its constructor and leaves it in its destructor,
// and the static lookups search that list. Loading needs both halves: a version key in the
// registry and a matching library in the process. Registering and unregistering also go through
// the list, because the interfaces whose keys they handle are known to the library object alone.
constexpr HRESULT TYPE_E_CANTLOADLIBRARY_CODE = static_cast<HRESULT>(0x80029C4A);
constexpr HRESULT TYPE_E_REGISTRYACCESS_CODE = static_cast<HRESULT>(0x8002801C);
// The standard automation marshaller, named as the proxy of dual interfaces.
constexpr GUID kAutomationProxy = {
    0x00020424, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A static inside the function is built on first use, so libraries that are themselves static
// objects can add themselves whatever the order of initialisation. It is complete before the first
// library's constructor ends and therefore outlives the static libraries.
std::vector<CTypeLibrary*>& Libraries() {
    static std::vector<CTypeLibrary*> libs;
    return libs;
}

// For version 1.0 the key is TypeLib, the identifier and 1.0, joined by backslashes. Registering,
// loading and unregistering all build it here, so they agree on its form.
std::u16string VersionKey(REFGUID libid, WORD major, WORD minor) {
    return u"TypeLib\\" + GuidToString(libid) + u"\\" +
           WideFromUtf8(std::to_string(major) + "." + std::to_string(minor));
}

// A null name sets the key's default value. Missing keys on the way are created.
bool SetText(const std::u16string& key, LPCOLESTR name, const std::u16string& value) {
    HKEY h = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
        return false;
    // The size is in bytes and includes the closing null, as REG_SZ requires: "1.0" gives (3 + 1)
    // * 2 = 8.
    auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR));
    LSTATUS st =
        RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
    RegCloseKey(h);
    return st == ERROR_SUCCESS;
}

// A key that cannot be opened for reading, for whatever reason, counts as absent.
bool KeyExists(const std::u16string& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

// A key that cannot be opened counts as not empty, so UnRegisterTypeLib leaves it in place.
bool KeyIsEmpty(const std::u16string& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    DWORD subKeys = 0;
    DWORD values = 0;
    RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                     nullptr, nullptr, nullptr);
    RegCloseKey(h);
    return subKeys == 0 && values == 0;
}

} // namespace

// The tables are kept as pointers, not copied, so they must live as long as the library. The name
// is copied and must not be null.
CTypeLibrary::CTypeLibrary(REFGUID libid, LPCOLESTR name, WORD verMajor, WORD verMinor,
                           std::initializer_list<const CDispInterface*> interfaces)
    : m_libid(libid), m_name(name), m_major(verMajor), m_minor(verMinor), m_interfaces(interfaces) {
    Libraries().push_back(this);
}

// The identifiers are not resolved here but at each GetInterfaces call, so the member tables may
// come into being after the library.
CTypeLibrary::CTypeLibrary(REFGUID libid, LPCOLESTR name, WORD verMajor, WORD verMinor,
                           std::initializer_list<IID> interfaces)
    : m_libid(libid), m_name(name), m_major(verMajor), m_minor(verMinor), m_iids(interfaces) {
    Libraries().push_back(this);
}

// Takes the pointer out of the list, so that the lookups cannot hand out a destroyed library.
CTypeLibrary::~CTypeLibrary() {
    auto& libs = Libraries();
    libs.erase(std::remove(libs.begin(), libs.end(), this), libs.end());
}

HRESULT CTypeLibrary::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ITypeLib) {
        *ppv = static_cast<ITypeLib*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// AddRef and Release answer fixed numbers and count nothing; the object's lifetime is that of its
// definition. Release never answers 0, so a client cannot take the library for gone.
ULONG CTypeLibrary::AddRef() {
    return 2;
}

ULONG CTypeLibrary::Release() {
    return 1;
}

// Built anew at each call. One of the two lists is empty, depending on the constructor used;
// identifiers without a table at this moment are skipped, so count and positions can change as
// tables are registered.
std::vector<const CDispInterface*> CTypeLibrary::GetInterfaces() const {
    std::vector<const CDispInterface*> tables = m_interfaces;
    for (const IID& iid : m_iids)
        if (const CDispInterface* table = CDispInterface::Lookup(iid))
            tables.push_back(table);
    return tables;
}

UINT CTypeLibrary::GetTypeInfoCount() {
    return static_cast<UINT>(GetInterfaces().size());
}

// The index counts the tables found now, so it fits an earlier GetTypeInfoCount as long as the
// registered tables have not changed in between.
HRESULT CTypeLibrary::GetTypeInfo(UINT index, ITypeInfo** ppTInfo) {
    if (ppTInfo == nullptr)
        return E_POINTER;
    *ppTInfo = nullptr;
    const std::vector<const CDispInterface*> tables = GetInterfaces();
    if (index >= tables.size())
        return TYPE_E_ELEMENTNOTFOUND;
    *ppTInfo = tables[index]->GetTypeInfo();
    return S_OK;
}

HRESULT CTypeLibrary::GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTInfo) {
    if (ppTInfo == nullptr)
        return E_POINTER;
    *ppTInfo = nullptr;
    for (const CDispInterface* t : GetInterfaces()) {
        if (t->GetIID() == guid) {
            *ppTInfo = t->GetTypeInfo();
            return S_OK;
        }
    }
    return TYPE_E_ELEMENTNOTFOUND;
}

// Each output is optional; a null pointer is skipped.
HRESULT CTypeLibrary::GetLibAttr(GUID* pLibId, WORD* pMajor, WORD* pMinor) {
    if (pLibId != nullptr)
        *pLibId = m_libid;
    if (pMajor != nullptr)
        *pMajor = m_major;
    if (pMinor != nullptr)
        *pMinor = m_minor;
    return S_OK;
}

// Answers the first match in order of construction, not the highest minor version. A request for
// 1.2 is met by 1.2 or 1.3, but not by 1.1 or 2.0.
CTypeLibrary* CTypeLibrary::Find(REFGUID libid, WORD verMajor, WORD verMinor) {
    for (CTypeLibrary* lib : Libraries())
        if (lib->m_libid == libid && lib->m_major == verMajor && lib->m_minor >= verMinor)
            return lib;
    return nullptr;
}

CTypeLibrary* CTypeLibrary::FindLibId(REFGUID libid) {
    for (CTypeLibrary* lib : Libraries())
        if (lib->m_libid == libid)
            return lib;
    return nullptr;
}

// Compares the table's address, not its interface identifier.
CTypeLibrary* CTypeLibrary::FindContaining(const CDispInterface* table) {
    for (CTypeLibrary* lib : Libraries()) {
        const std::vector<const CDispInterface*> tables = lib->GetInterfaces();
        if (std::find(tables.begin(), tables.end(), table) != tables.end())
            return lib;
    }
    return nullptr;
}

HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID, ITypeLib** pptlib) {
    if (pptlib == nullptr)
        return E_INVALIDARG;
    *pptlib = nullptr;
    CTypeLibrary* lib = CTypeLibrary::Find(rguid, wVerMajor, wVerMinor);
    // Either key will do: the version asked for, or the one of the library found. A request for
    // 1.0 met by a library 1.2 succeeds when just 1.2 is registered.
    if (!KeyExists(VersionKey(rguid, wVerMajor, wVerMinor)) &&
        (lib == nullptr || !KeyExists(VersionKey(rguid, lib->GetMajor(), lib->GetMinor()))))
        return TYPE_E_LIBNOTREGISTERED;
    // The registry knows the library but this process does not define it, so there is nothing to
    // hand out.
    if (lib == nullptr)
        return TYPE_E_CANTLOADLIBRARY_CODE;
    lib->AddRef();
    *pptlib = lib;
    return S_OK;
}

HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir) {
    if (ptlib == nullptr || szFullPath == nullptr)
        return E_INVALIDARG;
    GUID libid;
    WORD major = 0;
    WORD minor = 0;
    ptlib->GetLibAttr(&libid, &major, &minor);
    // The interface gives no name or member tables, so the library object is looked up by its
    // attributes; a type library not defined in this process is refused.
    CTypeLibrary* lib = CTypeLibrary::Find(libid, major, minor);
    if (lib == nullptr)
        return E_INVALIDARG;
    const std::u16string key = VersionKey(libid, major, minor);
    std::u16string path = szFullPath;
    // Without a help directory the path's own directory is used, with its slash: /opt/app/lib.so
    // gives /opt/app/. If the path has no slash, npos + 1 wraps to 0 and the text is empty.
    std::u16string helpDir = szHelpDir != nullptr ? std::u16string(szHelpDir)
                                                  : path.substr(0, path.find_last_of(u'/') + 1);
    bool ok =
        SetText(key, nullptr, lib->GetName()) && SetText(key + u"\\0\\linux", nullptr, path) &&
        SetText(key + u"\\FLAGS", nullptr, u"0") && SetText(key + u"\\HELPDIR", nullptr, helpDir);
    const std::u16string version =
        WideFromUtf8(std::to_string(major) + "." + std::to_string(minor));
    for (const CDispInterface* t : lib->GetInterfaces()) {
        const std::u16string ikey = u"Interface\\" + GuidToString(t->GetIID());
        // Starting with ok stops further writes after the first failure, here and in the remaining
        // rounds. The TypeLib key leads from an interface back to its library and version, which
        // the marshaller needs to describe the calls.
        ok = ok && SetText(ikey, nullptr, t->GetName()) &&
             SetText(ikey + u"\\ProxyStubClsid32", nullptr, GuidToString(kAutomationProxy)) &&
             SetText(ikey + u"\\TypeLib", nullptr, GuidToString(libid)) &&
             SetText(ikey + u"\\TypeLib", u"Version", version);
    }
    return ok ? S_OK : TYPE_E_REGISTRYACCESS_CODE;
}

HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID, SYSKIND) {
    const std::u16string key = VersionKey(libID, wVerMajor, wVerMinor);
    if (!KeyExists(key))
        return TYPE_E_LIBNOTREGISTERED;
    if (RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str()) != ERROR_SUCCESS)
        return TYPE_E_REGISTRYACCESS_CODE;
    const std::u16string libKey = u"TypeLib\\" + GuidToString(libID);
    // Other versions of the library live under the same identifier key, so it is removed just when
    // nothing is left in it.
    if (KeyIsEmpty(libKey))
        RegDeleteKeyW(HKEY_CLASSES_ROOT, libKey.c_str());
    // The removed version key did not list the interfaces, so they are taken from the library in
    // the process; without one, the Interface keys are not touched. Failures here do not change
    // the answer.
    if (CTypeLibrary* lib = CTypeLibrary::Find(libID, wVerMajor, wVerMinor))
        for (const CDispInterface* t : lib->GetInterfaces())
            RegDeleteTreeW(HKEY_CLASSES_ROOT, (u"Interface\\" + GuidToString(t->GetIID())).c_str());
    return S_OK;
}
