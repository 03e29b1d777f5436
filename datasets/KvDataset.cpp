/*
 * Keeps one series of x and y points, its look and its two scales, and feeds them to a plot that
 * draws in the chart's layers. Arrays from a host are checked, reduced to extremes, used to
 * autoscale where that is on, and then handed to the plot. Range changes return through the scale
 * events, which copy the new range to the plot and have the chart update the matching axis. The
 * chart is borrowed and may be null, in which case changes are kept without touching any axis. The
 * scales are owned and must be disconnected before they are released.
 */
#include "datasets/KvDataset.h"

#include "layout/KvChartServices.h"
#include "layout/KvOverlayCollection.h"
#include "module/KvAutomationFactory.h"
#include "module/KvMfcOleVariant.h"
#include "module/KvNumberArray.h"
#include "module/KvVariantNumber.h"
#include "platform/gdi/GdiApi.h"
#include "platform/ole/AfxOle.h"
#include "platform/ole/DispTable.h"
#include "platform/win/WinUser.h"
#include "plots/KvTrendMarkers.h"
#include "plotvia/ComApi.h"
#include "plotvia/OleAuto.h"
#include "render/KvDeviceHelpers.h"
#include "scales/KvScale.h"
#include "trends/ComputeAutoscaleRange.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <exception>

namespace {

// Hosts bind to these ids, so they stay fixed; the gaps between them are not free for renumbering.
// The boolean members are typed VT_BOOL explicitly, and statusArray may be left out by the host.
const CDispInterface
    kvDatasetTable(IID_IKvDataset, u"IKvDataset",
                   {
                       DispGet(-513, u"ForeColor", &IKvDataset::get_ForeColor),
                       DispPut(-513, u"ForeColor", &IKvDataset::put_ForeColor),
                       DispGet(1, u"Handle", &IKvDataset::get_Handle),
                       DispGet(2, u"Chart", &IKvDataset::get_Chart),
                       DispGet(3, u"XScale", &IKvDataset::get_XScale),
                       DispGet(4, u"YScale", &IKvDataset::get_YScale),
                       DispGet(5, u"LineStyle", &IKvDataset::get_LineStyle),
                       DispPut(5, u"LineStyle", &IKvDataset::put_LineStyle),
                       DispGet(6, u"LineWidth", &IKvDataset::get_LineWidth),
                       DispPut(6, u"LineWidth", &IKvDataset::put_LineWidth),
                       DispGet(7, u"Markers", &IKvDataset::get_Markers),
                       DispGet(10, u"IsSelected", &IKvDataset::get_IsSelected).Type(VT_BOOL),
                       DispPut(10, u"IsSelected", &IKvDataset::put_IsSelected).Type(VT_BOOL),
                       DispGet(11, u"IsVisible", &IKvDataset::get_IsVisible).Type(VT_BOOL),
                       DispPut(11, u"IsVisible", &IKvDataset::put_IsVisible).Type(VT_BOOL),
                       DispGet(12, u"ShowsInfo", &IKvDataset::get_ShowsInfo).Type(VT_BOOL),
                       DispPut(12, u"ShowsInfo", &IKvDataset::put_ShowsInfo).Type(VT_BOOL),
                       DispMethod(20, u"AutoscaleX", &IKvDataset::AutoscaleX,
                                  {DispArg(u"Autoscale").Type(VT_BOOL)}),
                       DispMethod(21, u"AutoscaleY", &IKvDataset::AutoscaleY,
                                  {DispArg(u"Autoscale").Type(VT_BOOL)}),
                       DispMethod(22, u"InitFromArrays", &IKvDataset::InitFromArrays,
                                  {u"XArray", u"YArray", DispOptional(u"statusArray")}),
                       DispMethod(23, u"ClearData", &IKvDataset::ClearData),
                       DispMethod(24, u"SetFormatInfo", &IKvDataset::SetFormatInfo,
                                  {u"Length", u"WholeDigits", u"RadixCode"}),
                       DispGet(25, u"Stepped", &IKvDataset::get_Stepped).Type(VT_BOOL),
                       DispPut(25, u"Stepped", &IKvDataset::put_Stepped).Type(VT_BOOL),
                       DispGet(26, u"ScooterBubbleLabel", &IKvDataset::get_ScooterBubbleLabel),
                       DispPut(26, u"ScooterBubbleLabel", &IKvDataset::put_ScooterBubbleLabel),
                   });

// Hosts create datasets by programmatic identifier; such datasets belong to no chart.
KvAutomationFactory kvDatasetFactory(CLSID_KvDataset, u"Norvane.Dataset.1", u"KvDataset Object",
                                     [] { return static_cast<CCmdTarget*>(new KvDataset); });

// Refuses a null pointer and otherwise writes the value; used by the simple getters below.
template <class T> HRESULT Store(T* out, T value) {
    if (out == nullptr)
        return E_POINTER;
    *out = value;
    return S_OK;
}

// The output is written before the scale is tested, so a host that gets E_FAIL finds null there
// and not garbage. On success the host owns the added reference.
HRESULT HandScale(IKvChartScale* scale, IKvChartScale** out) {
    if (out == nullptr)
        return E_POINTER;
    *out = scale;
    if (scale == nullptr)
        return E_FAIL;
    scale->AddRef();
    return S_OK;
}

VARIANT Double(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

// One flag per point: the booleans of a boolean array where it has them, true beyond and for
// any other status.
std::vector<std::uint8_t> PointFlags(const VARIANT& status, std::size_t points) {
    // Starting from all ones makes every early return mean that all points count. With five points
    // and a status of true, false, true the result is 1, 0, 1, 1, 1.
    std::vector<std::uint8_t> flags(points, 1);
    const long count = KvNumberArray::Count(status);
    // The element size is checked because the data is read below as VARIANT_BOOL without any
    // conversion.
    if (status.vt != (VT_ARRAY | VT_BOOL) || count <= 0 ||
        SafeArrayGetElemsize(status.parray) != sizeof(VARIANT_BOOL))
        return flags;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(status.parray, &data)))
        return flags;
    const auto* booleans = static_cast<const VARIANT_BOOL*>(data);
    // The loop stops at the shorter of the two lengths, so surplus status values are ignored.
    for (std::size_t j = 0; j < points && j < static_cast<std::size_t>(count); ++j)
        flags[j] = booleans[j] != 0;
    SafeArrayUnaccessData(status.parray);
    return flags;
}

} // namespace

