// The time service's converter: file times (100-ns ticks since 1 January 1601) to automation
// dates and back, and the display text of an instant. Created through its class factory
// (CLSID_KvTimeConverter, "Norvane.TimeConverter.1") once the time service's factories are
// registered (KvTimeModule).
#pragma once

#include "plotvia/IUnknown.h"

inline constexpr IID IID_IKvTimeConverter = {
    0xDCB32DF4, 0xABF7, 0x48FF, {0xA2, 0x7F, 0x7B, 0x87, 0xEA, 0xEC, 0x74, 0xF6}};
inline constexpr CLSID CLSID_KvTimeConverter = {
    0x12FCD0CF, 0x88D8, 0x4261, {0x8A, 0x4D, 0xAC, 0x7B, 0xD7, 0x52, 0x5E, 0xCA}};

class IKvTimeConverter : public IUnknown {
public:
    // The instant as wall-clock text in the settings' format and zone (IKvTimeSettings; by
    // default local time as "YYYY-MM-DD hh:mm:ss", ".mmm" added when the instant has
    // milliseconds); the caller frees *text with SysFreeString. E_POINTER for a null text,
    // E_INVALIDARG for a negative file time (*text is then untouched).
    virtual HRESULT FormatFileTime(LONGLONG fileTime, BSTR* text) = 0;
    // The same instant as a file time, to the nearest tick. E_POINTER for a null out pointer;
    // E_INVALIDARG (nothing written) for a date that is not finite or lies outside the file-time
    // range (before 1601).
    virtual HRESULT DateToFileTime(DATE date, LONGLONG* fileTime) = 0;
    // The same instant as a date, the inverse of DateToFileTime. E_POINTER for a null out
    // pointer, E_INVALIDARG (nothing written) for a negative file time.
    virtual HRESULT FileTimeToDate(LONGLONG fileTime, DATE* date) = 0;
};
PLV_DECLARE_IID(IKvTimeConverter, IID_IKvTimeConverter);
