/*
 * Keeps one trend of a chart: it copies the samples of a source and feeds them to a time plot, an
 * XY plot, histogram bars and statistics, and the chart's plot type decides which of these are
 * built. A full load goes through InitFromSamples and growth at the end through AppendFromSource;
 * both then bring autoscale and the drawings up to date. Changes to the trend's scales come back
 * as events and are passed on to the plots and the chart's axes. The time plot points into the
 * sample copy, so it is cleared or told the new address whenever the copy is replaced or grows.
 * Hosts reach all this through small interface objects that forward to the enclosing trend.
 */
#include "trends/KvTrend.h"

#include "datasets/KvBars.h"
#include "layout/KvChartServices.h"
#include "layout/KvOverlayCollection.h"
#include "module/KvAutomationFactory.h"
#include "platform/gdi/GdiApi.h"
#include "platform/ole/AfxOle.h"
#include "platform/ole/DispTable.h"
#include "platform/win/WinUser.h"
#include "plots/KvTrendMarkers.h"
#include "plotvia/IKvSampleView.h"
#include "plotvia/KvChartEnums.h"
#include "plotvia/OleAuto.h"
#include "render/KvDeviceHelpers.h"
#include "scales/KvScale.h"
#include "scales/KvTimeScale.h"
#include "trends/ComputeAutoscaleRange.h"
#include "trends/KvHistogram.h"
#include "trends/KvRegistryOption.h"
#include "trends/KvTrendStats.h"
#include "trends/KvTrends.h"

#include <algorithm>
#include <exception>
#include <new>

namespace {

// The largest finite double as minimum and its negative as maximum: the range is upside down,
// which tells it from the range of any real samples.
constexpr double kNoDataMin = 1.7976931348623157e308;
constexpr double kNoDataMax = -1.7976931348623157e308;

// The numbers are the dispatch identifiers by which hosts call the members, so an existing one
// must keep its meaning. A get and a put under the same number form one property. VARIANT_BOOL is
// a plain short in C++, hence the explicit VT_BOOL on the flags.
const CDispInterface kvTrendTable(
    IID_IKvTrend, u"IKvTrend",
    {
        DispGet(-513, u"ForeColor", &IKvTrend::get_ForeColor),
        DispPut(-513, u"ForeColor", &IKvTrend::put_ForeColor),
        DispGet(1, u"Handle", &IKvTrend::get_Handle),
        DispGet(2, u"Chart", &IKvTrend::get_Chart),
        DispGet(3, u"ValueScale", &IKvTrend::get_ValueScale),
        DispGet(4, u"TimeScale", &IKvTrend::get_TimeScale),
        DispGet(5, u"Histogram", &IKvTrend::get_Histogram),
        DispGet(6, u"LineStyle", &IKvTrend::get_LineStyle),
        DispPut(6, u"LineStyle", &IKvTrend::put_LineStyle),
        DispGet(7, u"LineWidth", &IKvTrend::get_LineWidth),
        DispPut(7, u"LineWidth", &IKvTrend::put_LineWidth),
        DispGet(8, u"ColorScheme", &IKvTrend::get_ColorScheme).Hidden(),
        DispGet(9, u"UseColorScheme", &IKvTrend::get_UseColorScheme).Type(VT_BOOL).Hidden(),
        DispPut(9, u"UseColorScheme", &IKvTrend::put_UseColorScheme).Type(VT_BOOL).Hidden(),
        DispGet(10, u"MarkerFrequency", &IKvTrend::get_MarkerFrequency),
        DispPut(10, u"MarkerFrequency", &IKvTrend::put_MarkerFrequency),
        DispGet(11, u"Markers", &IKvTrend::get_Markers),
        DispGet(12, u"BadDataMarkers", &IKvTrend::get_BadDataMarkers),
        DispGet(13, u"Stepped", &IKvTrend::get_Stepped).Type(VT_BOOL),
        DispPut(13, u"Stepped", &IKvTrend::put_Stepped).Type(VT_BOOL),
        DispGet(15, u"IsSelected", &IKvTrend::get_IsSelected).Type(VT_BOOL),
        DispPut(15, u"IsSelected", &IKvTrend::put_IsSelected).Type(VT_BOOL),
        DispGet(16, u"IsVisible", &IKvTrend::get_IsVisible).Type(VT_BOOL),
        DispPut(16, u"IsVisible", &IKvTrend::put_IsVisible).Type(VT_BOOL),
        DispGet(17, u"ShowsInfo", &IKvTrend::get_ShowsInfo).Type(VT_BOOL),
        DispPut(17, u"ShowsInfo", &IKvTrend::put_ShowsInfo).Type(VT_BOOL),
        DispGet(18, u"Statistics", &IKvTrend::get_Statistics),
        DispMethod(23, u"Autoscale", &IKvTrend::Autoscale,
                   {DispOptional(u"Autoscale", true).Type(VT_BOOL)}),
        DispMethod(24, u"InitFromSamples", &IKvTrend::InitFromSamples, {u"Samples"}),
        DispMethod(26, u"ClearData", &IKvTrend::ClearData),
        DispMethod(27, u"ComputeAutoscaleRange", &IKvTrend::ComputeAutoscaleRange,
                   {u"valMin", u"valMax", u"nGridDivs", u"pPlotMin", u"pPlotMax"}),
        DispGet(28, u"Extrapolate", &IKvTrend::get_Extrapolate).Type(VT_BOOL),
        DispPut(28, u"Extrapolate", &IKvTrend::put_Extrapolate).Type(VT_BOOL),
        DispGet(29, u"ScooterBubbleLabel", &IKvTrend::get_ScooterBubbleLabel),
        DispPut(29, u"ScooterBubbleLabel", &IKvTrend::put_ScooterBubbleLabel),
    });

// Numbered from 1 on its own: identifiers belong to one interface, so 1 here and 1 in the table
// above do not clash.
const CDispInterface kvTrendLiveTable(
    IID_IKvTrendLive, u"IKvTrendLive",
    {
        DispMethod(1, u"AppendFromSource", &IKvTrendLive::AppendFromSource),
        DispGet(2, u"SampleCount", &IKvTrendLive::get_SampleCount),
        DispGet(3, u"FollowsSource", &IKvTrendLive::get_FollowsSource).Type(VT_BOOL),
    });

// Turns any nonzero flag into TRUE, so that a host passing 1 and one passing -1 store the same
// value and the setters can compare old and new with a plain !=.
BOOL Normalised(VARIANT_BOOL v) {
    return v != 0 ? TRUE : FALSE;
}
// TRUE is 1 but VARIANT_TRUE is -1, with all bits set; handing out 1 would fail a host's
// comparison with VARIANT_TRUE.
VARIANT_BOOL AsVariantBool(BOOL v) {
    return v ? VARIANT_TRUE : VARIANT_FALSE;
}

// Shared by the getters of plain values. T is deduced from both arguments, so field and target
// must have the same type, which is why get_SampleCount casts. It adds no reference, so getters of
// interface pointers do their own work instead.
template <class T> HRESULT Store(T* out, T value) {
    if (out == nullptr)
        return E_POINTER;
    *out = value;
    return S_OK;
}

// Hosts create trends by programmatic identifier; such a trend belongs to no chart.
KvAutomationFactory kvTrendFactory(CLSID_KvTrend, u"Norvane.Trend.1", u"KvTrend Object",
                                   [] { return static_cast<CCmdTarget*>(new KvTrend); });

} // namespace

