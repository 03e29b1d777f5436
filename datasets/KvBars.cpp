/*
 * Keeps a list of bars, their value scale and the plot that draws them in step. Edits by a host
 * end in Refresh, which copies values and colours out of the bars and hands them to the plot. A
 * new scale range takes another path: the scale raises an event, and the sink here passes the
 * range to the plot. Automation positions count from 1, while the inner methods and the plot count
 * from 0.
 */
#include "datasets/KvBars.h"

#include "datasets/KvBar.h"
#include "layout/KvChartServices.h"
#include "layout/KvOverlayCollection.h"
#include "module/KvAutomationFactory.h"
#include "platform/ole/AfxOle.h"
#include "platform/ole/DispTable.h"
#include "platform/win/WinUser.h"
#include "scales/KvScale.h"

#include <cstdio>
#include <exception>
#include <new>

namespace {

// The Boolean members state their type because VARIANT_BOOL is a plain short to C++. Number 0
// makes Item the default member, and an Add without an index passes -1, which appends.
const CDispInterface
    kvChartBarsTable(IID_IKvChartBars, u"IKvChartBars",
                     {
                         DispGet(1, u"Count", &IKvChartBars::get_Count),
                         DispGet(2, u"Parent", &IKvChartBars::get_Parent),
                         DispGet(3, u"ValueScale", &IKvChartBars::get_ValueScale),
                         DispGet(4, u"IsVisible", &IKvChartBars::get_IsVisible).Type(VT_BOOL),
                         DispPut(4, u"IsVisible", &IKvChartBars::put_IsVisible).Type(VT_BOOL),
                         DispGet(5, u"IsUpdating", &IKvChartBars::get_IsUpdating).Type(VT_BOOL),
                         DispPut(5, u"IsUpdating", &IKvChartBars::put_IsUpdating).Type(VT_BOOL),
                         DispMethod(0, u"Item", &IKvChartBars::Item, {u"Index"}),
                         DispMethod(11, u"Add", &IKvChartBars::Add, {DispOptional(u"Index", -1)}),
                         DispMethod(12, u"Remove", &IKvChartBars::Remove, {u"Index"}),
                         DispMethod(13, u"RemoveAll", &IKvChartBars::RemoveAll),
                         DispMethod(14, u"GetMin", &IKvChartBars::GetMin),
                         DispMethod(15, u"GetMax", &IKvChartBars::GetMax),
                     });

template <class T> HRESULT Store(T* out, T value) {
    if (out == nullptr)
        return E_POINTER;
    *out = value;
    return S_OK;
}

// VARIANT_TRUE is -1 while TRUE is 1, so the flag is mapped and not cast.
VARIANT_BOOL AsVariantBool(BOOL v) {
    return v ? VARIANT_TRUE : VARIANT_FALSE;
}

// A bar's interface with a reference added, or no object and the status given.
HRESULT Hand(KvBar* bar, IKvChartBar** out, HRESULT missing) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (bar == nullptr)
        return missing;
    *out = bar->GetBarInterface();
    (*out)->AddRef();
    return S_OK;
}

// The bar leaves the collection; a host that holds it keeps a detached bar.
void LetGo(KvBar* bar) {
    // The owner is cleared first because the release may destroy the bar. A bar that survives must
    // not keep a pointer to a collection that may go before it.
    bar->SetOwner(nullptr);
    bar->ExternalRelease();
}

KvAutomationFactory kvBarsFactory(CLSID_KvBars, u"Norvane.ChartBars.1", u"KvBars Object",
                                  [] { return static_cast<CCmdTarget*>(new KvBars); });

} // namespace

// ---- construction -------------------------------------------------------------------------

KvBars::KvBars() {
    AddInterface<IKvChartBars>(&m_xBars);
    AddInterface<IDispatch>(&m_xBars);
    AddInterface<IKvChartScaleEvents>(&m_xScaleEvents);
    AddInterface<ISupportErrorInfo>(&m_xErrorInfo);
    EnableAutomation();
    m_valueScale = new KvScale;
    // The range is set before the sink is connected, so this first change sends no event; the plot
    // already has the same range.
    m_valueScale->SetRangeValues(m_plot.GetBottomValue(), m_plot.GetTopValue());
    try {
        // FALSE keeps the connection from adding a reference to the sink. The collection owns the
        // scale, so a counted reference back would keep both alive for good.
        AfxConnectionAdvise(m_valueScale->GetChartScale(), IID_IKvChartScaleEvents, &m_xScaleEvents,
                            FALSE, &m_scaleCookie);
    } catch (const std::exception&) {
        MessageBoxW(nullptr, u"Could not connect to scales", nullptr, MB_OK);
    }
}