// ---- construction -------------------------------------------------------------------------

KvDataset::KvDataset() {
    AddInterface<IKvDataset>(&m_xDataset);
    AddInterface<IDispatch>(&m_xDataset);
    AddInterface<IKvChartScaleEvents>(&m_xScaleEvents);
    EnableAutomation();
    EnableConnections();
    // The plot gets its owner and colour before any chart can add it as a layer.
    m_plot.SetDatasetOwner(this);
    m_plot.SetForeColor(m_color, false);
    // Each dataset makes its own pair of scales. A failed creation leaves the pointer null, which
    // the methods using the scales test for.
    CoCreateInstance(CLSID_KvScale, nullptr, CLSCTX_INPROC_SERVER, IID_IKvChartScale,
                     reinterpret_cast<void**>(&m_xScale));
    CoCreateInstance(CLSID_KvScale, nullptr, CLSCTX_INPROC_SERVER, IID_IKvChartScale,
                     reinterpret_cast<void**>(&m_yScale));
    ConnectScales();
}

// The order matters: the plot leaves the chart's layers while it still exists, and the event
// connections end while the scales can still be reached. Only then are the scales released.
KvDataset::~KvDataset() {
    m_xValues.clear();
    m_yValues.clear();
    m_pointFlags.clear();
    SetChart(nullptr);
    DisconnectScales();
    if (m_xScale != nullptr)
        m_xScale->Release();
    if (m_yScale != nullptr)
        m_yScale->Release();
}

