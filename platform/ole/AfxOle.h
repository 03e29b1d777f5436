// Module-level helpers of the automation runtime: the module lock count, connecting sinks to
// sources, and registering classes and type libraries in the registry.
#pragma once

#include "plotvia/IUnknown.h"

// ---- module lock -------------------------------------------------------------------------------
// Objects that must keep the module loaded (creatable objects, scales) lock it while they live.
void AfxOleLockApp();
void AfxOleUnlockApp();
LONG AfxOleGetLockCount();
BOOL AfxOleCanExitApp(); // no locks and no live objects

// ---- connections
// --------------------------------------------------------------------------------- Connects
// pUnkSink to the connection point for iid of pUnkSrc. With bRefCount FALSE the connection holds no
// reference on the sink (so an owner may connect to its own children without a cycle); the sink
// must then disconnect before it goes away.
BOOL AfxConnectionAdvise(IUnknown* pUnkSrc, REFIID iid, IUnknown* pUnkSink, BOOL bRefCount,
                         DWORD* pdwCookie);
BOOL AfxConnectionUnadvise(IUnknown* pUnkSrc, REFIID iid, IUnknown* pUnkSink, BOOL bRefCount,
                           DWORD dwCookie);

// ---- registration -------------------------------------------------------------------------------
// Values are written under HKEY_CLASSES_ROOT; the module path is the file that holds the
// module's code (the program when it is linked in, else the shared library).
// Class: <ProgID> = typeName, <ProgID>\CLSID = {clsid}; CLSID\{clsid} = typeName,
// CLSID\{clsid}\ProgID = progID, CLSID\{clsid}\InprocServer32 = module path (with
// ThreadingModel when threadingModel is given).
BOOL AfxOleRegisterServerClass(REFCLSID clsid, LPCOLESTR progID, LPCOLESTR typeName,
                               LPCOLESTR threadingModel = nullptr);
// A control additionally gets Control, MiscStatus (and MiscStatus\1 = miscStatus),
// ToolboxBitmap32 = "<module path>, <bitmapId>", TypeLib = {libid} and Version = "major.minor".
BOOL AfxOleRegisterControlClass(REFCLSID clsid, LPCOLESTR progID, LPCOLESTR typeName, UINT bitmapId,
                                DWORD miscStatus, REFGUID libid, WORD verMajor, WORD verMinor,
                                LPCOLESTR threadingModel = u"Apartment");
// Removes CLSID\{clsid} with all its sub-keys and <ProgID> with its sub-keys.
BOOL AfxOleUnregisterClass(REFCLSID clsid, LPCOLESTR progID);
// Registers / unregisters the type library of this process with identifier libid (version 0.0
// on unregistration: the library's own version).
BOOL AfxOleRegisterTypeLib(HINSTANCE hInstance, REFGUID libid, LPCOLESTR fileName = nullptr,
                           LPCOLESTR helpDir = nullptr);
BOOL AfxOleUnregisterTypeLib(REFGUID libid, WORD verMajor = 0, WORD verMinor = 0, LCID lcid = 0);
// Self-registration of a module: registers its type library (SELFREG_E_TYPELIB on failure), then
// lets every class factory write its keys (SELFREG_E_CLASS); S_OK otherwise. Unregistration
// removes the library of that version and locale 0, then every factory's keys, with the same codes.
HRESULT AfxDllRegisterServer(HINSTANCE hInstance, REFGUID libid);
HRESULT AfxDllUnregisterServer(REFGUID libid, WORD verMajor, WORD verMinor);

// Creates CLSID\{clsid}\Implemented Categories\{catid} with an empty default value.
BOOL AfxOleRegisterImplementedCategory(REFCLSID clsid, REFGUID catid);

// Component categories used by controls.
inline constexpr GUID CATID_SafeForScripting = {
    0x7DD95801, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};
inline constexpr GUID CATID_SafeForInitializing = {
    0x7DD95802, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};