KvBars::~KvBars() {
    // The plot is a member that dies with this object, so it must leave the chart's layers first.
    SetChart(nullptr);
    for (KvBar* bar : m_items)
        LetGo(bar);
    m_items.clear();
    // A zero cookie means the connection was never made. Disconnecting needs the scale, so it
    // comes before the scale's release, and FALSE matches the connecting call to keep the counts
    // balanced.
    if (m_scaleCookie != 0)
        AfxConnectionUnadvise(m_valueScale->GetChartScale(), IID_IKvChartScaleEvents,
                              &m_xScaleEvents, FALSE, m_scaleCookie);
    m_valueScale->ExternalRelease();
}

// ---- operations ---------------------------------------------------------------------------

void KvBars::SetChart(KvChartServices* chart) {
    if (chart == m_chart)
        return;
    if (m_chart != nullptr)
        m_chart->GetPlotLayers()->RemoveLayer(&m_plot);
    if (chart != nullptr)
        chart->GetPlotLayers()->AddLayer(&m_plot);
    m_plot.SetChart(chart);
    m_chart = chart;
}

KvBar* KvBars::GetAt(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)];
}

int KvBars::AddBar(int position) {
    KvBar* bar = new (std::nothrow) KvBar(this);
    if (bar == nullptr)
        return -1;
    // Noted before the insertion, because only the step from no bars to one can make the value
    // axis appear.
    const bool first = m_items.empty();
    int index = position;
    // With three bars, position 1 inserts before the second bar and returns 1, while 0 and 3 both
    // append and return 3.
    if (position <= 0 || position >= GetCount()) {
        m_items.push_back(bar);
        index = GetCount() - 1;
    } else {
        m_items.insert(m_items.begin() + position, bar);
    }
    Refresh();
    if (first)
        RefreshAxes();
    return index;
}

void KvBars::RemoveAllBars() {
    std::vector<KvBar*> items;
    // The list is emptied before the bars are released, so nothing reached from here finds a
    // released bar, and ShowsValueAxis is already false when the axes are updated.
    items.swap(m_items);
    for (KvBar* bar : items)
        LetGo(bar);
    if (m_chart != nullptr) {
        m_chart->UpdateValueAxis();
        m_chart->UpdateTimeAxis();
    }
    Refresh();
}

// The axes show the bars' scale only while there are bars.
void KvBars::RefreshAxes() {
    if (m_chart == nullptr)
        return;
    m_chart->UpdateValueAxis();
    m_chart->UpdateTimeAxis();
}

void KvBars::SetVisible(bool on) {
    m_isVisible = on ? TRUE : FALSE;
    m_plot.SetVisible(on);
    m_plot.Invalidate(true);
    // Whether the value axis is shown depends on the visibility just changed.
    RefreshAxes();
}

void KvBars::SetUpdating(bool on) {
    // The flag has to be set before Refresh, which returns at once while it is off.
    m_isUpdating = on ? TRUE : FALSE;
    if (on)
        Refresh();
}

void KvBars::SetRangeValues(double start, double stop) {
    // Only the scale is told; the plot follows when ValueChanged arrives.
    m_valueScale->SetRangeValues(start, stop);
}

void KvBars::SetBaseValue(double base) {
    m_valueScale->SetBaseValue(base);
}

void KvBars::Autoscale() {
    double low = 0.0, high = 0.0;
    m_plot.ComputeNiceRange(low, high);
    SetRangeValues(low, high);
}

bool KvBars::ShowsValueAxis() const {
    return m_isVisible && m_valueScale->IsVisible() && !m_items.empty();
}

void KvBars::Refresh() {
    if (!m_isUpdating)
        return;
    // The looks keep the order of the list, so an index found in the plot by BarAtX also fits
    // GetAt.
    std::vector<KvBarLook> looks;
    looks.reserve(m_items.size());
    for (const KvBar* bar : m_items)
        looks.push_back({bar->GetValue(), bar->GetLineColor(), bar->GetFillColor()});
    m_plot.BuildBars(looks);
}

void KvBars::GetBarTextAtPixel(int x, std::u16string& text, COLORREF& color) {
    text.clear();
    // GetAt turns an index outside the list into null, which also covers a plot still showing bars
    // that were removed while updating was off. The colour is then left untouched.
    KvBar* bar = GetAt(m_plot.BarAtX(x));
    if (bar == nullptr)
        return;
    char buffer[32];
    // Six significant digits at most: 1234567 becomes 1.23457e+06. The longest such text fits the
    // buffer easily, and its plain ASCII characters widen one to one.
    std::snprintf(buffer, sizeof buffer, "%g", bar->GetValue());
    text.assign(buffer, buffer + std::char_traits<char>::length(buffer));
    color = bar->GetLineColor();
}

