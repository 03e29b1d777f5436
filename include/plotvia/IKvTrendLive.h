// A trend's live data: samples added at the end of its source are taken without reading the
// others again, so a trend of a long history follows new samples at the cost of the new ones.
// A source that tells its readers of new samples (IKvSampleSourceEvents, as the in-memory source
// does) is followed by the trend itself; after adding to any other source the host calls
// AppendFromSource. Dual interface, reached by QueryInterface on a trend.
#pragma once

#include "plotvia/IDispatch.h"

// {9DA5C508-5F6A-4283-8D71-DAC7D408B5F5}
inline constexpr IID IID_IKvTrendLive = {
    0x9DA5C508, 0x5F6A, 0x4283, {0x8D, 0x71, 0xDA, 0xC7, 0xD4, 0x08, 0xB5, 0xF5}};

class IKvTrendLive : public IDispatch {
public:
    // Takes the samples the source holds beyond the trend's own (after those, in time order);
    // pTaken (optional) receives how many. When the source holds fewer than the trend, its
    // samples changed: the trend reads them all again, as InitFromSamples does, and pTaken is 0.
    // E_FAIL without a source.
    virtual HRESULT AppendFromSource(LONG* pTaken) = 0; // DISPID 1
    // Samples the trend holds.
    virtual HRESULT get_SampleCount(LONG* pCount) = 0; // 2
    // True when the trend's source tells it of new samples, so that AppendFromSource is not
    // needed.
    virtual HRESULT get_FollowsSource(VARIANT_BOOL* pFollows) = 0; // 3
};
PLV_DECLARE_IID(IKvTrendLive, IID_IKvTrendLive);
