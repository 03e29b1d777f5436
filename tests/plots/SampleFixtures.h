// Small sample sources for the plot and trend tests: a list of samples behind IKvSampleSource that
// counts how often its samples are read.
#pragma once

#include "plotvia/IKvSampleSource.h"
#include "plotvia/OleAuto.h"

#include <cfloat>
#include <cstdio>
#include <vector>

// When good is false, value is dropped: MakeSample leaves such a sample's VARIANT empty.
struct SampleRow {
    LONGLONG time;
    double value;
    bool good;
};

inline tagSampleStruct MakeSample(LONGLONG time, double value, bool good) {
    tagSampleStruct s{};
    s.time = time;
    VariantInit(&s.value);
    if (good) {
        s.value.vt = VT_R8;
        s.value.dblVal = value;
    }
    s.quality = good ? -1 : 0;
    s.isValid = good ? VARIANT_TRUE : VARIANT_FALSE;
    return s;
}

// Owned by the test that declares it: reference counting never frees it, so it must outlive every
// pointer handed out by QueryInterface.
class CountingSource : public IKvSampleSource {
public:
    explicit CountingSource(const std::vector<SampleRow>& rows) {
        for (const SampleRow& s : rows)
            samples.push_back(MakeSample(s.time, s.value, s.good));
    }
    std::vector<tagSampleStruct> samples;
    int reads = 0; // GetSample and GetItem calls
    ULONG refs = 1;

    HRESULT QueryInterface(REFIID iid, void** ppv) override {
        if (iid == IID_IUnknown || iid == IID_IKvSampleSource) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetCount(LONG* n) override {
        *n = static_cast<LONG>(samples.size());
        return S_OK;
    }
    // Positions count from 1, indexes from 0: position 1 reads samples[0], and position 0 becomes
    // index -1 and fails with E_INVALIDARG. The read is counted once, inside GetSample.
    HRESULT GetItem(LONG position, tagSampleStruct* s) override {
        return GetSample(position - 1, s);
    }
    HRESULT GetSampleForTime(LONGLONG, VARIANT_BOOL, tagSampleStruct*) override {
        return E_NOTIMPL;
    }
    HRESULT GetPositionForTime(LONGLONG, LONG*) override { return E_NOTIMPL; }
    // Bad samples are skipped. With no valid sample the result stays DBL_MAX, still with S_OK.
    HRESULT GetMinValue(double* v) override {
        *v = DBL_MAX;
        for (const tagSampleStruct& s : samples)
            if (s.isValid && s.value.dblVal < *v)
                *v = s.value.dblVal;
        return S_OK;
    }
    HRESULT GetMaxValue(double* v) override {
        *v = -DBL_MAX;
        for (const tagSampleStruct& s : samples)
            if (s.isValid && s.value.dblVal > *v)
                *v = s.value.dblVal;
        return S_OK;
    }
    HRESULT GetSample(LONG index, tagSampleStruct* s) override {
        // Counted before the range check, so a failed read counts too.
        ++reads;
        if (index < 0 || index >= static_cast<LONG>(samples.size()))
            return E_INVALIDARG;
        *s = samples[static_cast<size_t>(index)];
        // The assignment above also copied the VARIANT. VariantCopy clears its destination first,
        // so the copy is reset here without freeing anything that the stored sample still owns.
        VariantInit(&s->value);
        return VariantCopy(&s->value, &samples[static_cast<size_t>(index)].value);
    }
    HRESULT FormatValue(VARIANT value, BSTR* text) override {
        if (value.vt != VT_R8)
            return DISP_E_TYPEMISMATCH;
        char buffer[32];
        // One decimal: 12.34 becomes "12.3". Text beyond 31 characters is cut off.
        std::snprintf(buffer, sizeof buffer, "%.1f", value.dblVal);
        *text = SysAllocStringUtf8(buffer);
        return S_OK;
    }
};
