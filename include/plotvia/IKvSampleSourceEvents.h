// What a sample source that grows tells its readers, through its connection point for this
// interface: samples were added at its end (a reader takes just those), or its samples changed
// in any other way (a reader reads them all again). Delivered synchronously to every connected
// sink, on the thread that changed the source.
#pragma once

#include "plotvia/IUnknown.h"

// {6494929D-72DA-4558-8FCD-E804862B2BAD}
inline constexpr IID IID_IKvSampleSourceEvents = {
    0x6494929D, 0x72DA, 0x4558, {0x8F, 0xCD, 0xE8, 0x04, 0x86, 0x2B, 0x2B, 0xAD}};

class IKvSampleSourceEvents : public IUnknown {
public:
    // Count samples now follow the ones the source held before, which are unchanged; the source
    // holds first + Count samples (first 0-based).
    virtual HRESULT SamplesAppended(LONG First, LONG Count) = 0;
    // Samples were inserted before the last one, removed or replaced.
    virtual HRESULT SamplesChanged() = 0;
};
PLV_DECLARE_IID(IKvSampleSourceEvents, IID_IKvSampleSourceEvents);
