// The chart's axis refresh and value services: the two multi-axis objects are refilled from the
// model after every change, relative and absolute time texts for scooter bubbles, host arrays of
// numbers mapped to pixels for annotations, and the XY range handed to every trend.
#include "control/KvPlotvia.h"

#include "axes/KvLabelFormat.h"
#include "datasets/KvBars.h"
#include "datasets/KvDataset.h"
#include "datasets/KvDatasets.h"
#include "module/KvNumberArray.h"
#include "platform/gdi/GdiDefs.h"
#include "platform/sys/Locale.h"
#include "plots/KvScooters.h"
#include "plotvia/OleAuto.h"
#include "scales/KvScale.h"
#include "scales/KvTimeScale.h"
#include "trends/KvTrend.h"
#include "trends/KvTrends.h"

#include <cmath>
#include <vector>

namespace {

// The button text colour as an automation colour that names the system colour.
constexpr OLE_COLOR kButtonText = 0x80000000u | COLOR_BTNTEXT;

std::u16string TimeSeparator() {
    WCHAR buffer[11] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, buffer, 11) <= 0)
        return u":";
    return std::u16string(buffer);
}

// A bound converted to the array's element type (so integer arrays use integer bounds), as a
// double; 0 when it does not convert.
double BoundAs(const VARIANT& bound, VARTYPE vt) {
    VARIANT converted{};
    VariantInit(&converted);
    double result = 0.0;
    if (SUCCEEDED(VariantChangeType(&converted, &bound, 0, vt)))
        result = KvNumberArray::Element(&converted.llVal, vt, 0);
    VariantClear(&converted);
    return result;
}

} // namespace

// ---- axis updates ---------------------------------------------------------------------------

// The bars' value scale on the value axis of a custom chart, while it shows.
void KvPlotvia::AddBarsAxis() {
    if (m_bars != nullptr && m_bars->ShowsValueAxis()) {
        KvScale* scale = m_bars->GetValueScale();
        m_valueAxis.AddTrendAxis(scale->GetStartValue(), scale->GetStopValue(), kButtonText, u"",
                                 nullptr);
    }
}

// The x (or y) scales of the visible datasets that show their axis, in collection order. Along x
// the master dataset's axis is written in its colour and number format; the others' in black.
void KvPlotvia::AddDatasetAxes(KvMultiAxis& axis, bool xAxis) {
    if (m_datasets == nullptr)
        return;
    for (int i = 0; i < m_datasets->GetCount(); ++i) {
        KvDataset* dataset = m_datasets->GetAt(i);
        if (!dataset->IsDatasetVisible() || !dataset->ShowsValueAxis())
            continue;
        double start = 0.0, stop = 0.0;
        if (!xAxis) {
            dataset->GetYRange(start, stop);
            axis.AddValueAxis(start, stop, dataset->GetColor(), dataset);
            continue;
        }
        dataset->GetXRange(start, stop);
        if (dataset->GetHandle() == m_datasets->GetMasterHandle())
            axis.AddValueAxis(start, stop, dataset->GetColor(), dataset);
        else
            axis.AddTrendAxis(start, stop, 0, u"", nullptr);
    }
}

void KvPlotvia::UpdateTimeAxis() {
    m_xAxis.RemoveAllAxes();
    const LONG type = GetPlotType();
    if (type == kvcCustomChart) {
        // The bars stand side by side along x, so their value scale shows on the value axis
        // only.
        AddDatasetAxes(m_xAxis, true);
    } else if (type == kvcHistogramChart || type == kvcXYChart) {
        KvTrend* master = m_trends != nullptr ? m_trends->GetMaster() : nullptr;
        if (master != nullptr)
            m_xAxis.AddTrendAxis(master->GetValueScale()->GetStartValue(),
                                 master->GetValueScale()->GetStopValue(), kButtonText, u"", master);
    } else if (m_timeScale != nullptr && m_timeScale->IsVisible()) {
        m_xAxis.AddTimeAxis(m_timeScale->GetStartFileTime(), m_timeScale->GetStopFileTime(),
                            kButtonText, u"");
        m_xAxis.SetTimeAxisBase(0, m_timeScale->GetEffectiveBaseFileTime());
        m_xAxis.SetRelative(m_timeScale->ShowsRelative());
    }
    PlaceTimeGridLines();
    if (m_scooters != nullptr)
        m_scooters->RefreshAll();
}

// The axes are set in one step and measured once: a refresh after one trend changed measures
// that trend's labels, not every trend's once per trend.
void KvPlotvia::UpdateValueAxis() {
    if (!m_hWnd || m_trends == nullptr)
        return;
    if (GetPlotType() == kvcCustomChart) {
        m_valueAxis.RemoveAllAxes();
        AddBarsAxis();
        AddDatasetAxes(m_valueAxis, false);
    } else {
        UpdateTrendValueAxes();
    }
    if (m_scooters != nullptr)
        m_scooters->RefreshAll();
}

