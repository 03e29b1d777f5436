// Object creation by class or programmatic identifier, identifier text forms, task memory and
// the current time.
#pragma once

#include "plotvia/IUnknown.h"

#include <functional>
#include <string>

// ---- identifiers as text ---------------------------------------------------------------------
// Braced form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal. Returns the
// characters written including the terminating zero (39), or 0 when cchMax is too small.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
std::u16string GuidToString(REFGUID rguid);
// Parses the braced form (either case). CO_E_CLASSSTRING / E_INVALIDARG on bad text.
HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid);
HRESULT IIDFromString(LPCOLESTR lpsz, IID* lpiid);
// Task memory, freed by the receiver.
void* CoTaskMemAlloc(size_t cb);
void CoTaskMemFree(void* pv);
HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz); // free with CoTaskMemFree

// ---- creation --------------------------------------------------------------------------------
// The registered class of a programmatic identifier ("Norvane.Trend.1"): the classes root key
// <ProgID>\CLSID, else a class factory of this process with that identifier.
// CO_E_CLASSSTRING when neither knows it.
HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid);
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID); // free with CoTaskMemFree
// Class factories of this process (COleObjectFactory). REGDB_E_CLASSNOTREG for an unknown
// class, CLASS_E_NOAGGREGATION when pUnkOuter is given.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void* pvReserved, REFIID riid,
                         void** ppv);
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                         void** ppv);
HRESULT CoInitialize(void* pvReserved); // nothing to set up; S_OK
void CoUninitialize();

// ---- time ------------------------------------------------------------------------------------
// The current time as a file time (UTC). Tests can replace the clock; an empty hook restores it.
HRESULT CoFileTimeNow(FILETIME* lpFileTime);
void SetCoFileTimeNowHook(std::function<FILETIME()> hook);