// ---- construction -------------------------------------------------------------------------

KvTrend::KvTrend() {
    // IKvTrend and plain IDispatch lead to the same inner object, so a host that binds late
    // reaches the same members.
    AddInterface<IKvTrend>(&m_xTrend);
    AddInterface<IDispatch>(&m_xTrend);
    // The event sinks are registered here, ahead of ConnectScales below, which hands them to the
    // scales and the histogram.
    AddInterface<IKvChartScaleEvents>(&m_xScaleEvents);
    AddInterface<IKvHistogramEvents>(&m_xHistogramEvents);
    AddInterface<IKvTrendLive>(&m_xTrendLive);
    AddInterface<IKvSampleSourceEvents>(&m_xSourceEvents);
    EnableAutomation();
    EnableConnections();
    m_timePlot.SetTrend(this);
    m_xyPlot.SetTrendOwner(this);
    m_xyPlot.SetLineStyle(PS_NULL); // an XY chart shows a trend's points without lines
    m_timePlot.SetForeColor(m_color, false);
    m_xyPlot.SetForeColor(m_color, false);
    m_extrapolate =
        KvRegistryOption::Read(KvRegistryOption::kSamplingKey, KvRegistryOption::kExtrapolateValue);
    ReadXYOption();
    m_xyPlot.GetGraphic()->AddPrimitive(&m_regressionLine); // taken out again by the destructor
    // Each of these objects starts with the trend's own reference, which the destructor gives back
    // with ExternalRelease; hosts may hold further ones through the getters.
    m_histogramBars = new KvBars;
    m_statistics = new KvTrendStats;
    m_statistics->SetTrend(this);
    m_timeScale = new KvTimeScale;
    m_valueScale = new KvScale;
    m_histogram = new KvHistogram;
    // Last, because it connects to the two scales and the histogram just created.
    ConnectScales();
}

KvTrend::~KvTrend() {
    // First, while the plots and the bars still exist: it takes the plot out of the chart's layers
    // and detaches the bars.
    SetChart(nullptr);
    m_xyPlot.GetGraphic()->RemovePrimitive(&m_regressionLine);
    m_statistics->SetTrend(nullptr); // a host may still hold it; it then answers E_FAIL
    m_statistics->ExternalRelease();
    // Before the releases below: the disconnection calls through the scales and the histogram, and
    // since the sinks hold no reference, an event arriving later would reach a destroyed trend.
    DisconnectScales();
    DisconnectSource();
    if (m_source != nullptr)
        m_source->Release();
    ReleaseSamples();
    m_timeScale->ExternalRelease();
    m_valueScale->ExternalRelease();
    m_histogram->ExternalRelease();
    m_histogramBars->ExternalRelease();
}

// Sets the flag and nothing more; pairs already built stay as they are until they are built again.
void KvTrend::ReadXYOption() {
    m_xyExcludeInvalid =
        KvRegistryOption::Read(KvRegistryOption::kXYOptionsKey, KvRegistryOption::kXYExcludeValue);
}

// Gives null when the interface belongs to an object of another class, so callers must check the
// result.
KvTrend* KvTrend::FromInterface(IKvTrend* trend) {
    return dynamic_cast<KvTrend*>(CCmdTarget::FromIDispatch(trend));
}

// The sinks are advised without a reference (FALSE). The trend owns these three objects, and a
// counted reference back to the trend would form a cycle that keeps them all alive.
void KvTrend::ConnectScales() {
    try {
        AfxConnectionAdvise(m_timeScale->GetChartTimeScale(), IID_IKvChartScaleEvents,
                            &m_xScaleEvents, FALSE, &m_timeScaleCookie);
        AfxConnectionAdvise(m_valueScale->GetChartScale(), IID_IKvChartScaleEvents, &m_xScaleEvents,
                            FALSE, &m_valueScaleCookie);
        AfxConnectionAdvise(m_histogram->GetHistogramInterface(), IID_IKvHistogramEvents,
                            &m_xHistogramEvents, FALSE, &m_histogramCookie);
    } catch (const std::exception&) {
        // A throw skips the connections that follow it. Those already made keep their cookies, so
        // DisconnectScales still undoes them.
        MessageBoxW(nullptr, u"Could not connect to scales", nullptr, MB_OK);
    }
}