std::u16string KvBars::GetBarLabelAtPixel(int x) {
    KvBar* bar = GetAt(m_plot.BarAtX(x));
    return bar != nullptr ? bar->GetLabel() : std::u16string();
}

// ---- automation members -------------------------------------------------------------------

HRESULT KvBars::GetParent(IDispatch** chart) {
    return KvChartServices::HandChart(m_chart, chart);
}

HRESULT KvBars::Item(LONG index, IKvChartBar** bar) {
    // The range is tested on the 1-based number, so 0 fails instead of becoming -1.
    KvBar* found = index >= 1 && index <= GetCount() ? GetAt(index - 1) : nullptr;
    return Hand(found, bar, E_FAIL);
}

HRESULT KvBars::Add(LONG index, IKvChartBar** bar) {
    // Checked before a bar is made, or the collection would gain one that the caller never
    // receives.
    if (bar == nullptr)
        return E_POINTER;
    // With three bars, 2 becomes 1 and inserts before the second bar. An index of 1 or less
    // becomes 0 and 4 becomes 3, and AddBar appends for both. If no bar could be made, its -1
    // gives null in GetAt and so E_FAIL.
    const int position = index <= 1 ? 0 : (index > GetCount() ? GetCount() : index - 1);
    return Hand(GetAt(AddBar(position)), bar, E_FAIL);
}

HRESULT KvBars::Remove(LONG index) {
    if (index < 1 || index > GetCount())
        return E_FAIL;
    KvBar* bar = m_items[static_cast<std::size_t>(index - 1)];
    // The entry leaves the list before the reference is dropped, so the list never holds a
    // destroyed bar.
    m_items.erase(m_items.begin() + (index - 1));
    LetGo(bar);
    Refresh();
    if (m_items.empty())
        RefreshAxes();
    return S_OK;
}

// ---- IKvChartBars -------------------------------------------------------------------------

HRESULT KvBars::XBars::get_Count(LONG* pVal) {
    // The type is named because the count is an int and would not match LONG in the deduction.
    return Store<LONG>(pVal, Outer()->GetCount());
}
HRESULT KvBars::XBars::get_ValueScale(IKvChartScale** pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = Outer()->m_valueScale->GetChartScale();
    (*pVal)->AddRef();
    return S_OK;
}
HRESULT KvBars::XBars::get_IsVisible(VARIANT_BOOL* pVal) {
    return Store(pVal, AsVariantBool(Outer()->m_isVisible));
}
HRESULT KvBars::XBars::put_IsVisible(VARIANT_BOOL newVal) {
    // Any non-zero value counts as true, not just VARIANT_TRUE.
    Outer()->SetVisible(newVal != 0);
    return S_OK;
}
HRESULT KvBars::XBars::get_IsUpdating(VARIANT_BOOL* pVal) {
    return Store(pVal, AsVariantBool(Outer()->m_isUpdating));
}
HRESULT KvBars::XBars::put_IsUpdating(VARIANT_BOOL newVal) {
    Outer()->SetUpdating(newVal != 0);
    return S_OK;
}
HRESULT KvBars::XBars::RemoveAll() {
    Outer()->RemoveAllBars();
    return S_OK;
}
HRESULT KvBars::XBars::GetMin(double* pVal) {
    // The plot answers, not the list, so bars changed while updating is off do not count until the
    // next Refresh.
    return Store(pVal, Outer()->m_plot.GetMinValue());
}
HRESULT KvBars::XBars::GetMax(double* pVal) {
    return Store(pVal, Outer()->m_plot.GetMaxValue());
}

// ---- scale events -------------------------------------------------------------------------

HRESULT KvBars::XChartScaleEvents::ValueChanged(IDispatch* Dispatch) {
    KvBars* bars = Outer();
    // The sender is compared with the own scale, so an event from another object changes nothing.
    if (Dispatch == bars->m_valueScale->GetChartScale())
        bars->m_plot.SetValueRange(bars->m_valueScale->GetStartValue(),
                                   bars->m_valueScale->GetStopValue());
    return S_OK;
}

HRESULT KvBars::XChartScaleEvents::DisplayChanged(IDispatch*) {
    // Without a chart there is no axis to update; the plot needs nothing here, as the range is
    // unchanged by this event.
    if (Outer()->m_chart != nullptr)
        Outer()->m_chart->UpdateValueAxis();
    return S_OK;
}