// A histogram's axes count (the histogram scales, written plainly); the others show the trends'
// values as their sources write them. The left margin widens to the labels either way.
void KvPlotvia::UpdateTrendValueAxes() {
    const LONG type = GetPlotType();
    std::vector<KvMultiAxis::TrendAxis> axes;
    for (KvTrend* trend : m_trends->GetAxisTrends()) {
        if (type == kvcHistogramChart) {
            double start = 0.0, stop = 0.0, base = 0.0;
            trend->GetHistogramScaleValues(start, stop, base);
            axes.push_back({start, stop, trend->GetColor(), nullptr});
            continue;
        }
        if (type == kvcXYChart && trend == m_trends->GetMaster())
            continue; // the master supplies x
        axes.push_back({trend->GetValueScale()->GetStartValue(),
                        trend->GetValueScale()->GetStopValue(), trend->GetColor(), trend});
    }
    m_valueAxis.SetTrendAxes(axes);
    if (!axes.empty()) {
        RECT client{};
        GetClientRect(&client);
        int left = 0, right = 0, top = 0, bottom = 0;
        GetMarginValues(left, right, top, bottom);
        m_valueAxis.MeasureLabelWidth(left, client);
        ApplyMargins(left, right, top, bottom);
        m_valueAxis.Invalidate(true);
    }
}

void KvPlotvia::RebuildXYPlots() {
    if (m_plotType != kvcXYChart || m_trends == nullptr)
        return;
    for (int i = 0; i < m_trends->GetCount(); ++i)
        m_trends->GetAt(i)->BuildXYPairs();
}

void KvPlotvia::SetXYRange(double minimum, double maximum) {
    if (m_plotType != kvcXYChart || m_trends == nullptr)
        return;
    for (int i = 0; i < m_trends->GetCount(); ++i)
        m_trends->GetAt(i)->SetXYRange(minimum, maximum);
}

// ---- time texts -----------------------------------------------------------------------------

void KvPlotvia::MakeTimeText(LONGLONG fileTime, std::u16string& text) {
    if (m_timeScale == nullptr || !m_timeScale->ShowsRelative()) {
        if (m_timeConverter == nullptr)
            return;
        BSTR formatted = nullptr;
        if (SUCCEEDED(m_timeConverter->FormatFileTime(fileTime, &formatted)))
            text = BstrToU16(formatted);
        SysFreeString(formatted);
        return;
    }
    VARIANT_BOOL asHours = VARIANT_TRUE;
    if (m_timeSettings != nullptr)
        m_timeSettings->GetElapsedAsHours(&asHours);
    const LONGLONG d = fileTime - m_timeScale->GetEffectiveBaseFileTime();
    text = KvLabelFormat::Elapsed(d, TimeSeparator(), asHours != VARIANT_FALSE);
}

// ---- value arrays ---------------------------------------------------------------------------

SAFEARRAY* KvPlotvia::MapValuesToPixels(const VARIANT& values, const VARIANT& minimum,
                                        const VARIANT& maximum, int pixelAtMin, int pixelAtMax) {
    const long count = KvNumberArray::Count(values);
    if (count < 0)
        return nullptr;
    SAFEARRAY* source = values.parray;
    const VARTYPE vt = static_cast<VARTYPE>(values.vt & ~VT_ARRAY);
    const LONG n = count;
    SAFEARRAY* result = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(n));
    // Elements of another type, or of a size that does not match theirs, map to 0.
    if (result == nullptr || n == 0 || !KvNumberArray::IsNumberType(vt) ||
        SafeArrayGetElemsize(source) != KvNumberArray::ElementSize(vt))
        return result;
    void* in = nullptr;
    void* out = nullptr;
    if (FAILED(SafeArrayAccessData(source, &in))) {
        SafeArrayDestroy(result);
        return nullptr;
    }
    SafeArrayAccessData(result, &out);
    const double m = BoundAs(minimum, vt);
    const double M = BoundAs(maximum, vt);
    // With equal bounds every value sits at the pixel of the minimum.
    const double k = M != m ? static_cast<double>(pixelAtMax - pixelAtMin) / (M - m) : 0.0;
    auto* pixels = static_cast<LONG*>(out);
    for (LONG i = 0; i < n; ++i) {
        const double p =
            M != m ? pixelAtMax - (M - KvNumberArray::Element(in, vt, i)) * k : pixelAtMin;
        pixels[i] = std::isfinite(p) && std::fabs(p) < 2147483647.0 ? static_cast<LONG>(p) : 0;
    }
    SafeArrayUnaccessData(result);
    SafeArrayUnaccessData(source);
    return result;
}

// ---- times to plot positions -----------------------------------------------------------------

// The same mapping the scooters use: the chart time scale's range across the plot's logical x.
int KvPlotvia::DateToX(DATE date) {
    RECT plot{};
    m_centreArea.GetLogicalRect(plot);
    LONGLONG t = 0;
    if (m_timeConverter == nullptr || FAILED(m_timeConverter->DateToFileTime(date, &t)))
        return plot.left;
    const LONGLONG start = m_timeScale->GetStartFileTime();
    const LONGLONG stop = m_timeScale->GetStopFileTime();
    if (t <= start)
        return plot.left;
    if (t >= stop)
        return plot.right;
    const double perTick = static_cast<double>(plot.right - plot.left) / (stop - start);
    return plot.right - static_cast<int>(perTick * static_cast<double>(stop - t));
}