// A cookie of 0 stands for no connection and is skipped; setting the cookies to 0 at the end makes
// a second call harmless. The FALSE must match the one given when connecting, or the reference
// counts would go wrong.
void KvTrend::DisconnectScales() {
    if (m_timeScaleCookie != 0)
        AfxConnectionUnadvise(m_timeScale->GetChartTimeScale(), IID_IKvChartScaleEvents,
                              &m_xScaleEvents, FALSE, m_timeScaleCookie);
    if (m_valueScaleCookie != 0)
        AfxConnectionUnadvise(m_valueScale->GetChartScale(), IID_IKvChartScaleEvents,
                              &m_xScaleEvents, FALSE, m_valueScaleCookie);
    if (m_histogramCookie != 0)
        AfxConnectionUnadvise(m_histogram->GetHistogramInterface(), IID_IKvHistogramEvents,
                              &m_xHistogramEvents, FALSE, m_histogramCookie);
    m_timeScaleCookie = 0;
    m_valueScaleCookie = 0;
    m_histogramCookie = 0;
}

// Without a reference on the sink: the source is the trend's, and the trend disconnects before it
// lets the source go.
void KvTrend::ConnectSource() {
    // The cookie test keeps one connection per source: InitFromSamples comes here again with the
    // same source without disconnecting first. When the source refuses, the cookie is 0 and the
    // trend learns of new samples only by being called.
    if (m_source != nullptr && m_sourceCookie == 0 &&
        !AfxConnectionAdvise(m_source, IID_IKvSampleSourceEvents, &m_xSourceEvents, FALSE,
                             &m_sourceCookie))
        m_sourceCookie = 0;
}

// Must run while m_source is still the source that issued the cookie, hence before it is released
// or replaced.
void KvTrend::DisconnectSource() {
    if (m_source != nullptr && m_sourceCookie != 0)
        AfxConnectionUnadvise(m_source, IID_IKvSampleSourceEvents, &m_xSourceEvents, FALSE,
                              m_sourceCookie);
    m_sourceCookie = 0;
}

// ---- chart attachment ---------------------------------------------------------------------

void KvTrend::SetChart(KvChartServices* chart) {
    // The plot is chosen by the chart's type at the moment of attachment; a second call with the
    // same chart does not choose again.
    if (chart == m_chart)
        return;
    // Only the plot object that joined the old chart's layers leaves them: looking for the other
    // one too would search every layer of a chart of many trends for each trend.
    if (m_chart != nullptr && m_layeredPlot != nullptr)
        m_chart->GetPlotLayers()->RemoveLayer(m_layeredPlot);
    m_layeredPlot = nullptr;
    // A chart of another type, such as a histogram chart, gets no layer from here; the bars
    // receive the chart directly below.
    if (chart != nullptr && chart->GetPlotType() == kvcStandardChart)
        m_layeredPlot = &m_timePlot;
    if (chart != nullptr && chart->GetPlotType() == kvcXYChart)
        m_layeredPlot = &m_xyPlot;
    // A plot that was not added is forgotten, so that the next SetChart does not try to remove it.
    // The chart is not null here, since a plot was chosen only for a chart.
    if (m_layeredPlot != nullptr && !chart->GetPlotLayers()->AddLayer(m_layeredPlot))
        m_layeredPlot = nullptr;
    m_histogramBars->SetChart(chart);
    m_chart = chart;
}

// A trend outside a collection is not a master.
bool KvTrend::IsMaster() const {
    return m_collection != nullptr && m_collection->GetMaster() == this;
}

// Both plots get the colour, whichever is in the chart's layers, so the other one is right if the
// trend is later attached to a chart of another type.
void KvTrend::SetPlotBackColor(COLORREF color) {
    m_timePlot.SetBackColor(color, false);
    m_xyPlot.SetBackColor(color, false);
}

bool KvTrend::ShowsValueAxis() const {
    return m_isVisible && m_showsInfo && m_valueScale->IsVisible();
}

// Call it after changing anything ShowsValueAxis reads: the trend's visibility, its info flag or
// the value scale's own visibility. The collection is told without a check whether the answer
// really differs.
void KvTrend::AxisShownMayHaveChanged() {
    if (m_collection != nullptr)
        m_collection->AxisShownChanged(this);
}

// ---- samples ------------------------------------------------------------------------------

void KvTrend::ReleaseSamples() {
    // Gives the records' memory back as well. A time plot built on them must be cleared first, as
    // InitFromSamples does.
    m_samples.Clear();
}

// On failure the trend has no samples and keeps the no-data range.
HRESULT KvTrend::CopySamples(IKvSampleSource* source) {
    // Starting from the range held means that a source which writes no minimum or maximum leaves
    // it alone: after the reset in InitFromSamples that is the no-data range, in RefreshView the
    // previous one.
    double lo = m_dataMin, hi = m_dataMax;
    source->GetMinValue(&lo);
    source->GetMaxValue(&hi);
    LONG count = 0;
    source->GetCount(&count);
    try {
        m_samples.Fill(source, count);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY; // a count the memory cannot hold
    }
    // Taken over only after the copy succeeded, so that the range does not describe samples the
    // trend failed to get.
    m_dataMin = lo;
    m_dataMax = hi;
    return S_OK;
}

