/*
 * Keeps the ordered list of a chart's datasets, finds them by position or handle, and composes the
 * texts a scooter shows at a pixel position. The list holds one reference to each dataset, taken
 * over at creation and given up in LetGo, which detaches the dataset from the chart first. Hosts
 * count positions from 1, while the internal methods count from 0. Changes to the list end in an
 * axis refresh. The dataset whose handle equals the master handle supplies the scooter's X, and
 * the others are read at that place.
 */
#include "datasets/KvDatasets.h"

#include "datasets/KvDataset.h"
#include "layout/KvChartServices.h"
#include "platform/ole/DispTable.h"
#include "plots/KvScooterInfo.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Id 0 is the OLE default member, so a host can index the collection directly without naming Item.
const CDispInterface kvDatasetsTable(
    IID_IKvDatasets, u"IKvDatasets",
    {
        DispGet(1, u"Count", &IKvDatasets::get_Count),
        DispGet(2, u"Parent", &IKvDatasets::get_Parent),
        DispMethod(0, u"Item", &IKvDatasets::Item, {u"Index"}),
        DispMethod(10, u"ItemByHandle", &IKvDatasets::ItemByHandle, {u"Handle"}),
        DispMethod(11, u"Add", &IKvDatasets::Add, {DispOptional(u"Position", -1)}),
        DispMethod(12, u"Remove", &IKvDatasets::Remove, {u"Index"}),
        DispMethod(13, u"RemoveByHandle", &IKvDatasets::RemoveByHandle, {u"Handle"}),
        DispMethod(14, u"RemoveAll", &IKvDatasets::RemoveAll),
        DispMethod(15, u"SetMasterDatasetHandle", &IKvDatasets::SetMasterDatasetHandle,
                   {u"Handle"}),
        DispMethod(16, u"MoveByHandle", &IKvDatasets::MoveByHandle, {u"Handle", u"Position"}),
    });

// A dataset's interface with a reference added, or no object and the status given.
HRESULT Hand(KvDataset* dataset, IKvDataset** out, HRESULT missing) {
    // A null result comes with the status the caller chose for a missing dataset; a found one
    // carries an extra reference that the host must release.
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (dataset == nullptr)
        return missing;
    *out = dataset->GetDatasetInterface();
    (*out)->AddRef();
    return S_OK;
}

// The dataset leaves the collection and its chart; a host that holds it keeps it detached.
void LetGo(KvDataset* dataset) {
    // Detaching has to come first: the release may destroy the dataset, after which the pointer
    // must not be used.
    dataset->SetChart(nullptr);
    dataset->ExternalRelease();
}

// Addresses do not fit 32 bits here, so generated handles come from a counter: non-zero, and
// unique among the datasets alive at the same time. They start high so that they do not meet
// the small handles hosts usually choose.
LONG NewHandle() {
    static ULONG next = 0x20000000u;
    // The first handle given out is 0x20000001. After 0xFFFFFFFF the counter wraps to 0, which is
    // replaced by 0x20000000 because AddDataset reads 0 as a request for a generated handle.
    if (++next == 0)
        next = 0x20000000u;
    return static_cast<LONG>(next);
}

} // namespace

KvDatasets::KvDatasets() {
    AddInterface<IKvDatasets>(&m_xDatasets);
    AddInterface<IDispatch>(&m_xDatasets);
    AddInterface<ISupportErrorInfo>(&m_xErrorInfo);
    EnableAutomation();
}

KvDatasets::~KvDatasets() {
    m_chart = nullptr; // no axis refresh while the chart goes away
    // Each dataset still has its own pointer to the chart and removes its plot from there, so the
    // chart's plot layers must outlive this collection.
    for (KvDataset* dataset : m_items)
        LetGo(dataset);
}

// ---- operations for the chart -------------------------------------------------------------

void KvDatasets::SetChart(KvChartServices* chart) {
    if (chart == m_chart)
        return;
    for (KvDataset* dataset : m_items)
        dataset->SetChart(chart);
    m_chart = chart;
}

