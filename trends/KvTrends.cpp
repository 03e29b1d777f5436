/*
 * Keeps a chart's trends in order and answers for them, to the chart directly and to hosts through
 * automation. Host calls enter XTrends, which forwards to KvTrends members that check the
 * arguments, turn 1-based indexes and handles into list places, and end in AddTrend, RemoveTrendAt
 * or SetMaster. m_items carries the order and the collection's references. m_master and
 * m_axisTrends point at the same trends without references of their own, so code that changes
 * m_items must bring both into step. Without a chart the list still works, and the axis refreshes
 * are skipped.
 */
#include "trends/KvTrends.h"

#include "datasets/KvBars.h"
#include "layout/KvChartServices.h"
#include "layout/KvOverlayCollection.h"
#include "platform/ole/DispTable.h"
#include "plots/KvScooterInfo.h"
#include "plotvia/KvChartEnums.h"
#include "scales/KvScale.h"
#include "scales/KvTimeScale.h"
#include "trends/KvTrend.h"

#include <algorithm>
#include <new>

namespace {

// Id 0 makes Item the default member, and the two Master entries share id 3 because they are one
// property. Add's Handle may be left out; it then arrives as 0, which AddTrend replaces with a
// generated handle.
const CDispInterface kvTrendsTable(
    IID_IKvTrends, u"IKvTrends",
    {
        DispGet(1, u"Count", &IKvTrends::get_Count),
        DispGet(2, u"Parent", &IKvTrends::get_Parent),
        DispGet(3, u"Master", &IKvTrends::get_Master),
        DispPut(3, u"Master", &IKvTrends::put_Master),
        DispMethod(0, u"Item", &IKvTrends::Item, {u"Index"}),
        DispMethod(10, u"ItemByHandle", &IKvTrends::ItemByHandle, {u"Handle"}),
        DispMethod(11, u"MoveByHandle", &IKvTrends::MoveByHandle, {u"Handle", u"Position"}),
        DispMethod(12, u"Add", &IKvTrends::Add, {DispOptional(u"Handle", 0)}),
        DispMethod(13, u"Remove", &IKvTrends::Remove, {u"Index"}),
        DispMethod(14, u"RemoveByHandle", &IKvTrends::RemoveByHandle, {u"Handle"}),
        DispMethod(15, u"RemoveAll", &IKvTrends::RemoveAll),
    });

// Hands out a trend's interface with a reference added, or no object.
HRESULT Hand(KvTrend* trend, IKvTrend** out, HRESULT missing) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // The caller chooses the failure code: E_POINTER for an index or handle that finds nothing,
    // E_FAIL for no master or a trend that could not be created. The out argument is null by then,
    // so a failed call leaves no stale pointer.
    if (trend == nullptr)
        return missing;
    *out = trend->GetTrendInterface();
    (*out)->AddRef();
    return S_OK;
}

} // namespace

KvTrends::KvTrends() {
    AddInterface<IKvTrends>(&m_xTrends);
    AddInterface<IDispatch>(&m_xTrends);
    EnableAutomation();
}

KvTrends::~KvTrends() {
    m_chart = nullptr; // no axis refresh while the chart goes away
    RemoveAll();
}

// Addresses do not fit 32 bits here, so generated handles come from a counter: non-zero, and
// unique among the trends alive at the same time. They start high so that they do not meet the
// small handles hosts usually choose.
LONG KvTrends::NewHandle() {
    static ULONG next = 0x10000000u;
    // Past 0xFFFFFFFF the counter wraps to 0, which AddTrend reads as a request for a handle, so
    // it restarts at 0x10000000. The first handle given is 0x10000001; from 0x80000000 on they are
    // negative as LONG.
    if (++next == 0)
        next = 0x10000000u;
    return static_cast<LONG>(next);
}

void KvTrends::SetChart(KvChartServices* chart) {
    if (chart == m_chart)
        return;
    // GetChart still returns the previous chart while the trends are being switched over.
    for (KvTrend* trend : m_items)
        trend->SetChart(chart);
    m_chart = chart;
}