HRESULT KvTrend::InitFromSamples(IKvSampleSource* source) {
    if (source != nullptr)
        source->AddRef(); // first, in case the new source is the old one
    // The cookie belongs to the old source, so the connection ends before that source is released.
    // With the same source it stays, and ConnectSource then does nothing.
    if (source != m_source)
        DisconnectSource();
    if (m_source != nullptr)
        m_source->Release();
    m_source = source;
    ConnectSource();
    m_timePlot.ClearPlot(); // the plot points into the copy about to be replaced
    if (m_source == nullptr)
        ReleaseSamples(); // otherwise the copy replaces its samples itself, reusing its memory
    // Without a source there are no data: autoscale then uses the no-data range, not the range
    // of the previous source.
    m_dataMin = kNoDataMin;
    m_dataMax = kNoDataMax;
    // A failed copy does not end the method: the steps below then run on an empty copy, so that
    // the chart does not go on showing the old samples, and the error is returned at the end.
    HRESULT hr = S_OK;
    if (m_source != nullptr) {
        OfferView(true); // a source that reduces its samples first learns what is shown
        hr = CopySamples(m_source);
    }
    // Marked stale before ApplyAutoscale, which on an XY chart updates the regression line.
    m_statsValid = false;
    m_regressionValid = false;
    // Passes the current setting back in: even with autoscale off this computes the range for the
    // new data, but does not apply it.
    ApplyAutoscale(m_autoscale != FALSE);
    if (m_chart == nullptr)
        return hr;
    const int type = m_chart->GetPlotType();
    if (type == kvcStandardChart)
        m_timePlot.BuildPlot(m_samples.data(), static_cast<long>(m_samples.size()));
    TellNewest();
    // The mean and deviation describe the data on an XY chart too, beside the regression.
    if (type == kvcHistogramChart || type == kvcXYChart)
        ComputeMeanAndDeviation();
    if (type == kvcHistogramChart)
        RebuildHistogram();
    // The master's values span the chart's shared XY range, so new samples in the master concern
    // the pairs of the other trends too; any other trend renews just its own pairs.
    if (type == kvcXYChart) {
        if (IsMaster())
            m_chart->RebuildXYPlots();
        else
            BuildXYPairs();
    }
    return hr;
}

// Tells a source that supports IKvSampleView which times and pixel columns are shown. True means
// that the source answered S_OK and its samples now differ, so the caller must copy them again;
// any other answer, an error included, gives false. With forget set, the view is told even if it
// equals the last one.
bool KvTrend::OfferView(bool forget, bool forPrint) {
    if (forget)
        m_viewOffered = false;
    if (m_source == nullptr || m_chart == nullptr || m_chart->GetPlotType() != kvcStandardChart)
        return false;
    IKvSampleView* view = nullptr;
    // A source without this interface has nothing to reduce, and the samples already copied stay
    // valid. On success the query hands over a reference, released at the end.
    if (FAILED(m_source->QueryInterface(IID_IKvSampleView, reinterpret_cast<void**>(&view))) ||
        view == nullptr)
        return false;
    std::vector<LONGLONG> columns;
    bool changed = false;
    const LONGLONG from = m_timePlot.GetStartTime(), to = m_timePlot.GetEndTime();
    // Markers sit on the samples themselves: a plot that shows them needs every one.
    const bool shown = m_timePlot.ViewColumns(columns, forPrint);
    // The source then receives a column count of 0.
    if (shown && m_timePlot.GetMarkers()->IsVisible())
        columns.clear();
    // An unchanged view is not told again, so repainting the same picture costs no new copy. The
    // columns are compared as well as the times: a plot that is resized can keep its start and end
    // and still need other samples.
    if (shown &&
        (!m_viewOffered || from != m_viewFrom || to != m_viewTo || columns != m_viewColumns)) {
        // Told once per view, also when the source fails: the next change tells it again.
        m_viewOffered = true;
        m_viewFrom = from;
        m_viewTo = to;
        m_viewColumns = std::move(columns);
        changed = view->SetView(from, to, static_cast<LONG>(m_viewColumns.size()),
                                m_viewColumns.data()) == S_OK;
    }
    view->Release();
    return changed;
}

// Does nothing unless the source gave other samples for the view. Otherwise the copy and the time
// plot are renewed, while the value scale is left alone, so a change of view does not by itself
// move the value range.
void KvTrend::RefreshView(bool forPrint) {
    if (!OfferView(false, forPrint))
        return;
    m_timePlot.ClearPlot(); // the plot points into the copy about to be replaced
    CopySamples(m_source);
    m_timePlot.RebuildPlot(m_samples.data(), static_cast<long>(m_samples.size()));
}

// Compares the source's count with the samples held. With 100 held, a count of 130 takes 30 and
// reports 30; a count of 100 does nothing; a count of 80 reloads everything and reports 0.
HRESULT KvTrend::AppendFromSource(LONG* taken) {
    if (taken != nullptr)
        *taken = 0;
    if (m_source == nullptr)
        return E_FAIL;
    LONG count = 0;
    m_source->GetCount(&count);
    const long held = static_cast<long>(m_samples.size());
    if (count < held)
        return InitFromSamples(m_source); // not an append: the samples changed
    if (count == held)
        return S_OK;
    // While this is set the event sink ignores the source, so an event raised during the read does
    // not start a second append or a reload in the middle of this one. It has to be reset on the
    // failure path too, or later events would be ignored for good.
    m_appending = true;
    try {
        m_samples.Extend(m_source, count);
    } catch (const std::bad_alloc&) {
        m_appending = false;
        return E_OUTOFMEMORY; // the samples held stay as they were
    }
    m_appending = false;
    // Passes the old count, by which the plot can tell whether it was complete before the append.
    RefreshAfterAppend(held);
    if (taken != nullptr)
        *taken = count - held;
    return S_OK;
}

