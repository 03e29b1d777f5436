// The time service's display settings. Created through its class factory (CLSID_KvTimeSettings,
// "Norvane.TimeSettings.1") once the time service's factories are registered (KvTimeModule).
#pragma once

#include "plotvia/IUnknown.h"

inline constexpr IID IID_IKvTimeSettings = {
    0x85019729, 0x0C46, 0x4181, {0xB8, 0x44, 0xC6, 0x7C, 0x6D, 0xFB, 0x72, 0x1B}};
inline constexpr CLSID CLSID_KvTimeSettings = {
    0x52F1344B, 0xD020, 0x4EAE, {0xB8, 0x9F, 0x7A, 0xF0, 0x01, 0xAB, 0xAA, 0x8A}};

class IKvTimeSettings : public IUnknown {
public:
    // True (-1): elapsed times of a day or more are written as total hours; false (0): as days
    // and hours. The user's setting, kept per user in the registry; true when never set.
    // E_POINTER for a null out pointer.
    virtual HRESULT GetElapsedAsHours(VARIANT_BOOL* elapsedAsHours) = 0;
    // Stores the user's setting (any non-zero value is true) for every instance. E_FAIL when the
    // registry cannot be written.
    virtual HRESULT SetElapsedAsHours(VARIANT_BOOL elapsedAsHours) = 0;

    // The format of the converter's texts (FormatFileTime): strftime-like, with %f and %1f..%7f
    // for fractions of a second (see KvTimeFormat). Empty (the default): "YYYY-MM-DD hh:mm:ss",
    // with ".mmm" when the instant has milliseconds. One setting for the whole process, shared by
    // every instance and not stored. The caller frees *format. E_POINTER for a null pointer.
    virtual HRESULT GetTimeFormat(BSTR* format) = 0;
    // A null text sets the default. E_INVALIDARG (nothing changed) for a format of more than 200
    // characters.
    virtual HRESULT SetTimeFormat(BSTR format) = 0;
    // The zone the converter's texts are written in: "" the process's local time (the default),
    // "UTC", or a zone of the system's zone database such as "Europe/Berlin". Shared and not
    // stored, as the format. E_POINTER for a null pointer.
    virtual HRESULT GetTimeZone(BSTR* zone) = 0;
    // E_INVALIDARG (nothing changed) for a zone that is not known.
    virtual HRESULT SetTimeZone(BSTR zone) = 0;
};
PLV_DECLARE_IID(IKvTimeSettings, IID_IKvTimeSettings);