// Reaches only the datasets present now; a later one takes the chart's colour when it is attached.
void KvDatasets::SetPlotBackColor(COLORREF color) {
    for (KvDataset* dataset : m_items)
        dataset->GetPlot().SetBackColor(color, false);
}

KvDataset* KvDatasets::GetAt(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)];
}

// With duplicate handles the first in list order wins. The index is written only on a match.
KvDataset* KvDatasets::FindByHandle(LONG handle, int* index) const {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->GetHandle() == handle) {
            if (index != nullptr)
                *index = static_cast<int>(i);
            return m_items[i];
        }
    }
    return nullptr;
}

void KvDatasets::RefreshAxes() {
    if (m_chart == nullptr)
        return;
    m_chart->UpdateValueAxis();
    m_chart->UpdateTimeAxis();
}

KvDataset* KvDatasets::AddDataset(LONG value) {
    KvDataset* dataset = new (std::nothrow) KvDataset;
    if (dataset == nullptr)
        return nullptr;
    if (!dataset->IsReady()) {
        // Drops the creator's reference, the only one so far, which destroys the half-made
        // dataset.
        dataset->ExternalRelease();
        return nullptr;
    }
    // The value given is used as the handle, not as a place in the list: the dataset is always
    // appended.
    dataset->SetHandle(value != 0 ? value : NewHandle());
    m_items.push_back(dataset);
    dataset->SetChart(m_chart);
    RefreshAxes();
    return dataset;
}

void KvDatasets::RemoveDatasetAt(int index) {
    KvDataset* dataset = GetAt(index);
    if (dataset == nullptr)
        return;
    // Erased before the release so that the list never holds a pointer to a destroyed dataset, and
    // the refresh below no longer finds it.
    m_items.erase(m_items.begin() + index);
    LetGo(dataset);
    RefreshAxes();
}

// ---- scooter texts --------------------------------------------------------------------------

double KvDatasets::MasterX(KvDataset* master, bool snap, int& x) {
    // When snapping, x is an output too: it is replaced by the position of the nearest point, and
    // the result is that point's own X. Otherwise x is only read.
    KvDatasetDrawObj& plot = master->GetPlot();
    if (!snap)
        return plot.XValueAt(x);
    double X = 0.0, y = 0.0;
    x = plot.NearestPoint(x, X, y);
    return X;
}

bool KvDatasets::SnappedValue(const KvDataset& dataset, double X, double& y) {
    const std::vector<double>& xs = dataset.GetXValues();
    const std::vector<double>& ys = dataset.GetYValues();
    const std::vector<std::uint8_t>& flags = dataset.GetPointFlags();
    const double whole = std::floor(X);
    // A half goes down: 2.5 gives 2, 2.6 gives 3 and -1.5 gives -2.
    const double rounded = X - whole > 0.5 ? whole + 1 : whole;
    // The exact X is tried first and the rounded one only if that gave nothing. Searching from the
    // end makes the last of several points with equal x count; if it is unflagged, the break ends
    // just this pass. With xs {1, 2, 2}, flags {1, 1, 0} and X = 2, both passes stop at the last
    // point and the result is false.
    for (double wanted : {X, rounded}) {
        for (std::size_t i = xs.size(); i-- > 0;) {
            if (xs[i] != wanted)
                continue;
            if (!flags[i])
                break; // the last point at that x decides
            y = ys[i];
            return true;
        }
    }
    return false;
}