// Updates range, plots and statistics after an append; from is the number of samples held before
// it. The source must not be null.
void KvTrend::RefreshAfterAppend(long from) {
    m_source->GetMinValue(&m_dataMin);
    m_source->GetMaxValue(&m_dataMax);
    // Before FollowDataRange, which may redraw the regression line through ApplyAutoscale.
    m_regressionValid = false;
    FollowDataRange();
    if (m_chart == nullptr)
        return;
    const int type = m_chart->GetPlotType();
    // The time plot reads the copy, which may have moved. A plot emptied by ClearData stays
    // empty; one of another chart type is kept up as it stands.
    const long built = m_timePlot.GetBuiltCount();
    const auto count = static_cast<long>(m_samples.size());
    // With 100 samples before the append, a plot built from 100 is extended, one built from
    // another number above 0 is rebuilt, and one built from 0 was cleared and is left alone. If
    // there were no samples before, 0 equals 0 and a standard chart starts its plot here.
    if (built == from && (built > 0 || type == kvcStandardChart))
        m_timePlot.AppendPlot(m_samples.data(), count);
    else if (built > 0)
        m_timePlot.RebuildPlot(m_samples.data(), count);
    // Mean, deviation, bins and pairs describe all samples: counted again.
    if (type == kvcHistogramChart || type == kvcXYChart)
        ComputeMeanAndDeviation();
    else
        m_statsValid = false;
    if (type == kvcHistogramChart)
        RebuildHistogram();
    if (type == kvcXYChart) {
        if (IsMaster())
            m_chart->RebuildXYPlots();
        else
            BuildXYPairs();
    }
    TellNewest();
    m_chart->InvalidateChart();
}

// The newest time on the chart's time scale, which may be offset from the trend's own.
void KvTrend::TellNewest() {
    // The test for an empty copy also protects the index below: size() is unsigned, and 0 - 1
    // would wrap round to a huge number.
    if (m_chart == nullptr || m_samples.empty())
        return;
    // If the chart's scale starts at 1000 and the trend's at 400, the offset is 600, and a newest
    // sample at 900 is reported as 1500.
    const LONGLONG offset =
        m_chart->GetChartTimeScale()->GetStartFileTime() - m_timeScale->GetStartFileTime();
    m_chart->NewSamples(m_samples[m_samples.size() - 1].time + offset);
}

// Autoscale follows the data: the range is applied again only when it moved, so that an append
// inside the range re-maps nothing.
void KvTrend::FollowDataRange() {
    if (m_chart == nullptr)
        return;
    // The range is computed even with autoscale off, which keeps the stored values current. Exact
    // comparison is enough, since equal input gives equal output; data that grow without changing
    // the computed range cause no update.
    const double oldMin = m_autoscaleMin, oldMax = m_autoscaleMax;
    ::ComputeAutoscaleRange(m_dataMin, m_dataMax, AutoscaleDivisions(), m_autoscaleMin,
                            m_autoscaleMax);
    if (m_autoscale && (m_autoscaleMin != oldMin || m_autoscaleMax != oldMax))
        ApplyAutoscale(true);
}

// Empties the drawings but keeps the samples, the source and its connection. The sample count is
// therefore unchanged, and a later append continues from it.
HRESULT KvTrend::ClearData() {
    m_timePlot.ClearPlot();
    m_xyPlot.ClearXYPlot();
    m_histogramBars->RemoveAllBars();
    m_statsValid = false;
    ClearRegressionLine();
    return S_OK;
}

// ---- autoscale ----------------------------------------------------------------------------

int KvTrend::AutoscaleDivisions() const {
    // The chart must not be null; both callers check this first.
    const bool xy = m_chart->GetPlotType() == kvcXYChart;
    const bool master = IsMaster();
    // Picks the grid direction along which the trend's values run. On a horizontal chart that is
    // y, except for an XY trend that is not the master, which uses x; a vertical chart swaps the
    // two. With a grid of 10 by 5, a standard trend gets 5 divisions when horizontal and 10 when
    // vertical.
    bool useY = m_chart->GetOrientation() == kvcHorizontal ? (!xy || master) : (xy && !master);
    LONG x = 0, y = 0;
    m_chart->GetGridDivisions(x, y);
    return useY ? y : x;
}

void KvTrend::ApplyAutoscale(bool on) {
    // Remembered even without a chart. The range itself has to wait for one, because the divisions
    // come from the chart's grid.
    m_autoscale = on ? TRUE : FALSE;
    if (m_chart == nullptr)
        return;
    ::ComputeAutoscaleRange(m_dataMin, m_dataMax, AutoscaleDivisions(), m_autoscaleMin,
                            m_autoscaleMax);
    if (!on)
        return;
    // A range without width is not given to the scale, which keeps the one it had.
    if (m_autoscaleMin != m_autoscaleMax)
        m_valueScale->SetRangeValues(m_autoscaleMin, m_autoscaleMax);
    const int type = m_chart->GetPlotType();
    if (type == kvcStandardChart) {
        m_timePlot.SetValueRange(m_autoscaleMin, m_autoscaleMax);
        m_chart->UpdateValueAxis();
    } else if (type == kvcXYChart) {
        m_xyPlot.SetYRange(m_autoscaleMin, m_autoscaleMax);
        UpdateRegressionLine();
        m_chart->UpdateValueAxis();
        // The master's range also serves as the chart's XY range, shown along the time axis, so
        // that axis is redrawn too.
        if (IsMaster()) {
            m_chart->SetXYRange(m_autoscaleMin, m_autoscaleMax);
            m_chart->UpdateTimeAxis();
        }
    }
}

// ---- scale events -------------------------------------------------------------------------

