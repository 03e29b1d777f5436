// A source of samples for one tag: what a trend reads to draw, label and look up its data.
#pragma once

#include "plotvia/IUnknown.h"
#include "plotvia/KvSampleRecord.h"

// {38D92164-7AEC-4C20-8D59-E70D88D2135F}
inline constexpr IID IID_IKvSampleSource = {
    0x38D92164, 0x7AEC, 0x4C20, {0x8D, 0x59, 0xE7, 0x0D, 0x88, 0xD2, 0x13, 0x5F}};

// Samples are ordered by time. Each sample handed out is a copy the caller owns: clear its value
// (VariantClear) when done. Methods return E_POINTER for a missing out argument.
class IKvSampleSource : public IUnknown {
public:
    // Number of samples.
    virtual HRESULT GetCount(LONG* pCount) = 0;
    // The sample at a 1-based position; E_INVALIDARG outside 1..count.
    virtual HRESULT GetItem(LONG position, tagSampleStruct* pSample) = 0;
    // The sample that describes the instant time (a file time), stamped with that time: between
    // two samples, the earlier one's value (interpolate false) or the straight line between the
    // two (interpolate true; held at the earlier value when either is invalid); after the last
    // sample, the last value; before the first sample or without samples, a sample with no value
    // (S_FALSE).
    virtual HRESULT GetSampleForTime(LONGLONG time, VARIANT_BOOL interpolate,
                                     tagSampleStruct* pSample) = 0;
    // 1-based position of the sample nearest to time (the earlier one on a tie); 0 without
    // samples.
    virtual HRESULT GetPositionForTime(LONGLONG time, LONG* pPosition) = 0;
    // Smallest and largest valid value; without one, +1.7976931348623157e308 and
    // -1.7976931348623157e308 (the pair that stands for no data).
    virtual HRESULT GetMinValue(double* pValue) = 0;
    virtual HRESULT GetMaxValue(double* pValue) = 0;
    // The sample at a 0-based index; E_INVALIDARG outside 0..count-1.
    virtual HRESULT GetSample(LONG index, tagSampleStruct* pSample) = 0;
    // The value as the tag's display text (its decimals and unit); DISP_E_TYPEMISMATCH when the
    // value is not a number.
    virtual HRESULT FormatValue(VARIANT value, BSTR* pText) = 0;
};
PLV_DECLARE_IID(IKvSampleSource, IID_IKvSampleSource);

// {5B0E7F3A-2C41-4D8E-9A6F-31C2D8B4E7A0}
inline constexpr IID IID_IKvSampleBulkRead = {
    0x5B0E7F3A, 0x2C41, 0x4D8E, {0x9A, 0x6F, 0x31, 0xC2, 0xD8, 0xB4, 0xE7, 0xA0}};

// An optional extension a sample source may answer through QueryInterface: many samples in one
// call, as GetSample would hand them out one by one. Readers fall back to GetSample without it.
class IKvSampleBulkRead : public IUnknown {
public:
    // Writes the count samples from 0-based index first to pSamples (caller-owned copies, as
    // from GetSample). E_INVALIDARG when first..first+count-1 is not within 0..count-1 or count
    // is negative, E_POINTER for a missing array; on failure nothing is written.
    virtual HRESULT GetSamples(LONG first, LONG count, tagSampleStruct* pSamples) = 0;
};
PLV_DECLARE_IID(IKvSampleBulkRead, IID_IKvSampleBulkRead);

// {2AA59A52-B722-4F4E-A0DE-5A340022A3E7}
inline constexpr IID IID_IKvSampleBlock = {
    0x2AA59A52, 0xB722, 0x4F4E, {0xA0, 0xDE, 0x5A, 0x34, 0x00, 0x22, 0xA3, 0xE7}};

// A run of sample records that a source and its readers hold together. The records never change
// while anyone holds the block; their values are numbers or empty, so a reader neither clears
// nor copies them deeply.
class IKvSampleBlock : public IUnknown {
public:
    // The records in index order and their number; E_POINTER for a missing argument.
    virtual HRESULT GetRecords(const tagSampleStruct** ppRecords, LONG* pCount) = 0;
};
PLV_DECLARE_IID(IKvSampleBlock, IID_IKvSampleBlock);

// {9B2E9ABF-C51A-4F86-B561-E1710BEF5DA9}
inline constexpr IID IID_IKvSampleShare = {
    0x9B2E9ABF, 0xC51A, 0x4F86, {0xB5, 0x61, 0xE1, 0x71, 0x0B, 0xEF, 0x5D, 0xA9}};

// An optional extension of a source that keeps its samples as records: instead of copying them
// it hands out its block of them, with a reference. When the source changes its samples later,
// it changes a copy of its own, so a block already handed out stays as it was.
class IKvSampleShare : public IUnknown {
public:
    virtual HRESULT ShareSamples(IKvSampleBlock** ppBlock) = 0;
};
PLV_DECLARE_IID(IKvSampleShare, IID_IKvSampleShare);
