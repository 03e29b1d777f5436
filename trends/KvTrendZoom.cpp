// The trend's zoom and scooter services: zooming its own scales into a rectangle of the plot and
// back out through its stack of saved ranges, its line of a scooter bubble, and snapping a
// scooter to its nearest sample.
#include "datasets/KvBars.h"
#include "layout/KvChartServices.h"
#include "plotvia/KvChartEnums.h"
#include "plotvia/OleAuto.h"
#include "scales/KvScale.h"
#include "scales/KvTimeScale.h"
#include "trends/KvTrend.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr char16_t kNoValue[] = u"***";

// A sample handed out by a source, cleared when it goes.
struct OwnedSample {
    tagSampleStruct s{};
    OwnedSample() { VariantInit(&s.value); }
    ~OwnedSample() { VariantClear(&s.value); }
    OwnedSample(const OwnedSample&) = delete;
    OwnedSample& operator=(const OwnedSample&) = delete;
};

} // namespace

// ---- zoom ---------------------------------------------------------------------------------

void KvTrend::Zoom(int level, const RECT& rect, bool keepValueRange) {
    if (m_chart == nullptr)
        return;
    while (m_zoomDepth < level) {
        if (static_cast<size_t>(m_zoomDepth) >= m_zoomStack.size())
            m_zoomStack.resize(static_cast<size_t>(m_zoomDepth) + 1);
        m_zoomStack[static_cast<size_t>(m_zoomDepth)] = {
            m_valueScale->GetStartValue(), m_valueScale->GetStopValue(),
            m_timeScale->GetStartFileTime(), m_timeScale->GetStopFileTime()};
        ++m_zoomDepth;
    }
    // Time runs left to right and values bottom to top; in vertical orientation the other way
    // round (time bottom to top, values left to right).
    const bool horizontal = m_chart->GetOrientation() == kvcHorizontal;
    const int timeFrom = horizontal ? rect.left : rect.bottom;
    const int timeTo = horizontal ? rect.right : rect.top;
    const int valueFrom = horizontal ? rect.bottom : rect.left;
    const int valueTo = horizontal ? rect.top : rect.right;
    if (m_chart->GetPlotType() != kvcStandardChart) {
        ZoomXY(timeFrom, timeTo, valueFrom, valueTo, keepValueRange);
        return;
    }
    if (!keepValueRange) {
        const double from = m_timePlot.ValueAtPixel(valueFrom);
        const double to = m_timePlot.ValueAtPixel(valueTo);
        if (from != to)
            m_valueScale->SetRangeValues(from, to);
    }
    m_timeScale->SetFileTimeRange(m_timePlot.TimeAtPixel(timeFrom), m_timePlot.TimeAtPixel(timeTo));
}

// Histogram and XY charts: the master's values run along x, so it takes the x edges through the
// XY plot's x mapping; every other trend takes the value edges through the y mapping. A
// selection that spans the value axis keeps the other trends' ranges, but the master still
// zooms along x (otherwise such a selection would change nothing at all). The time scale stays.
void KvTrend::ZoomXY(int xFrom, int xTo, int yFrom, int yTo, bool keepValueRange) {
    const bool master = IsMaster();
    if (!master && keepValueRange)
        return;
    const double from = master ? m_xyPlot.XValueAt(xFrom) : m_xyPlot.YValueAt(yFrom);
    const double to = master ? m_xyPlot.XValueAt(xTo) : m_xyPlot.YValueAt(yTo);
    if (from != to && std::isfinite(from) && std::isfinite(to))
        m_valueScale->SetRangeValues(from, to);
}

// Going back no levels changes nothing (the level in use would otherwise be restored from an
// entry that holds nothing).
void KvTrend::Unzoom(int levels) {
    if (m_zoomDepth == 0 || levels <= 0)
        return;
    m_zoomDepth = levels > m_zoomDepth ? 0 : m_zoomDepth - levels;
    const tagKvTrendZoomInfo& saved = m_zoomStack[static_cast<size_t>(m_zoomDepth)];
    if (saved.valueStart != saved.valueStop)
        m_valueScale->SetRangeValues(saved.valueStart, saved.valueStop);
    if (m_chart != nullptr && m_chart->GetPlotType() == kvcStandardChart)
        m_timeScale->SetFileTimeRange(saved.timeStart, saved.timeStop);
}

// ---- scooter texts ------------------------------------------------------------------------

// The sample's value as the source writes it; empty when the source cannot.
std::u16string KvTrend::FormatSample(const tagSampleStruct& sample) {
    BSTR text = nullptr;
    std::u16string result;
    if (SUCCEEDED(m_source->FormatValue(sample.value, &text)) && text != nullptr)
        result = BstrToU16(text);
    SysFreeString(text);
    return result;
}

// For an extrapolating trend without a valid value at the time: the last sample before it, when
// that one is valid.
bool KvTrend::ReadExtrapolated(const tagSampleStruct& sample, std::u16string& text) {
    LONG position = 0;
    if (FAILED(m_source->GetPositionForTime(sample.time, &position)))
        return false;
    OwnedSample item;
    if (SUCCEEDED(m_source->GetItem(position, &item.s)) && item.s.time >= sample.time) {
        VariantClear(&item.s.value);
        if (--position < 1 || FAILED(m_source->GetItem(position, &item.s)))
            return false;
    }
    if (item.s.isValid == 0)
        return false;
    const std::u16string formatted = FormatSample(item.s);
    if (formatted.empty())
        return false;
    text = formatted;
    return true;
}

bool KvTrend::GetBubbleText(LONGLONG time, std::u16string& text, COLORREF& color) {
    if (m_chart == nullptr)
        return false;
    text.clear();
    color = m_color;
    if (m_source == nullptr)
        return true;
    OwnedSample sample;
    m_source->GetSampleForTime(time, m_stepped ? VARIANT_FALSE : VARIANT_TRUE, &sample.s);
    text = kNoValue;
    if (sample.s.isValid != 0) {
        const std::u16string formatted = FormatSample(sample.s);
        if (!formatted.empty())
            text = formatted;
    } else if (m_extrapolate) {
        ReadExtrapolated(sample.s, text);
    }
    if (!text.empty() && !m_scooterBubbleLabel.empty())
        text = m_scooterBubbleLabel + text;
    return true;
}

void KvTrend::GetValueTextAtPixel(int x, std::u16string& text, COLORREF& color) {
    color = m_color;
    if (m_chart != nullptr && m_chart->GetPlotType() == kvcHistogramChart) {
        COLORREF barColor = 0;
        m_histogramBars->GetBarTextAtPixel(x, text, barColor);
        return;
    }
    if (m_chart == nullptr || m_chart->GetPlotType() != kvcStandardChart)
        return;
    double value = 0.0;
    if (!m_timePlot.ValueAtX(x, value))
        return;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    text.assign(buffer, buffer + std::char_traits<char>::length(buffer));
}

int KvTrend::SnapToSample(int x, LONGLONG& time) {
    if (m_chart == nullptr || m_chart->GetPlotType() != kvcStandardChart || m_source == nullptr)
        return x;
    LONG position = 0;
    if (FAILED(m_source->GetPositionForTime(m_timePlot.TimeAtPixel(x), &position)))
        return x;
    OwnedSample sample;
    if (FAILED(m_source->GetSample(position - 1, &sample.s)))
        return x;
    time = sample.s.time;
    return m_timePlot.PixelAtTime(sample.s.time);
}