void KvTrend::OnValueScaleChanged() {
    // Done before the chart is looked at, so the time plot follows the scale even when it is
    // unattached or another plot is shown.
    m_timePlot.SetValueRange(m_valueScale->GetStartValue(), m_valueScale->GetStopValue());
    if (m_chart == nullptr)
        return;
    const int type = m_chart->GetPlotType();
    // Histogram and XY charts refresh both axes, a standard chart just the value axis.
    if (type == kvcHistogramChart) {
        m_chart->UpdateTimeAxis();
    } else if (type == kvcXYChart) {
        m_xyPlot.SetYRange(m_valueScale->GetStartValue(), m_valueScale->GetStopValue());
        if (IsMaster())
            m_chart->SetXYRange(m_valueScale->GetStartValue(), m_valueScale->GetStopValue());
        UpdateRegressionLine();
        m_chart->UpdateTimeAxis();
    }
    m_chart->UpdateValueAxis();
}

// One sink serves both scales, so the sender decides: a time scale moves the plot's time range, a
// value scale goes through OnValueScaleChanged. Any other sender is ignored with S_OK.
HRESULT KvTrend::XChartScaleEvents::ValueChanged(IDispatch* Dispatch) {
    KvTrend* t = Outer();
    if (Dispatch == t->m_timeScale->GetChartTimeScale()) {
        t->m_timePlot.SetTimeRange(t->m_timeScale->GetStartFileTime(),
                                   t->m_timeScale->GetStopFileTime());
        if (t->m_chart != nullptr)
            t->m_chart->UpdateTimeAxis();
    } else if (Dispatch == t->m_valueScale->GetChartScale()) {
        t->OnValueScaleChanged();
    }
    return S_OK;
}

HRESULT KvTrend::XChartScaleEvents::DisplayChanged(IDispatch* Dispatch) {
    KvTrend* t = Outer();
    if (t->m_chart == nullptr)
        return S_OK;
    if (Dispatch == t->m_timeScale->GetChartTimeScale()) {
        t->m_chart->UpdateTimeAxis();
    } else if (Dispatch == t->m_valueScale->GetChartScale()) {
        // The visibility of the value scale is one of the conditions in ShowsValueAxis, so the
        // collection hears of it before the axis is updated.
        t->AxisShownMayHaveChanged();
        t->m_chart->UpdateValueAxis();
        const int type = t->m_chart->GetPlotType();
        if (type == kvcHistogramChart || type == kvcXYChart)
            t->m_chart->UpdateTimeAxis();
    }
    return S_OK;
}

// ---- services for the value axis ----------------------------------------------------------

std::u16string KvTrend::FormatAxisValue(double value) {
    // The text comes from the source, so axis labels look as the source formats its values.
    // Without a source, without samples or when formatting fails, the result is empty.
    if (m_source == nullptr)
        return {};
    LONG count = 0;
    m_source->GetCount(&count);
    if (count <= 0)
        return {};
    VARIANT v{};
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    BSTR text = nullptr;
    std::u16string result;
    if (SUCCEEDED(m_source->FormatValue(v, &text)) && text != nullptr)
        result = BstrToU16(text);
    // Reached on failure as well; SysFreeString accepts null.
    SysFreeString(text);
    return result;
}

void KvTrend::FitValueLabelMargin(int labelWidth) {
    if (m_chart == nullptr)
        return;
    int left = 0, right = 0, top = 0, bottom = 0;
    m_chart->GetMarginValues(left, right, top, bottom);
    const int need = labelWidth + 3;
    // A fit done once per request, as the flag is cleared here. With margins of 10 left and 20
    // right and a label 40 wide, need is 43 and the margins become 43 and 67.
    if (m_chart->IsMarginFitPending()) {
        left = std::max(left, need);
        m_chart->SetMarginFitPending(false);
        if (right < left + 24)
            m_chart->ApplyMargins(left, left + 24, top, bottom);
        return;
    }
    // From here on the left margin can only grow, so narrower labels do not make the chart jump
    // back. Equal margins stay equal except on a histogram chart: for a label 40 wide, 30 and 30
    // become 43 and 43, but 30 and 50 become 43 and 50.
    if (left < need) {
        if (left == right && m_chart->GetPlotType() != kvcHistogramChart)
            right = need;
        m_chart->ApplyMargins(need, right, top, bottom);
    }
}

// ---- automation members -------------------------------------------------------------------

HRESULT KvTrend::PutForeColor(OLE_COLOR color) {
    // Comparison and storage use the converted device colour, so get_ForeColor returns that and
    // not necessarily the OLE_COLOR the host passed.
    const COLORREF device = PaletteDeviceColor(color);
    if (device == m_color)
        return S_OK;
    m_color = device;
    m_timePlot.SetForeColor(device, false);
    m_xyPlot.SetForeColor(device, false);
    m_regressionLine.SetColor(device);
    if (m_chart != nullptr)
        m_chart->UpdateValueAxis();
    return S_OK;
}

HRESULT KvTrend::GetChartDispatch(IDispatch** chart) {
    return KvChartServices::HandChart(m_chart, chart);
}

HRESULT KvTrend::PutLineStyle(LONG style) {
    // Goes to the time plot alone; the XY plot keeps the PS_NULL set by the constructor.
    if (style != m_lineStyle) {
        m_lineStyle = style;
        m_timePlot.SetLineStyle(style);
    }
    return S_OK;
}

HRESULT KvTrend::PutLineWidth(LONG width) {
    if (width != m_lineWidth) {
        m_lineWidth = width;
        m_timePlot.SetLineWidth(width);
    }
    return S_OK;
}

HRESULT KvTrend::PutUseColorScheme(VARIANT_BOOL use) {
    m_useColorScheme = Normalised(use);
    if (m_chart != nullptr)
        m_chart->UpdateValueAxis();
    return S_OK;
}

