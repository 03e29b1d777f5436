// The chart's ordered collection of trends as the host sees it. Positions are 1-based. Dual
// interface; members in their published order.
#pragma once

#include "plotvia/IDispatch.h"
#include "plotvia/IKvTrend.h"

inline constexpr IID IID_IKvTrends = {
    0x6F4F9837, 0x6D52, 0x4A3F, {0x89, 0x81, 0xBB, 0x16, 0x65, 0xE0, 0x80, 0x88}};

class IKvTrends : public IDispatch {
public:
    virtual HRESULT get_Count(LONG* pVal) = 0;                      // DISPID 1
    virtual HRESULT get_Parent(IDispatch** pVal) = 0;               // 2: the chart
    virtual HRESULT get_Master(IKvTrend** pVal) = 0;                // 3
    virtual HRESULT put_Master(IKvTrend* newVal) = 0;               // 3
    virtual HRESULT Item(LONG Index, IKvTrend** pVal) = 0;          // 0
    virtual HRESULT ItemByHandle(LONG Handle, IKvTrend** pVal) = 0; // 10
    virtual HRESULT MoveByHandle(LONG Handle, LONG Position) = 0;   // 11
    virtual HRESULT Add(LONG Handle, IKvTrend** pVal) = 0;          // 12
    virtual HRESULT Remove(LONG Index) = 0;                         // 13
    virtual HRESULT RemoveByHandle(LONG Handle) = 0;                // 14
    virtual HRESULT RemoveAll() = 0;                                // 15
};
PLV_DECLARE_IID(IKvTrends, IID_IKvTrends);
