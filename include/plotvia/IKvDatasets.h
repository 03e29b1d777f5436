// The chart's collection of XY datasets for custom charts, as the host sees it. Positions are
// 1-based. The statuses for bad arguments differ from the trend collection's: Item answers
// E_POINTER, ItemByHandle, Remove and RemoveByHandle E_FAIL, MoveByHandle E_POINTER for an unknown
// handle. Dual interface; members in their published order, DISPIDs beside them.
#pragma once

#include "plotvia/IDispatch.h"
#include "plotvia/IKvDataset.h"

inline constexpr IID IID_IKvDatasets = {
    0xFE66A927, 0xC0AB, 0x41A0, {0x97, 0xFB, 0xA2, 0x4C, 0xE3, 0xD6, 0x13, 0x85}};

class IKvDatasets : public IDispatch {
public:
    virtual HRESULT get_Count(LONG* pVal) = 0;                        // DISPID 1
    virtual HRESULT get_Parent(IDispatch** pVal) = 0;                 // 2: the chart
    virtual HRESULT Item(LONG Index, IKvDataset** pVal) = 0;          // 0
    virtual HRESULT ItemByHandle(LONG Handle, IKvDataset** pVal) = 0; // 10
    // The new dataset's handle is Position unless that is 0 (the default gives -1), for which
    // a handle unique among the datasets is made. It always joins at the end.
    virtual HRESULT Add(LONG Position, IKvDataset** pVal) = 0; // 11
    virtual HRESULT Remove(LONG Index) = 0;                    // 12
    virtual HRESULT RemoveByHandle(LONG Handle) = 0;           // 13
    // The master handle stays.
    virtual HRESULT RemoveAll() = 0; // 14
    // The master dataset's x values label the scooter bubbles; any handle is taken.
    virtual HRESULT SetMasterDatasetHandle(LONG Handle) = 0; // 15
    // A position before the first or after the last moves the dataset to that end.
    virtual HRESULT MoveByHandle(LONG Handle, LONG Position) = 0; // 16
};
PLV_DECLARE_IID(IKvDatasets, IID_IKvDatasets);