HRESULT KvTrend::PutMarkerFrequency(LONG frequency) {
    if (frequency == m_markerFrequency)
        return S_OK;
    m_markerFrequency = frequency;
    // The plot has a frequency field of its own, so it is compared separately, and the markers are
    // placed anew only if it differs.
    if (m_timePlot.markerFrequency != frequency) {
        m_timePlot.markerFrequency = frequency;
        m_timePlot.PlaceMarkersByFrequency();
    }
    m_timePlot.Invalidate(true);
    return S_OK;
}

HRESULT KvTrend::GetMarkers(IKvTrendMarkers** markers) {
    if (markers == nullptr)
        return E_POINTER;
    // Chosen by the chart's type at the time of the call: a host that keeps the object while the
    // type changes still holds the markers of the earlier plot. The reference added below is the
    // caller's to release.
    KvTrendMarkers* own = m_chart != nullptr && m_chart->GetPlotType() == kvcXYChart
                              ? m_xyPlot.GetMarkers()
                              : m_timePlot.GetMarkers();
    *markers = own->GetMarkersInterface();
    (*markers)->AddRef();
    return S_OK;
}

// These come from the time plot whatever the chart's type, unlike the ordinary markers.
HRESULT KvTrend::GetBadDataMarkers(IKvTrendMarkers** markers) {
    if (markers == nullptr)
        return E_POINTER;
    *markers = m_timePlot.GetBadDataMarkers()->GetMarkersInterface();
    (*markers)->AddRef();
    return S_OK;
}

HRESULT KvTrend::PutStepped(VARIANT_BOOL stepped) {
    const BOOL value = Normalised(stepped);
    if (value != m_stepped) {
        m_stepped = value;
        m_timePlot.SetStepped(value != FALSE);
    }
    return S_OK;
}

HRESULT KvTrend::PutIsVisible(VARIANT_BOOL visible) {
    // Stored first, because ShowsValueAxis reads it when the collection is told below. The time
    // plot, the XY plot and the bars all get the setting, whichever of them the chart shows.
    m_isVisible = Normalised(visible);
    m_timePlot.SetVisible(m_isVisible != FALSE);
    m_xyPlot.SetVisible(m_isVisible != FALSE);
    m_histogramBars->SetVisible(m_isVisible != FALSE);
    AxisShownMayHaveChanged();
    if (m_chart != nullptr)
        m_chart->UpdateValueAxis();
    return S_OK;
}

HRESULT KvTrend::PutShowsInfo(VARIANT_BOOL shows) {
    const BOOL value = Normalised(shows);
    if (value != m_showsInfo) {
        m_showsInfo = value;
        AxisShownMayHaveChanged();
        if (m_chart != nullptr)
            m_chart->UpdateValueAxis();
    }
    return S_OK;
}

HRESULT KvTrend::PutExtrapolate(VARIANT_BOOL extrapolate) {
    // Just VARIANT_TRUE itself turns this on; another nonzero value such as 1 counts as off,
    // unlike in the setters that use Normalised.
    m_extrapolate = extrapolate == VARIANT_TRUE ? TRUE : FALSE;
    m_timePlot.extendToNow = m_extrapolate;
    return S_OK;
}

HRESULT KvTrend::GetScooterBubbleLabel(BSTR* label) {
    if (label == nullptr)
        return E_POINTER;
    *label = SysAllocStringU16(m_scooterBubbleLabel);
    return S_OK;
}

HRESULT KvTrend::PutScooterBubbleLabel(BSTR label) {
    // Keeps a copy of the text, so the host's string stays the host's.
    m_scooterBubbleLabel = BstrToU16(label);
    return S_OK;
}

// ---- IKvTrend -----------------------------------------------------------------------------

HRESULT KvTrend::XTrend::get_ForeColor(OLE_COLOR* pVal) {
    // The methods of these interface objects hold no state of their own; Outer() leads to the
    // enclosing trend, where the work is done.
    return Store(pVal, Outer()->m_color);
}
HRESULT KvTrend::XTrend::put_ForeColor(OLE_COLOR newVal) {
    return Outer()->PutForeColor(newVal);
}
HRESULT KvTrend::XTrend::get_Handle(LONG* pVal) {
    return Store(pVal, Outer()->m_handle);
}
HRESULT KvTrend::XTrend::get_Chart(IDispatch** pVal) {
    return Outer()->GetChartDispatch(pVal);
}

HRESULT KvTrend::XTrend::get_ValueScale(IKvChartScale** pVal) {
    // The returned pointer carries a reference for the caller. The scale exists as long as the
    // trend does, so no check for it is needed.
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = Outer()->m_valueScale->GetChartScale();
    (*pVal)->AddRef();
    return S_OK;
}

HRESULT KvTrend::XTrend::get_TimeScale(IKvChartTimeScale** pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = Outer()->m_timeScale->GetChartTimeScale();
    (*pVal)->AddRef();
    return S_OK;
}

HRESULT KvTrend::XTrend::get_Histogram(IDispatch** pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = Outer()->m_histogram->GetHistogramInterface();
    (*pVal)->AddRef();
    return S_OK;
}

// The colour scheme object is not part of this build.
HRESULT KvTrend::XTrend::get_ColorScheme(IDispatch** pVal) {
    // The target is cleared although the call fails, so that a caller who ignores the result does
    // not use a stray pointer.
    if (pVal != nullptr)
        *pVal = nullptr;
    return E_NOTIMPL;
}
HRESULT KvTrend::XTrend::get_Statistics(IDispatch** pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = Outer()->m_statistics->GetStatisticsInterface();
    (*pVal)->AddRef();
    return S_OK;
}

