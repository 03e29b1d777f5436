// The chart's ordered collection of XY datasets: creates them, gives each a handle, keeps their
// order, attaches them to the chart, remembers the master dataset (whose x values label a
// scooter's bubble) and gathers the scooter texts of all datasets. It holds one reference on each
// dataset; a host may hold more, and a dataset it keeps after removal leaves the chart.
#pragma once

#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CInterfacePart.h"
#include "platform/ole/CSupportErrorInfoPart.h"
#include "plotvia/IKvDatasets.h"
#include "plotvia/IKvPlotvia.h"

#include <vector>

class KvChartServices;
class KvDataset;
struct KvScooterInfo;

class KvDatasets : public CCmdTarget {
public:
    // ---- construction: one reference, the creator's (the chart) -----------------------------
    KvDatasets();
    ~KvDatasets() override; // lets go of every dataset

    // The automation interface (also the object's IDispatch), without an added reference.
    IKvDatasets* GetDatasetsInterface() { return &m_xDatasets; }

    // ---- operations for the chart ---------------------------------------------------------
    void SetChart(KvChartServices* chart);
    void SetPlotBackColor(COLORREF color);
    LONG GetMasterHandle() const { return m_masterHandle; }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // 0-based; null outside the collection.
    KvDataset* GetAt(int index) const;
    // The first dataset with the handle, or null.
    KvDataset* FindByHandle(LONG handle, int* index = nullptr) const;
    // Creates, appends and attaches a dataset whose handle is value (a new unique one for 0);
    // null when it could not be made.
    KvDataset* AddDataset(LONG value);
    void RemoveDatasetAt(int index);
    // The bubble texts of an XY or custom chart for a scooter at the record's logical x: the
    // master dataset's x as the label and one line per dataset with a value there. With snap,
    // the scooter moves to the master's nearest point and each dataset shows its value at that
    // point's x.
    void GetScooterTexts(KvScooterInfo& info, bool snap);

    // ---- automation members (IKvDatasets forwards here) -------------------------------------
    HRESULT GetParent(IDispatch** chart);
    HRESULT Item(LONG index, IKvDataset** dataset);
    HRESULT ItemByHandle(LONG handle, IKvDataset** dataset);
    HRESULT Add(LONG position, IKvDataset** dataset);
    HRESULT Remove(LONG index);
    HRESULT RemoveByHandle(LONG handle);
    HRESULT RemoveAll();
    HRESULT SetMasterDatasetHandle(LONG handle);
    HRESULT MoveByHandle(LONG handle, LONG position);

    class XDatasets : public CInterfacePart<KvDatasets, IKvDatasets> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_Count(LONG* pVal) override;
        HRESULT get_Parent(IDispatch** pVal) override { return Outer()->GetParent(pVal); }
        HRESULT Item(LONG Index, IKvDataset** pVal) override { return Outer()->Item(Index, pVal); }
        HRESULT ItemByHandle(LONG Handle, IKvDataset** pVal) override {
            return Outer()->ItemByHandle(Handle, pVal);
        }
        HRESULT Add(LONG Position, IKvDataset** pVal) override {
            return Outer()->Add(Position, pVal);
        }
        HRESULT Remove(LONG Index) override { return Outer()->Remove(Index); }
        HRESULT RemoveByHandle(LONG Handle) override { return Outer()->RemoveByHandle(Handle); }
        HRESULT RemoveAll() override { return Outer()->RemoveAll(); }
        HRESULT SetMasterDatasetHandle(LONG Handle) override {
            return Outer()->SetMasterDatasetHandle(Handle);
        }
        HRESULT MoveByHandle(LONG Handle, LONG Position) override {
            return Outer()->MoveByHandle(Handle, Position);
        }
    };

private:
    void RefreshAxes();
    // The master's x at logical x: snapped to its nearest point (which then replaces x), or
    // read through its x mapping.
    static double MasterX(KvDataset* master, bool snap, int& x);
    // The value a dataset shows for a snapped scooter at master x X: its point at X, else (as
    // for whole-number x values) at X rounded; false where it has none.
    static bool SnappedValue(const KvDataset& dataset, double X, double& y);

    KvChartServices* m_chart = nullptr;
    LONG m_masterHandle = 0;
    std::vector<KvDataset*> m_items;

    XDatasets m_xDatasets{this};
    CSupportErrorInfoPart<KvDatasets> m_xErrorInfo{this, IID_IKvPlotvia};
};
