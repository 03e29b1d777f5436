// Automation run-time functions: strings, variants and their coercion, safe arrays, dispatch
// through type information, and registered type libraries.
#pragma once

#include "plotvia/IDispatch.h"

#include <string>
#include <string_view>

// ---- BSTR -----------------------------------------------------------------------------------
BSTR SysAllocString(LPCOLESTR psz);              // null in, null out
BSTR SysAllocStringLen(LPCOLESTR pch, UINT cch); // pch may be null: cch zero characters
BSTR SysAllocStringByteLen(const char* psz, UINT len);
void SysFreeString(BSTR bstr); // null is fine
UINT SysStringLen(BSTR bstr);  // characters; 0 for null
UINT SysStringByteLen(BSTR bstr);
int SysReAllocString(BSTR* pbstr, LPCOLESTR psz);
// Conveniences for this code base: from and to standard strings.
BSTR SysAllocStringU16(std::u16string_view text);
BSTR SysAllocStringUtf8(std::string_view utf8);
std::u16string BstrToU16(BSTR bstr);
std::string BstrToUtf8(BSTR bstr);

// ---- VARIANT --------------------------------------------------------------------------------
void VariantInit(VARIANTARG* pvarg);
// Frees what the variant owns (text, array, interface reference) and leaves it empty.
// DISP_E_BADVARTYPE for an unknown type.
HRESULT VariantClear(VARIANTARG* pvarg);
// Deep copy (text duplicated, array copied, interface AddRef'd); pvargDest is cleared first.
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
// As VariantCopy, but a by-reference source is copied as the value it refers to.
HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc);
// Coerces pvarSrc (by-reference followed) to vt into pvargDest (which may be pvarSrc).
// Numbers convert with rounding half to even and range checks (DISP_E_OVERFLOW); booleans are
// -1/0 and any non-zero number is true; dates are days since 30 December 1899; text parses with
// the user's decimal separator ("True"/"False" for booleans) and bad text is DISP_E_TYPEMISMATCH;
// currency keeps four decimals; empty becomes 0 or empty text; null converts only to null.
// A dispatch source converts through its value property (DISPID_VALUE) unless
// VARIANT_NOVALUEPROP is given. lcid is ignored: the user's locale is used.
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags,
                          VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid,
                            USHORT wFlags, VARTYPE vt);

// Number and date to text and back, as VariantChangeType does them.
HRESULT VarBstrFromR8(double dblIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
HRESULT VarBstrFromDate(DATE dateIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
HRESULT VarBstrFromCy(CY cyIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
HRESULT VarR8FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, double* pdblOut);
HRESULT VarDateFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DATE* pdateOut);

// The decimal separator VariantChangeType uses: the user's (LOCALE_SDECIMAL), read on each call.
std::u16string VariantDecimalSeparator();

// ---- SAFEARRAY ------------------------------------------------------------------------------
// Element types: VT_I2, VT_I4, VT_R4, VT_R8, VT_CY, VT_DATE, VT_BSTR, VT_DISPATCH, VT_ERROR,
// VT_BOOL, VT_VARIANT, VT_UNKNOWN, VT_UI1 and the other plain integers. rgsabound lists the
// dimensions leftmost first (as callers pass them). Null on a bad type or size.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
HRESULT SafeArrayDestroy(SAFEARRAY* psa); // DISP_E_ARRAYISLOCKED while locked
UINT SafeArrayGetDim(SAFEARRAY* psa);
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound); // nDim is 1-based
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
// rgIndices lists one index per dimension, leftmost first; the leftmost index varies fastest in
// memory. DISP_E_BADINDEX when out of bounds.
// Get and Put copy: text is duplicated, interfaces AddRef'd, variants deep-copied. Put takes
// texts and interfaces as the value itself (a BSTR, an IUnknown*), other types by address; Get
// always writes through pv.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData);
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* psaboundNew); // rightmost dimension

// ---- dispatch through type information -------------------------------------------------------
HRESULT DispGetIDsOfNames(ITypeInfo* ptinfo, LPOLESTR* rgszNames, UINT cNames, DISPID* rgdispid);
HRESULT DispInvoke(void* _this, ITypeInfo* ptinfo, DISPID dispidMember, WORD wFlags,
                   DISPPARAMS* pparams, VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr);
// Reads a positional argument (0-based, in declaration order) coerced to vt, for hand-written
// Invoke code. DISP_E_PARAMNOTFOUND when missing, DISP_E_TYPEMISMATCH when not convertible.
HRESULT DispGetParam(DISPPARAMS* pdispparams, UINT position, VARTYPE vtTarg, VARIANT* pvarResult,
                     UINT* puArgErr);

// ---- type information for dispatch parts ----------------------------------------------------
// How a dispatch part finds the type information of its interface. The default looks the
// interface up among all member tables of the process (CDispInterface); a module may install
// its own (a cache over its type library). The provider returns one added reference or null.
using DispTypeInfoProvider = ITypeInfo* (*)(REFIID iid);
void SetDispTypeInfoProvider(DispTypeInfoProvider provider); // null restores the default
ITypeInfo* GetDispTypeInfo(REFIID iid);

// ---- registered type libraries ---------------------------------------------------------------
enum SYSKIND { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };
// Loads a type library defined in this process (CTypeLibrary) once it is registered (the key
// TypeLib\{libid}\major.minor under the classes root). TYPE_E_LIBNOTREGISTERED otherwise.
HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib);
// Writes the library's keys (name, path, flags, and Interface\{iid} for each interface).
HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir);
HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                          SYSKIND syskind);