HRESULT KvTrend::XTrend::get_LineStyle(LONG* pVal) {
    return Store(pVal, Outer()->m_lineStyle);
}
HRESULT KvTrend::XTrend::put_LineStyle(LONG newVal) {
    return Outer()->PutLineStyle(newVal);
}
HRESULT KvTrend::XTrend::get_LineWidth(LONG* pVal) {
    return Store(pVal, Outer()->m_lineWidth);
}
HRESULT KvTrend::XTrend::put_LineWidth(LONG newVal) {
    return Outer()->PutLineWidth(newVal);
}
HRESULT KvTrend::XTrend::get_UseColorScheme(VARIANT_BOOL* pVal) {
    return Store(pVal, AsVariantBool(Outer()->m_useColorScheme));
}
HRESULT KvTrend::XTrend::put_UseColorScheme(VARIANT_BOOL newVal) {
    return Outer()->PutUseColorScheme(newVal);
}
HRESULT KvTrend::XTrend::get_MarkerFrequency(LONG* pVal) {
    return Store(pVal, Outer()->m_markerFrequency);
}
HRESULT KvTrend::XTrend::put_MarkerFrequency(LONG newVal) {
    return Outer()->PutMarkerFrequency(newVal);
}
HRESULT KvTrend::XTrend::get_Markers(IKvTrendMarkers** pVal) {
    return Outer()->GetMarkers(pVal);
}
HRESULT KvTrend::XTrend::get_BadDataMarkers(IKvTrendMarkers** pVal) {
    return Outer()->GetBadDataMarkers(pVal);
}
HRESULT KvTrend::XTrend::get_Stepped(VARIANT_BOOL* pVal) {
    return Store(pVal, AsVariantBool(Outer()->m_stepped));
}
HRESULT KvTrend::XTrend::put_Stepped(VARIANT_BOOL newVal) {
    return Outer()->PutStepped(newVal);
}
HRESULT KvTrend::XTrend::get_IsSelected(VARIANT_BOOL* pVal) {
    return Store(pVal, AsVariantBool(Outer()->m_isSelected));
}
HRESULT KvTrend::XTrend::put_IsSelected(VARIANT_BOOL newVal) {
    // Merely stored; neither the plots nor the chart are told from here.
    Outer()->m_isSelected = Normalised(newVal);
    return S_OK;
}
HRESULT KvTrend::XTrend::get_IsVisible(VARIANT_BOOL* pVal) {
    return Store(pVal, AsVariantBool(Outer()->m_isVisible));
}
HRESULT KvTrend::XTrend::put_IsVisible(VARIANT_BOOL newVal) {
    return Outer()->PutIsVisible(newVal);
}
HRESULT KvTrend::XTrend::get_ShowsInfo(VARIANT_BOOL* pVal) {
    return Store(pVal, AsVariantBool(Outer()->m_showsInfo));
}
HRESULT KvTrend::XTrend::put_ShowsInfo(VARIANT_BOOL newVal) {
    return Outer()->PutShowsInfo(newVal);
}
HRESULT KvTrend::XTrend::Autoscale(VARIANT_BOOL on) {
    Outer()->ApplyAutoscale(on != 0);
    return S_OK;
}
HRESULT KvTrend::XTrend::InitFromSamples(IKvSampleSource* Samples) {
    return Outer()->InitFromSamples(Samples);
}
HRESULT KvTrend::XTrend::ClearData() {
    return Outer()->ClearData();
}

// ---- IKvTrendLive and the source's events ---------------------------------------------------

HRESULT KvTrend::XTrendLive::AppendFromSource(LONG* pTaken) {
    return Outer()->AppendFromSource(pTaken);
}
HRESULT KvTrend::XTrendLive::get_SampleCount(LONG* pCount) {
    // Counts the samples the trend holds, which may be fewer than the source has by now.
    return Store(pCount, static_cast<LONG>(Outer()->m_samples.size()));
}
HRESULT KvTrend::XTrendLive::get_FollowsSource(VARIANT_BOOL* pFollows) {
    return Store(pFollows, Outer()->FollowsSource() ? VARIANT_TRUE : VARIANT_FALSE);
}

// The event's arguments are not needed, since AppendFromSource compares the counts itself. A
// repeated event thus finds nothing to do, and one that was ignored is made up for by the next.
HRESULT KvTrend::XSourceEvents::SamplesAppended(LONG, LONG) {
    if (!Outer()->m_appending)
        Outer()->AppendFromSource(nullptr);
    return S_OK;
}

// Reloads from the same source, so InitFromSamples leaves the connection alone and the source is
// not disconnected in the middle of its own event.
HRESULT KvTrend::XSourceEvents::SamplesChanged() {
    KvTrend* t = Outer();
    if (!t->m_appending && t->m_source != nullptr)
        t->InitFromSamples(t->m_source);
    return S_OK;
}

HRESULT KvTrend::XTrend::ComputeAutoscaleRange(double valMin, double valMax, LONG nGridDivs,
                                               double* pPlotMin, double* pPlotMax) {
    // Works on the caller's numbers alone and changes nothing in the trend. The leading :: below
    // selects the free function; without it the name would mean this method.
    if (pPlotMin == nullptr || pPlotMax == nullptr)
        return E_POINTER;
    ::ComputeAutoscaleRange(valMin, valMax, nGridDivs, *pPlotMin, *pPlotMax);
    return S_OK;
}

HRESULT KvTrend::XTrend::get_Extrapolate(VARIANT_BOOL* pVal) {
    return Store(pVal, AsVariantBool(Outer()->m_extrapolate));
}
HRESULT KvTrend::XTrend::put_Extrapolate(VARIANT_BOOL newVal) {
    return Outer()->PutExtrapolate(newVal);
}
HRESULT KvTrend::XTrend::get_ScooterBubbleLabel(BSTR* pVal) {
    return Outer()->GetScooterBubbleLabel(pVal);
}
HRESULT KvTrend::XTrend::put_ScooterBubbleLabel(BSTR newVal) {
    return Outer()->PutScooterBubbleLabel(newVal);
}