KvDataset* KvDataset::FromInterface(IUnknown* dataset) {
    return dynamic_cast<KvDataset*>(CCmdTarget::FromIDispatch(dataset));
}

void KvDataset::ConnectScales() {
    if (!IsReady())
        return;
    try {
        // FALSE means that the connection holds no counted reference on this dataset. The dataset
        // already owns the scales, so a counted one would form a cycle and the destructor would
        // never run.
        AfxConnectionAdvise(m_xScale, IID_IKvChartScaleEvents, &m_xScaleEvents, FALSE, &m_xCookie);
        AfxConnectionAdvise(m_yScale, IID_IKvChartScaleEvents, &m_xScaleEvents, FALSE, &m_yCookie);
    } catch (const std::exception&) {
        MessageBoxW(nullptr, u"Could not connect to scales", nullptr, MB_OK);
    }
}

void KvDataset::DisconnectScales() {
    // A cookie of 0 stands for no connection, which covers a failed or skipped advise. The FALSE
    // has to match the one given when connecting, or the reference count goes wrong. Resetting the
    // cookies makes a second call harmless.
    if (m_xCookie != 0)
        AfxConnectionUnadvise(m_xScale, IID_IKvChartScaleEvents, &m_xScaleEvents, FALSE, m_xCookie);
    if (m_yCookie != 0)
        AfxConnectionUnadvise(m_yScale, IID_IKvChartScaleEvents, &m_xScaleEvents, FALSE, m_yCookie);
    m_xCookie = 0;
    m_yCookie = 0;
}

// ---- the chart ----------------------------------------------------------------------------

void KvDataset::SetChart(KvChartServices* chart) {
    // Setting the same chart again would otherwise remove and add the layer, which could change
    // its place among the others.
    if (chart == m_chart)
        return;
    // The plot leaves the old layers before it joins the new ones, so it is never in two charts at
    // once. No reference is taken on the chart, so it must call this with null, or let go of the
    // dataset, before it goes away.
    if (m_chart != nullptr)
        m_chart->GetPlotLayers()->RemoveLayer(&m_plot);
    if (chart != nullptr) {
        chart->GetPlotLayers()->AddLayer(&m_plot);
        m_plot.SetBackColor(chart->GetPlotBackColor(), false);
    }
    m_chart = chart;
}

void KvDataset::RefreshAxes() {
    if (m_chart == nullptr)
        return;
    m_chart->UpdateValueAxis();
    m_chart->UpdateTimeAxis();
}

// Reads the scale's start as a number, whatever type the variant carries. A missing scale or a
// failed read gives 0, which callers cannot tell from a real start of 0.
double KvDataset::Start(IKvChartScale* scale) {
    VARIANT v;
    VariantInit(&v);
    if (scale == nullptr || FAILED(scale->get_Start(&v)))
        return 0.0;
    const double number = KvVariantNumber::Read(v);
    VariantClear(&v);
    return number;
}

double KvDataset::Stop(IKvChartScale* scale) {
    VARIANT v;
    VariantInit(&v);
    if (scale == nullptr || FAILED(scale->get_Stop(&v)))
        return 0.0;
    const double number = KvVariantNumber::Read(v);
    VariantClear(&v);
    return number;
}

void KvDataset::GetXRange(double& start, double& stop) const {
    start = Start(m_xScale);
    stop = Stop(m_xScale);
}

void KvDataset::GetYRange(double& start, double& stop) const {
    start = Start(m_yScale);
    stop = Stop(m_yScale);
}

// scaleVisible starts as false, so a dataset without a y scale shows no value axis. The dataset,
// its info and its scale must all be visible.
bool KvDataset::ShowsValueAxis() const {
    VARIANT_BOOL scaleVisible = VARIANT_FALSE;
    if (m_yScale != nullptr)
        m_yScale->get_IsVisible(&scaleVisible);
    return m_isVisible != 0 && m_showsInfo != 0 && scaleVisible != 0;
}

