// Module lock, connection helpers and registry writes for classes and type libraries.
#include "platform/ole/AfxOle.h"
#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CConnectionPoint.h"
#include "platform/ole/COleObjectFactory.h"
#include "platform/ole/CTypeLibrary.h"
#include "platform/sys/Registry.h"
#include "platform/sys/WideText.h"
#include "platform/win/WinModule.h"
#include "plotvia/ComApi.h"
#include "plotvia/OleAuto.h"

#include <string>

namespace {

// Holds one module-wide lock count, and the functions that join sinks to connection points and
// write registry keys. The count and the number of live CCmdTarget objects together decide whether
// the module may exit. Both connection functions reach the source's point through FindPoint and
// release it before they return. Registration is layered: the module entry point registers the
// type library and then asks the class factories, while the class functions write text values
// through SetText, stop at the first failure and leave what was already written.
LONG g_locks = 0;

// The point comes back with a reference that the caller must release. A null source, or one that
// is no connection point container, gives null.
IConnectionPoint* FindPoint(IUnknown* pUnkSrc, REFIID iid) {
    if (pUnkSrc == nullptr)
        return nullptr;
    IConnectionPointContainer* container = nullptr;
    if (FAILED(pUnkSrc->QueryInterface(IID_IConnectionPointContainer,
                                       reinterpret_cast<void**>(&container))))
        return nullptr;
    IConnectionPoint* point = nullptr;
    container->FindConnectionPoint(iid, &point);
    container->Release();
    return point;
}

bool SetText(HKEY root, const std::u16string& key, LPCOLESTR name, const std::u16string& value) {
    HKEY h = nullptr;
    // RegCreateKeyExW opens an existing key or creates it with its missing parents, so callers can
    // write a deep path at once. A null name then sets the key's default value.
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                        &h, nullptr) != ERROR_SUCCESS)
        return false;
    // The size is in bytes and includes the terminating null: "0" is stored as (1 + 1) * 2 = 4
    // bytes.
    auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR));
    LSTATUS st =
        RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
    RegCloseKey(h);
    return st == ERROR_SUCCESS;
}

// The file that holds the module's code: the program, or the shared library.
std::u16string ModulePath() {
    std::u16string path = GetModulePath(AfxGetInstanceHandle());
    return path.empty() ? u"plotvia" : path;
}

std::u16string ClassKey(REFCLSID clsid) {
    return u"CLSID\\" + GuidToString(clsid);
}

std::u16string VersionText(WORD major, WORD minor) {
    return WideFromUtf8(std::to_string(major) + "." + std::to_string(minor));
}

} // namespace

void AfxOleLockApp() {
    ++g_locks;
}

void AfxOleUnlockApp() {
    // An unlock without a matching lock leaves the count at 0 instead of taking it negative.
    if (g_locks > 0)
        --g_locks;
}

LONG AfxOleGetLockCount() {
    return g_locks;
}

BOOL AfxOleCanExitApp() {
    return g_locks == 0 && CCmdTarget::GetLiveObjectCount() == 0;
}

BOOL AfxConnectionAdvise(IUnknown* pUnkSrc, REFIID iid, IUnknown* pUnkSink, BOOL bRefCount,
                         DWORD* pdwCookie) {
    if (pdwCookie == nullptr || pUnkSink == nullptr)
        return FALSE;
    *pdwCookie = 0;
    IConnectionPoint* point = FindPoint(pUnkSrc, iid);
    if (point == nullptr)
        return FALSE;
    BOOL ok = SUCCEEDED(point->Advise(pUnkSink, pdwCookie));
    // Advise took a reference on the sink, which this kind of connection must not keep. Our own
    // point drops it and remembers not to release it later; a foreign point cannot be told, so the
    // reference is released here on its behalf.
    if (ok && !bRefCount) {
        auto* ours = dynamic_cast<CConnectionPoint*>(point);
        if (ours != nullptr)
            ours->HoldNoReference(*pdwCookie);
        else
            pUnkSink->Release();
    }
    point->Release();
    return ok;
}

// bRefCount must match the value given to AfxConnectionAdvise. Nothing here records it for a
// foreign point, and a mismatch would leave the sink's count off by one.
BOOL AfxConnectionUnadvise(IUnknown* pUnkSrc, REFIID iid, IUnknown* pUnkSink, BOOL bRefCount,
                           DWORD dwCookie) {
    IConnectionPoint* point = FindPoint(pUnkSrc, iid);
    if (point == nullptr)
        return FALSE;
    bool foreign = dynamic_cast<CConnectionPoint*>(point) == nullptr;
    if (!bRefCount && foreign && pUnkSink != nullptr)
        pUnkSink->AddRef(); // the foreign point releases the reference it no longer holds
    BOOL ok = SUCCEEDED(point->Unadvise(dwCookie));
    // A failed Unadvise is taken to have released nothing, so the reference added above is given
    // back.
    if (!ok && !bRefCount && foreign && pUnkSink != nullptr)
        pUnkSink->Release();
    point->Release();
    return ok;
}