void KvTrends::SetPlotBackColor(COLORREF color) {
    // Kept as well as passed on, so that AddTrend can give the same colour to trends made later.
    m_plotBackColor = color;
    for (KvTrend* trend : m_items)
        trend->SetPlotBackColor(color);
}

void KvTrends::RefreshViews(bool forPrint) {
    for (KvTrend* trend : m_items)
        trend->RefreshView(forPrint);
}

KvTrend* KvTrends::GetAt(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_items[static_cast<size_t>(index)];
}

// The index is written only on a match. AddTrend accepts a handle already in use, so of two trends
// with handle 7 the one earlier in the order is found, and moving either can change which one that
// is.
KvTrend* KvTrends::FindByHandle(LONG handle, int* index) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->GetHandle() == handle) {
            if (index != nullptr)
                *index = static_cast<int>(i);
            return m_items[i];
        }
    }
    return nullptr;
}

// Rebuilt only when the flag is down. The reference is to the member itself, so adding, removing
// or hiding trends while walking it can invalidate the walk.
const std::vector<KvTrend*>& KvTrends::GetAxisTrends() {
    if (!m_axisTrendsKnown) {
        m_axisTrends.clear();
        for (KvTrend* trend : m_items)
            if (trend->ShowsValueAxis())
                m_axisTrends.push_back(trend);
        m_axisTrendsKnown = true;
    }
    return m_axisTrends;
}

// A trend that stops showing its axis leaves the list; one that starts needs its place in the
// order, found at the next read.
void KvTrends::AxisShownChanged(KvTrend* trend) {
    if (!m_axisTrendsKnown)
        return;
    const auto listed = std::find(m_axisTrends.begin(), m_axisTrends.end(), trend);
    const bool shows = trend->ShowsValueAxis();
    if (shows && listed == m_axisTrends.end())
        m_axisTrendsKnown = false;
    else if (!shows && listed != m_axisTrends.end())
        m_axisTrends.erase(listed);
}

void KvTrends::RefreshAxes() {
    // RemoveAll relies on this check when the destructor calls it with the chart already set to
    // null.
    if (m_chart == nullptr)
        return;
    m_chart->UpdateValueAxis();
    m_chart->UpdateTimeAxis();
}

KvTrend* KvTrends::AddTrend(LONG handle) {
    KvTrend* trend = new (std::nothrow) KvTrend;
    if (trend == nullptr)
        return nullptr;
    // The handle is set before the trend enters the list, where FindByHandle can meet it.
    trend->SetHandle(handle != 0 ? handle : NewHandle());
    m_items.push_back(trend);
    if (m_axisTrendsKnown && trend->ShowsValueAxis())
        m_axisTrends.push_back(trend); // the last in the collection, the last with an axis
    trend->SetCollection(this);
    trend->SetChart(m_chart);
    trend->SetPlotBackColor(m_plotBackColor);
    // The first trend becomes master by itself. This follows SetChart and the colour because on an
    // XY chart SetMaster puts the trend to work at once.
    if (m_items.size() == 1)
        SetMaster(trend);
    // A new trend on an XY chart takes the master's value range as its x range. Equal start and
    // stop values span nothing and are not passed on.
    if (m_chart != nullptr && m_chart->GetPlotType() == kvcXYChart && m_master != nullptr) {
        const double start = m_master->GetValueScale()->GetStartValue();
        const double stop = m_master->GetValueScale()->GetStopValue();
        if (start != stop)
            trend->SetXYRange(start, stop);
    }
    RefreshAxes();
    return trend;
}

void KvTrends::RemoveTrendAt(int index) {
    KvTrend* trend = GetAt(index);
    if (trend == nullptr)
        return;
    // Out of both lists before a new master is chosen, so the first remaining trend cannot be the
    // removed one: with A, B, C and A as master, removing A makes B the master. The axis list
    // keeps its order, so it needs no rebuild.
    m_items.erase(m_items.begin() + index);
    std::erase(m_axisTrends, trend);
    if (trend == m_master)
        SetMaster(m_items.empty() ? nullptr : m_items.front());
    // A trend the host still holds leaves the chart with the collection: left attached, it
    // would point at the chart after the chart is gone.
    trend->SetChart(nullptr);
    trend->SetCollection(nullptr);
    // Last, because this may drop the final reference and the calls above still use the trend.
    trend->ExternalRelease();
    RefreshAxes();
}