std::u16string KvDataset::FormatNumber(double value) const {
    std::u16string text;
    // A format set by the host takes precedence. Otherwise %g gives up to six significant digits,
    // so 1234567 becomes 1.23457e+06.
    if (m_format.isSet) {
        KvMfcOleVariant number(value);
        number.FormatNumber(m_format.length, m_format.wholeDigits, m_format.radixCode, text);
        return text;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    // The text holds only ASCII, so widening it character by character gives correct UTF-16.
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

// Returns the extremes from the last SetData; when no point counted, each minimum lies above its
// maximum.
void KvDataset::GetDataRange(double& xMin, double& xMax, double& yMin, double& yMax) const {
    xMin = m_xMin;
    xMax = m_xMax;
    yMin = m_yMin;
    yMax = m_yMax;
}

// ---- data ---------------------------------------------------------------------------------

// Both arrays are read before anything changes, so a refused call leaves the dataset as it was.
HRESULT KvDataset::InitFromArrays(const VARIANT& x, const VARIANT& y, const VARIANT& status) {
    std::vector<double> xs, ys;
    // Unreadable arrays and arrays of different lengths are refused, since points are paired by
    // index.
    if (!KvNumberArray::Read(x, xs) || !KvNumberArray::Read(y, ys) || xs.size() != ys.size())
        return E_FAIL;
    // The flags are built while xs still holds the new points; after the swap its size would be
    // that of the old data. This keeps one flag for each point, which SetData relies on when it
    // indexes.
    m_pointFlags = PointFlags(status, xs.size());
    m_xValues.swap(xs);
    m_yValues.swap(ys);
    SetData();
    return S_OK;
}

// The ranges cover the flagged points the plot draws: those with finite coordinates.
void KvDataset::SetData() {
    // The extremes start inverted so that the first point that counts replaces both. For the
    // points (1, 5), (3, NaN) and (2, 4) the x range becomes 1 to 2 and the y range 4 to 5: the
    // NaN drops the whole point, its x included.
    m_xMin = m_yMin = DBL_MAX;
    m_xMax = m_yMax = -DBL_MAX;
    for (std::size_t i = 0; i < m_xValues.size(); ++i) {
        const double x = m_xValues[i], y = m_yValues[i];
        if (!m_pointFlags[i] || !std::isfinite(x) || !std::isfinite(y))
            continue;
        m_xMin = std::min(m_xMin, x);
        m_xMax = std::max(m_xMax, x);
        m_yMin = std::min(m_yMin, y);
        m_yMax = std::max(m_yMax, y);
    }
    // Autoscaling needs the new extremes, so it follows the loop. It comes before the plot is
    // built so that the scales are already set for the new points.
    if (m_autoscaleX)
        SetAutoscaleX(true);
    if (m_autoscaleY)
        SetAutoscaleY(true);
    m_plot.BuildXYPlot(m_xValues, m_yValues, m_pointFlags);
}

// Switching on rescales at once and also after each later SetData. Switching off leaves the scale
// at its present range. The flag is stored even without a chart, where the scaling itself is
// skipped, so it takes effect with the next data loaded in a chart.
void KvDataset::SetAutoscaleX(bool on) {
    if (on)
        Autoscale(m_xScale, m_xMin, m_xMax, true);
    m_autoscaleX = on;
}

void KvDataset::SetAutoscaleY(bool on) {
    if (on)
        Autoscale(m_yScale, m_yMin, m_yMax, false);
    m_autoscaleY = on;
}

// The grid's division count along that axis, whatever the chart's orientation.
void KvDataset::Autoscale(IKvChartScale* scale, double min, double max, bool alongX) {
    // The rounding depends on the chart's grid divisions, so without a chart the scale keeps its
    // range.
    if (m_chart == nullptr || scale == nullptr)
        return;
    LONG xDivisions = 0, yDivisions = 0;
    m_chart->GetGridDivisions(xDivisions, yDivisions);
    double lo = 0.0, hi = 0.0;
    ComputeAutoscaleRange(min, max, alongX ? xDivisions : yDivisions, lo, hi);
    // Only the scale is changed here. The plot takes over the range in ValueChanged, the same way
    // as when a host sets it.
    scale->SetRange(Double(lo), Double(hi));
}

// ---- appearance ---------------------------------------------------------------------------

HRESULT KvDataset::PutForeColor(OLE_COLOR color) {
    const COLORREF device = PaletteDeviceColor(color);
    // Compared after conversion, so two host values that give the same device colour count as no
    // change.
    if (device == m_color)
        return S_OK;
    m_color = device;
    m_plot.SetForeColor(device, false);
    // The axes are refreshed too, not just the plot's colour.
    RefreshAxes();
    return S_OK;
}

HRESULT KvDataset::GetChartDispatch(IDispatch** chart) {
    return KvChartServices::HandChart(m_chart, chart);
}

HRESULT KvDataset::PutLineStyle(LONG style) {
    if (style != m_lineStyle) {
        m_lineStyle = style;
        m_plot.SetLineStyle(style);
    }
    return S_OK;
}

HRESULT KvDataset::PutLineWidth(LONG width) {
    if (width != m_lineWidth) {
        m_lineWidth = width;
        m_plot.SetLineWidth(width);
    }
    return S_OK;
}

// Shown or hidden at once, with the axes following.
HRESULT KvDataset::PutIsVisible(VARIANT_BOOL visible) {
    // Applied even when the value is the same, so a host can use it to force a redraw.
    m_isVisible = visible;
    m_plot.SetVisible(visible != 0);
    m_plot.Invalidate(true);
    RefreshAxes();
    return S_OK;
}

HRESULT KvDataset::PutShowsInfo(VARIANT_BOOL shows) {
    if (shows != m_showsInfo) {
        m_showsInfo = shows;
        RefreshAxes();
    }
    return S_OK;
}

// The axes show the new format at once.
HRESULT KvDataset::SetFormatInfo(LONG length, LONG wholeDigits, LONG radixCode) {
    m_format = KvFormatInformation{true, length, wholeDigits, radixCode};
    RefreshAxes();
    return S_OK;
}

HRESULT KvDataset::PutStepped(VARIANT_BOOL stepped) {
    // Reduced to a bool first, so 1 and VARIANT_TRUE (-1) count as the same setting.
    const bool value = stepped != 0;
    if (value != m_stepped) {
        m_stepped = value;
        m_plot.SetStepped(value);
    }
    return S_OK;
}

// ---- IKvDataset ---------------------------------------------------------------------------

HRESULT KvDataset::XDataset::get_ForeColor(OLE_COLOR* pVal) {
    return Store<OLE_COLOR>(pVal, Outer()->m_color);
}
HRESULT KvDataset::XDataset::get_Handle(LONG* pVal) {
    return Store(pVal, Outer()->m_handle);
}
HRESULT KvDataset::XDataset::get_XScale(IKvChartScale** pVal) {
    return HandScale(Outer()->m_xScale, pVal);
}
HRESULT KvDataset::XDataset::get_YScale(IKvChartScale** pVal) {
    return HandScale(Outer()->m_yScale, pVal);
}
HRESULT KvDataset::XDataset::get_LineStyle(LONG* pVal) {
    return Store(pVal, Outer()->m_lineStyle);
}
HRESULT KvDataset::XDataset::get_LineWidth(LONG* pVal) {
    return Store(pVal, Outer()->m_lineWidth);
}
HRESULT KvDataset::XDataset::get_Markers(IKvTrendMarkers** pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = Outer()->m_plot.GetMarkers()->GetMarkersInterface();
    (*pVal)->AddRef();
    return S_OK;
}
HRESULT KvDataset::XDataset::get_IsSelected(VARIANT_BOOL* pVal) {
    return Store(pVal, static_cast<VARIANT_BOOL>(Outer()->m_isSelected));
}
HRESULT KvDataset::XDataset::put_IsSelected(VARIANT_BOOL newVal) {
    // VARIANT_TRUE is -1 in 16 bits and stays -1 in the wider field, so the cast in get_IsSelected
    // returns exactly what was put.
    Outer()->m_isSelected = newVal; // sign-extended
    return S_OK;
}
HRESULT KvDataset::XDataset::get_IsVisible(VARIANT_BOOL* pVal) {
    return Store(pVal, Outer()->m_isVisible);
}
HRESULT KvDataset::XDataset::get_ShowsInfo(VARIANT_BOOL* pVal) {
    return Store(pVal, Outer()->m_showsInfo);
}
HRESULT KvDataset::XDataset::AutoscaleX(VARIANT_BOOL Autoscale) {
    Outer()->SetAutoscaleX(Autoscale != 0);
    // SetAutoscaleX does not refresh any axis itself, so the chart is told here, also when
    // autoscaling was switched off.
    if (Outer()->m_chart != nullptr)
        Outer()->m_chart->UpdateTimeAxis();
    return S_OK;
}
HRESULT KvDataset::XDataset::AutoscaleY(VARIANT_BOOL Autoscale) {
    Outer()->SetAutoscaleY(Autoscale != 0);
    if (Outer()->m_chart != nullptr)
        Outer()->m_chart->UpdateValueAxis();
    return S_OK;
}
HRESULT KvDataset::XDataset::ClearData() {
    Outer()->m_plot.ClearXYPlot();
    return S_OK;
}
HRESULT KvDataset::XDataset::get_Stepped(VARIANT_BOOL* pVal) {
    return Store(pVal, Outer()->m_stepped ? VARIANT_TRUE : VARIANT_FALSE);
}
HRESULT KvDataset::XDataset::get_ScooterBubbleLabel(BSTR* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = SysAllocStringU16(Outer()->m_scooterBubbleLabel);
    return S_OK;
}
HRESULT KvDataset::XDataset::put_ScooterBubbleLabel(BSTR newVal) {
    Outer()->m_scooterBubbleLabel = BstrToU16(newVal);
    return S_OK;
}

// ---- scale events -------------------------------------------------------------------------

HRESULT KvDataset::XChartScaleEvents::ValueChanged(IDispatch* Dispatch) {
    KvDataset* d = Outer();
    // One sink serves both scales, so the sender is recognised by its pointer; any other sender is
    // ignored. The range is read back from the scale because the event carries only the sender.
    if (Dispatch == d->m_xScale) {
        // The plot is given its range even without a chart, so it is already right when a chart is
        // set later.
        d->m_plot.SetXRange(Start(d->m_xScale), Stop(d->m_xScale));
        if (d->m_chart != nullptr)
            d->m_chart->UpdateTimeAxis();
    } else if (Dispatch == d->m_yScale) {
        d->m_plot.SetYRange(Start(d->m_yScale), Stop(d->m_yScale));
        if (d->m_chart != nullptr)
            d->m_chart->UpdateValueAxis();
    }
    return S_OK;
}

HRESULT KvDataset::XChartScaleEvents::DisplayChanged(IDispatch* Dispatch) {
    KvDataset* d = Outer();
    if (d->m_chart == nullptr)
        return S_OK;
    // A display change leaves the range alone, so the plot is not touched and only the matching
    // axis is updated.
    if (Dispatch == d->m_xScale)
        d->m_chart->UpdateTimeAxis();
    else if (Dispatch == d->m_yScale)
        d->m_chart->UpdateValueAxis();
    return S_OK;
}
