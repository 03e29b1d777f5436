// The automation interface of a sample source that reads one tag of a database table (a SQLite
// file or a PostgreSQL server). On a time chart it hands its trend only the samples the plot's
// pixel columns show, asked of the database again for each new view (IKvSampleView); anywhere
// else every sample of its range.
#pragma once

#include "plotvia/IDispatch.h"

// {7FDC1307-32FB-4419-AA23-FADA5004E071}
inline constexpr IID IID_IKvTableSampleSource = {
    0x7FDC1307, 0x32FB, 0x4419, {0xAA, 0x23, 0xFA, 0xDA, 0x50, 0x04, 0xE0, 0x71}};

class IKvTableSampleSource : public IDispatch {
public:
    virtual HRESULT get_Tag(BSTR* pTag) = 0;           // 1
    virtual HRESULT get_Decimals(LONG* pDecimals) = 0; // 2: of FormatValue
    virtual HRESULT put_Decimals(LONG decimals) = 0;   // 0..15, else E_INVALIDARG
    virtual HRESULT get_Unit(BSTR* pUnit) = 0;         // 3: written after the value
    virtual HRESULT put_Unit(BSTR unit) = 0;
    virtual HRESULT get_Count(LONG* pCount) = 0; // 4: the samples held now
    // 5: rows that left the database for this source so far (samples, and aggregated rows that
    // stand for many), as a double.
    virtual HRESULT get_RowsFetched(double* pRows) = 0;
    // 6: why the last read failed; empty when it did not.
    virtual HRESULT get_LastError(BSTR* pText) = 0;
};
PLV_DECLARE_IID(IKvTableSampleSource, IID_IKvTableSampleSource);