void KvTrends::RemoveAll() {
    std::vector<KvTrend*> items;
    // The collection is already empty while the trends detach, so a call back into it finds no
    // half-removed entries. The master is cleared directly, since going through RemoveTrendAt
    // would name a successor for each master removed.
    items.swap(m_items);
    m_axisTrends.clear();
    m_axisTrendsKnown = true;
    m_master = nullptr;
    for (KvTrend* trend : items) {
        trend->SetChart(nullptr);
        trend->SetCollection(nullptr);
        trend->ExternalRelease();
    }
    RefreshAxes();
}

// Stores the pointer without checking that the trend belongs to the collection; PutMaster checks
// that for hosts. Only an XY chart needs more, as its x axis shows the master's values.
void KvTrends::SetMaster(KvTrend* trend) {
    m_master = trend;
    if (trend == nullptr || m_chart == nullptr || m_chart->GetPlotType() != kvcXYChart)
        return;
    for (KvTrend* t : m_items) {
        t->ReadXYOption();
        if (t->IsAutoscaleOn())
            t->ApplyAutoscale(true);
    }
    // Read after the loop, so that a range autoscaling has just given the master is the one the
    // chart gets. The plots are rebuilt last, once ranges and axes are set.
    m_chart->SetXYRange(trend->GetValueScale()->GetStartValue(),
                        trend->GetValueScale()->GetStopValue());
    m_chart->UpdateTimeAxis();
    m_chart->UpdateValueAxis();
    m_chart->RebuildXYPlots();
}

// ---- automation members -------------------------------------------------------------------

HRESULT KvTrends::GetParent(IDispatch** chart) {
    if (chart == nullptr)
        return E_POINTER;
    *chart = m_chart != nullptr ? m_chart->GetChartDispatch() : nullptr;
    return *chart != nullptr ? S_OK : E_FAIL;
}

HRESULT KvTrends::GetMasterInterface(IKvTrend** trend) {
    return Hand(m_master, trend, E_FAIL);
}

HRESULT KvTrends::PutMaster(IKvTrend* trend) {
    // Matched by interface pointer, so a trend of another collection is refused without being
    // called.
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [trend](KvTrend* t) { return t->GetTrendInterface() == trend; });
    if (trend == nullptr || it == m_items.end())
        return E_POINTER;
    SetMaster(*it);
    return S_OK;
}

HRESULT KvTrends::Item(LONG index, IKvTrend** trend) {
    // The lower bound is tested before subtracting, as the smallest LONG less 1 would overflow.
    // With three trends, index 3 reads place 2, and index 4 gets null from GetAt and so E_POINTER.
    return Hand(index >= 1 ? GetAt(index - 1) : nullptr, trend, E_POINTER);
}

HRESULT KvTrends::ItemByHandle(LONG handle, IKvTrend** trend) {
    return Hand(FindByHandle(handle), trend, E_POINTER);
}

// A position outside 1..Count is taken as the nearest end.
HRESULT KvTrends::MoveByHandle(LONG handle, LONG position) {
    int from = 0;
    KvTrend* trend = FindByHandle(handle, &from);
    if (trend == nullptr)
        return E_POINTER;
    m_axisTrendsKnown = false; // the order changes
    m_items.erase(m_items.begin() + from);
    // The limit is taken after the erase, so size plus 1 is the full count and the position is the
    // trend's final place. Moving B in A, B, C, D to 9 gives 4 and the order A, C, D, B; moving it
    // to 3 gives A, C, B, D.
    const LONG to = std::clamp<LONG>(position, 1, static_cast<LONG>(m_items.size()) + 1);
    m_items.insert(m_items.begin() + (to - 1), trend);
    if (m_chart != nullptr)
        m_chart->UpdateValueAxis();
    return S_OK;
}

HRESULT KvTrends::Add(LONG handle, IKvTrend** trend) {
    if (trend == nullptr)
        return E_POINTER;
    *trend = nullptr;
    // The out argument is checked before this, so no trend is added that the caller could not
    // receive. The caller's reference comes on top of the collection's.
    return Hand(AddTrend(handle), trend, E_FAIL);
}