BOOL AfxOleRegisterServerClass(REFCLSID clsid, LPCOLESTR progID, LPCOLESTR typeName,
                               LPCOLESTR threadingModel) {
    const std::u16string key = ClassKey(clsid);
    const std::u16string name = typeName != nullptr ? typeName : u"";
    bool ok = SetText(HKEY_CLASSES_ROOT, key, nullptr, name) &&
              SetText(HKEY_CLASSES_ROOT, key + u"\\InprocServer32", nullptr, ModulePath());
    if (ok && threadingModel != nullptr)
        ok = SetText(HKEY_CLASSES_ROOT, key + u"\\InprocServer32", u"ThreadingModel",
                     threadingModel);
    if (ok && progID != nullptr) {
        // The ProgID is linked both ways: the class key names it, and its own key leads back to
        // the class identifier.
        ok = SetText(HKEY_CLASSES_ROOT, key + u"\\ProgID", nullptr, progID) &&
             SetText(HKEY_CLASSES_ROOT, progID, nullptr, name) &&
             SetText(HKEY_CLASSES_ROOT, std::u16string(progID) + u"\\CLSID", nullptr,
                     GuidToString(clsid));
    }
    return ok ? TRUE : FALSE;
}

BOOL AfxOleRegisterControlClass(REFCLSID clsid, LPCOLESTR progID, LPCOLESTR typeName, UINT bitmapId,
                                DWORD miscStatus, REFGUID libid, WORD verMajor, WORD verMinor,
                                LPCOLESTR threadingModel) {
    if (!AfxOleRegisterServerClass(clsid, progID, typeName, threadingModel))
        return FALSE;
    const std::u16string key = ClassKey(clsid);
    const std::u16string misc = WideFromUtf8(std::to_string(miscStatus));
    const std::u16string bitmap = ModulePath() + u", " + WideFromUtf8(std::to_string(bitmapId));
    // MiscStatus itself is 0; the given bits go under sub-key 1, the content aspect.
    bool ok =
        SetText(HKEY_CLASSES_ROOT, key + u"\\Control", nullptr, u"") &&
        SetText(HKEY_CLASSES_ROOT, key + u"\\MiscStatus", nullptr, u"0") &&
        SetText(HKEY_CLASSES_ROOT, key + u"\\MiscStatus\\1", nullptr, misc) &&
        SetText(HKEY_CLASSES_ROOT, key + u"\\ToolboxBitmap32", nullptr, bitmap) &&
        SetText(HKEY_CLASSES_ROOT, key + u"\\TypeLib", nullptr, GuidToString(libid)) &&
        SetText(HKEY_CLASSES_ROOT, key + u"\\Version", nullptr, VersionText(verMajor, verMinor));
    return ok ? TRUE : FALSE;
}

BOOL AfxOleUnregisterClass(REFCLSID clsid, LPCOLESTR progID) {
    // Both trees are attempted even if the first delete fails, and a key that is already gone
    // counts as removed, so a repeated call succeeds.
    LSTATUS a = RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey(clsid).c_str());
    LSTATUS b = ERROR_SUCCESS;
    // Without a sub-key name the delete would apply to HKEY_CLASSES_ROOT itself, so a null or
    // empty ProgID is skipped.
    if (progID != nullptr && *progID != 0)
        b = RegDeleteTreeW(HKEY_CLASSES_ROOT, progID);
    bool ok = (a == ERROR_SUCCESS || a == ERROR_FILE_NOT_FOUND) &&
              (b == ERROR_SUCCESS || b == ERROR_FILE_NOT_FOUND);
    return ok ? TRUE : FALSE;
}

BOOL AfxOleRegisterImplementedCategory(REFCLSID clsid, REFGUID catid) {
    const std::u16string key =
        ClassKey(clsid) + u"\\Implemented Categories\\" + GuidToString(catid);
    return SetText(HKEY_CLASSES_ROOT, key, nullptr, u"") ? TRUE : FALSE;
}

BOOL AfxOleRegisterTypeLib(HINSTANCE, REFGUID libid, LPCOLESTR fileName, LPCOLESTR helpDir) {
    CTypeLibrary* lib = CTypeLibrary::FindLibId(libid);
    if (lib == nullptr)
        return FALSE;
    const std::u16string path = fileName != nullptr ? std::u16string(fileName) : ModulePath();
    return SUCCEEDED(RegisterTypeLib(lib, path.c_str(), helpDir)) ? TRUE : FALSE;
}

BOOL AfxOleUnregisterTypeLib(REFGUID libid, WORD verMajor, WORD verMinor, LCID lcid) {
    CTypeLibrary* lib = CTypeLibrary::FindLibId(libid);
    // Version 0.0 is replaced only when the library is found in this process; otherwise it is
    // passed on as it stands.
    if (verMajor == 0 && verMinor == 0 && lib != nullptr) {
        verMajor = lib->GetMajor();
        verMinor = lib->GetMinor();
    }
    return SUCCEEDED(UnRegisterTypeLib(libid, verMajor, verMinor, lcid, SYS_WIN64)) ? TRUE : FALSE;
}

HRESULT AfxDllRegisterServer(HINSTANCE hInstance, REFGUID libid) {
    if (!AfxOleRegisterTypeLib(hInstance, libid))
        return SELFREG_E_TYPELIB;
    // Nothing is rolled back: a failure here leaves the type library registered.
    if (!COleObjectFactory::UpdateRegistryAll(TRUE))
        return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT AfxDllUnregisterServer(REFGUID libid, WORD verMajor, WORD verMinor) {
    if (!AfxOleUnregisterTypeLib(libid, verMajor, verMinor, 0))
        return SELFREG_E_TYPELIB;
    if (!COleObjectFactory::UpdateRegistryAll(FALSE))
        return SELFREG_E_CLASS;
    return S_OK;
}
