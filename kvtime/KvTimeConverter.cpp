/*
 * Offers the time service's conversions as an automation object: each method checks its out
 * pointer, leaves the work to KvTimeCalc or KvTimeFormat, and reports a refusal from them as
 * E_INVALIDARG.
 */
#include "kvtime/KvTimeConverter.h"

#include "kvtime/KvTimeCalc.h"
#include "kvtime/KvTimeFormat.h"
#include "plotvia/OleAuto.h"

KvTimeConverter::KvTimeConverter() {
    AddInterface<IKvTimeConverter>(&m_xTimeConverter);
}

HRESULT KvTimeConverter::XTimeConverter::FormatFileTime(LONGLONG fileTime, BSTR* text) {
    if (text == nullptr)
        return E_POINTER;
    std::u16string local;
    if (!KvTimeFormat::Write(fileTime, KvTimeFormat::CurrentFormat(), KvTimeFormat::CurrentZone(),
                             local))
        return E_INVALIDARG;
    // Held in a local until the allocation is known to have succeeded, so the caller's pointer is
    // written only together with S_OK.
    BSTR result = SysAllocStringU16(local);
    if (result == nullptr)
        return E_OUTOFMEMORY;
    *text = result;
    return S_OK;
}

HRESULT KvTimeConverter::XTimeConverter::DateToFileTime(DATE date, LONGLONG* fileTime) {
    if (fileTime == nullptr)
        return E_POINTER;
    return KvTimeCalc::DateToFileTime(date, *fileTime) ? S_OK : E_INVALIDARG;
}

HRESULT KvTimeConverter::XTimeConverter::FileTimeToDate(LONGLONG fileTime, DATE* date) {
    if (date == nullptr)
        return E_POINTER;
    return KvTimeCalc::FileTimeToDate(fileTime, *date) ? S_OK : E_INVALIDARG;
}
