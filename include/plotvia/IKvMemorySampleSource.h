// The automation interface of the in-memory sample source: a host fills it with samples and
// hands it to a trend, which reads it through IKvSampleSource.
#pragma once

#include "plotvia/IDispatch.h"

// {C6252C78-774E-46C5-B2B0-DC46F2E99F87}
inline constexpr IID IID_IKvMemorySampleSource = {
    0xC6252C78, 0x774E, 0x46C5, {0xB2, 0xB0, 0xDC, 0x46, 0xF2, 0xE9, 0x9F, 0x87}};
// {A1913A1D-57C2-47CE-A729-BFEF18F540D3}, programmatic identifier "Norvane.SampleSource.1"
inline constexpr CLSID CLSID_KvMemorySampleSource = {
    0xA1913A1D, 0x57C2, 0x47CE, {0xA7, 0x29, 0xBF, 0xEF, 0x18, 0xF5, 0x40, 0xD3}};

// Times are automation dates (days since 30 December 1899, UTC) except in the hidden file-time
// members; positions are 1-based.
class IKvMemorySampleSource : public IDispatch {
public:
    virtual HRESULT get_Count(LONG* pCount) = 0;       // 1
    virtual HRESULT get_Decimals(LONG* pDecimals) = 0; // 2
    virtual HRESULT put_Decimals(LONG decimals) = 0;   // 0..15, else E_INVALIDARG
    virtual HRESULT get_Unit(BSTR* pUnit) = 0;         // 3
    virtual HRESULT put_Unit(BSTR unit) = 0;
    // Adds a sample, kept in time order (after samples of the same time). A value that does not
    // convert to a number makes a sample without a value.
    virtual HRESULT Add(DATE time, VARIANT value, LONG quality) = 0;                 // 4
    virtual HRESULT AddFileTime(LONGLONG fileTime, VARIANT value, LONG quality) = 0; // 5
    virtual HRESULT Clear() = 0;                                                     // 6
    // The value describing that time (see IKvSampleSource::GetSampleForTime); empty when none.
    virtual HRESULT ValueAt(DATE time, VARIANT_BOOL interpolate, VARIANT* pValue) = 0; // 7
    virtual HRESULT PositionForTime(DATE time, LONG* pPosition) = 0;                   // 8
    virtual HRESULT get_MinValue(double* pValue) = 0;                                  // 9
    virtual HRESULT get_MaxValue(double* pValue) = 0;                                  // 10
    virtual HRESULT FormatValue(VARIANT value, BSTR* pText) = 0;                       // 11
    // Replaces the samples by the column tag of a CSV file (see KvCsvReader), and the unit by
    // the one the file names for it, if any; E_FAIL on bad input, E_INVALIDARG for an unknown
    // column, with the reason in LastError.
    virtual HRESULT LoadCsv(BSTR path, BSTR tag, LONG* pCount) = 0;       // 12
    virtual HRESULT get_LastError(BSTR* pText) = 0;                       // 13
    virtual HRESULT get_SampleTime(LONG position, DATE* pTime) = 0;       // 14
    virtual HRESULT get_SampleValue(LONG position, VARIANT* pValue) = 0;  // 15
    virtual HRESULT get_SampleQuality(LONG position, LONG* pQuality) = 0; // 16
};
PLV_DECLARE_IID(IKvMemorySampleSource, IID_IKvMemorySampleSource);