HRESULT KvTrends::Remove(LONG index) {
    // RemoveTrendAt ignores a bad index silently, so the error for the host has to come from here.
    if (index < 1 || index > GetCount())
        return E_POINTER;
    RemoveTrendAt(index - 1);
    return S_OK;
}

HRESULT KvTrends::RemoveByHandle(LONG handle) {
    int index = 0;
    KvTrend* trend = FindByHandle(handle, &index);
    if (trend == nullptr)
        return E_POINTER;
    // Remove has no such step. It must come first, since the trend may be gone after
    // RemoveTrendAt.
    trend->ClearData();
    RemoveTrendAt(index);
    return S_OK;
}

// ---- IKvTrends ----------------------------------------------------------------------------

HRESULT KvTrends::XTrends::get_Count(LONG* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = Outer()->GetCount();
    return S_OK;
}
HRESULT KvTrends::XTrends::get_Parent(IDispatch** pVal) {
    return Outer()->GetParent(pVal);
}
HRESULT KvTrends::XTrends::get_Master(IKvTrend** pVal) {
    return Outer()->GetMasterInterface(pVal);
}
HRESULT KvTrends::XTrends::put_Master(IKvTrend* newVal) {
    return Outer()->PutMaster(newVal);
}
HRESULT KvTrends::XTrends::Item(LONG Index, IKvTrend** pVal) {
    return Outer()->Item(Index, pVal);
}
HRESULT KvTrends::XTrends::ItemByHandle(LONG Handle, IKvTrend** pVal) {
    return Outer()->ItemByHandle(Handle, pVal);
}
HRESULT KvTrends::XTrends::MoveByHandle(LONG Handle, LONG Position) {
    return Outer()->MoveByHandle(Handle, Position);
}
HRESULT KvTrends::XTrends::Add(LONG Handle, IKvTrend** pVal) {
    return Outer()->Add(Handle, pVal);
}
HRESULT KvTrends::XTrends::Remove(LONG Index) {
    return Outer()->Remove(Index);
}
HRESULT KvTrends::XTrends::RemoveByHandle(LONG Handle) {
    return Outer()->RemoveByHandle(Handle);
}
HRESULT KvTrends::XTrends::RemoveAll() {
    Outer()->RemoveAll();
    return S_OK;
}

// ---- scooter texts ------------------------------------------------------------------------

void KvTrends::GetScooterTexts(LONGLONG time, KvScooterInfo& info) {
    if (m_chart == nullptr)
        return;
    const LONGLONG chartStart = m_chart->GetChartTimeScale()->GetStartFileTime();
    for (KvTrend* trend : m_items) {
        if (!trend->IsTrendVisible() || !trend->GetShowsInfo())
            continue;
        // Keeps the distance from the start of the scale: with the chart starting at 1000 and the
        // trend at 400, time 1250 becomes 650, which is 250 after either start.
        const LONGLONG own = time + (trend->GetTimeScale()->GetStartFileTime() - chartStart);
        std::u16string text;
        COLORREF color = 0;
        if (trend->GetBubbleText(own, text, color)) {
            // Text and colour are added in pairs, so the same index in both lists belongs to one
            // trend. Entries already in info stay.
            info.valueTexts.push_back(text);
            info.valueColors.push_back(color);
        }
    }
}

// Every trend starts from "?": a trend without a text of its own never shows another's value.
void KvTrends::GetScooterTextsAtPixel(int x, KvScooterInfo& info) {
    info.label.clear();
    if (m_master != nullptr)
        info.label = m_master->GetHistogramBars()->GetBarLabelAtPixel(x);
    // The text is carried from one trend to the next: a trend that writes none (on an XY chart)
    // repeats the line before it, "?" at first.
    std::u16string text = u"?";
    COLORREF color = 0x2000000;
    for (KvTrend* trend : m_items) {
        if (!trend->IsTrendVisible() || !trend->GetShowsInfo())
            continue;
        // The trend sets its own colour on every call, even when it leaves the text as it was.
        trend->GetValueTextAtPixel(x, text, color);
        info.valueTexts.push_back(text);
        info.valueColors.push_back(color);
    }
}