void KvDatasets::GetScooterTexts(KvScooterInfo& info, bool snap) {
    info.label.clear();
    int x = info.x;
    double X = 0.0;
    if (KvDataset* master = FindByHandle(m_masterHandle)) {
        X = MasterX(master, snap, x);
        RECT L;
        master->GetPlot().GetLogicalRect(L);
        // Outside the plot's rectangle the scooter stays where it was, though the values below are
        // still read at the snapped x.
        if (snap && x >= L.left && x <= L.right)
            info.x = x; // the scooter stands on the master's point
    }
    for (KvDataset* dataset : m_items) {
        double value = 0.0;
        const bool has = dataset->GetPlot().ValueAtX(x, value);
        const bool shown = dataset->IsDatasetVisible() && dataset->GetShowsInfo();
        if (dataset->GetHandle() == m_masterHandle) {
            // MasterX may move its argument, so it works on a copy and x stays the same for the
            // datasets that follow.
            int again = x;
            X = MasterX(dataset, snap, again);
            if (shown)
                info.label = dataset->FormatNumber(X);
        }
        double Y = value;
        // A dataset with no point at the master's X gets no text when snapping. The label is set
        // before this test, so a master without a usable point still shows its X.
        if (snap && !SnappedValue(*dataset, X, Y))
            continue;
        if (!has || !shown)
            continue;
        std::u16string text = dataset->FormatNumber(Y);
        // An empty number text is not prefixed but is still added, which keeps texts and colours
        // paired by index.
        if (!text.empty())
            text = dataset->GetScooterBubbleLabel() + text;
        info.valueTexts.push_back(text);
        info.valueColors.push_back(dataset->GetColor());
    }
}

// ---- automation members -------------------------------------------------------------------

HRESULT KvDatasets::GetParent(IDispatch** chart) {
    return KvChartServices::HandChart(m_chart, chart);
}

HRESULT KvDatasets::Item(LONG index, IKvDataset** dataset) {
    // With three datasets, 1 to 3 are accepted; other indexes give a null object and E_POINTER.
    KvDataset* found = index >= 1 && index <= GetCount() ? GetAt(index - 1) : nullptr;
    return Hand(found, dataset, E_POINTER);
}

HRESULT KvDatasets::ItemByHandle(LONG handle, IKvDataset** dataset) {
    return Hand(FindByHandle(handle), dataset, E_FAIL);
}

HRESULT KvDatasets::Add(LONG position, IKvDataset** dataset) {
    // Tested before anything is created, so a bad call does not leave behind a dataset the host
    // never received.
    if (dataset == nullptr)
        return E_POINTER;
    *dataset = nullptr;
    return Hand(AddDataset(position), dataset, E_FAIL);
}

HRESULT KvDatasets::Remove(LONG index) {
    if (index < 1 || index > GetCount())
        return E_FAIL;
    RemoveDatasetAt(index - 1);
    return S_OK;
}

HRESULT KvDatasets::RemoveByHandle(LONG handle) {
    int index = 0;
    if (FindByHandle(handle, &index) == nullptr)
        return E_FAIL;
    RemoveDatasetAt(index);
    return S_OK;
}

HRESULT KvDatasets::RemoveAll() {
    std::vector<KvDataset*> items;
    // The list is emptied first, so code reached while the datasets are let go sees an empty
    // collection. One refresh at the end serves them all.
    items.swap(m_items);
    for (KvDataset* dataset : items)
        LetGo(dataset);
    RefreshAxes();
    return S_OK;
}

HRESULT KvDatasets::SetMasterDatasetHandle(LONG handle) {
    // The handle is not looked up here, so it may be set before its dataset exists. The match is
    // made by handle whenever scooter texts are built.
    m_masterHandle = handle;
    if (m_chart != nullptr)
        m_chart->UpdateTimeAxis();
    return S_OK;
}

HRESULT KvDatasets::MoveByHandle(LONG handle, LONG position) {
    int from = 0;
    KvDataset* dataset = FindByHandle(handle, &from);
    if (dataset == nullptr)
        return E_POINTER;
    m_items.erase(m_items.begin() + from);
    // The position counts from 1 in the list without the moved dataset. Of three datasets two
    // remain, so the range is 1 to 3: 0 moves to the front, and 3 or 99 to the end. The dataset's
    // reference and chart are untouched by the move.
    const LONG to = std::clamp<LONG>(position, 1, static_cast<LONG>(m_items.size()) + 1);
    m_items.insert(m_items.begin() + (to - 1), dataset);
    RefreshAxes(); // both axes list the datasets in order
    return S_OK;
}

HRESULT KvDatasets::XDatasets::get_Count(LONG* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = Outer()->GetCount();
    return S_OK;
}
