/*
 * Carries a Trend's calls to the charting control and to the trend's own sample source. The style
 * setters pass through Change, which sets the control's trend first and then records the value in
 * the style that later layouts use. New data goes through ChartSamples into the source, after
 * which the chart is laid out again or has its value axes widened. Calls that reach the control or
 * the source first check the thread.
 */
#include "plotvia/Chart.h"

#include "api/ChartFailure.h"
#include "api/ChartImpl.h"
#include "api/ChartSamples.h"
#include "api/ChartSession.h"
#include "kvsamples/KvMemorySampleSource.h"
#include "platform/ole/CCmdTarget.h"

namespace plotvia {

// samples must hold a KvMemorySampleSource implemented in this program, since the dispatch pointer
// is traced back to its C++ object.
KvMemorySampleSource& Trend::State::Source() const {
    return *dynamic_cast<KvMemorySampleSource*>(CCmdTarget::FromIDispatch(samples.Get()));
}

PlotviaPtr<IKvTrend> Trend::State::Automation() const {
    PlotviaPtr<IKvTrends> trends;
    PlotviaPtr<IKvTrend> trend;
    HRESULT hr = chart->chart->get_Trends(trends.Out());
    // The control counts trends from 1: index 0 is Item(1).
    if (SUCCEEDED(hr))
        hr = trends->Item(static_cast<LONG>(index + 1), trend.Out());
    ChartFailure::Check(hr, "plotvia::Trend", "the chart's trend " + name + " is gone");
    return trend;
}

Trend::Trend(std::unique_ptr<State> state) : m(std::move(state)) {}
Trend::~Trend() = default;

const std::string& Trend::name() const {
    return m->name;
}

const std::string& Trend::unit() const {
    return m->unit;
}

std::size_t Trend::size() const {
    ChartSession::Get().CheckThread();
    return m->Source().Records().size();
}

IKvTrend* Trend::control() const {
    ChartSession::Get().CheckThread();
    // The chart holds the trend; the reference of Item goes back at once.
    return m->Automation().Get();
}

namespace {

// A setting changed on the chart's trend at once and kept in its style for later layouts.
template <class V, class Put>
void Change(Trend::State& state, std::optional<V>& kept, V value, Put put, const char* doing) {
    ChartSession::Get().CheckThread();
    const PlotviaPtr<IKvTrend> trend = state.Automation();
    // Check comes before the style is written, so a value the control refuses is not repeated by
    // later layouts.
    ChartFailure::Check(put(trend.Get(), value), doing);
    kept = value;
    state.chart->RaiseKept();
}

} // namespace

Trend& Trend::setColor(Color color) {
    // RGB puts red in the lowest byte: 255, 128, 0 becomes 0x000080FF.
    Change(
        *m, m->style.color, static_cast<OLE_COLOR>(RGB(color.red, color.green, color.blue)),
        [](IKvTrend* t, OLE_COLOR c) { return t->put_ForeColor(c); }, "setColor");
    return *this;
}

Trend& Trend::setLineWidth(int pixels) {
    // Checked before the control is called, so a negative width changes nothing.
    if (pixels < 0)
        ChartFailure::Throw(E_INVALIDARG, "setLineWidth",
                            "a line is 0 (the thinnest) or more pixels wide, not " +
                                std::to_string(pixels));
    Change(
        *m, m->style.lineWidth, pixels, [](IKvTrend* t, int w) { return t->put_LineWidth(w); },
        "setLineWidth");
    return *this;
}

Trend& Trend::setStepped(bool stepped) {
    Change(
        *m, m->style.stepped, stepped,
        [](IKvTrend* t, bool s) { return t->put_Stepped(s ? VARIANT_TRUE : VARIANT_FALSE); },
        "setStepped");
    return *this;
}

Trend& Trend::setMarkers(int style) {
    if (style < 0 || style > 13)
        ChartFailure::Throw(E_INVALIDARG, "setMarkers",
                            "a marker style is 0 (none) to 13, not " + std::to_string(style));
    // Three settings travel as one change, and the first that fails ends it and gives its status.
    // Style 3 is set, shown and given frequency 0; style 0 is set, hidden and given -1.
    Change(
        *m, m->style.markerStyle, style,
        [](IKvTrend* t, int s) {
            PlotviaPtr<IKvTrendMarkers> markers;
            HRESULT hr = t->get_Markers(markers.Out());
            if (SUCCEEDED(hr))
                hr = markers->put_Style(s);
            if (SUCCEEDED(hr))
                hr = markers->put_IsVisible(s != 0 ? VARIANT_TRUE : VARIANT_FALSE);
            // Marker points are kept only where markers show.
            if (SUCCEEDED(hr))
                hr = t->put_MarkerFrequency(s != 0 ? 0 : -1);
            return hr;
        },
        "setMarkers");
    return *this;
}

Trend& Trend::setVisible(bool visible) {
    ChartSession::Get().CheckThread();
    ChartFailure::Check(m->Automation()->put_IsVisible(visible ? VARIANT_TRUE : VARIANT_FALSE),
                        "setVisible");
    m->chart->RaiseKept();
    return *this;
}

void Trend::setData(std::span<const double> unixSeconds, std::span<const double> values,
                    std::span<const std::int32_t> quality) {
    // Seconds are wrapped as a column, so the rest of the work does not depend on the time type.
    replace(detail::columnOfSeconds(unixSeconds), values, quality);
}

void Trend::append(std::span<const double> unixSeconds, std::span<const double> values,
                   std::span<const std::int32_t> quality) {
    appendColumn(detail::columnOfSeconds(unixSeconds), values, quality);
}

void Trend::appendColumn(const detail::TimeColumn& times, std::span<const double> values,
                         std::span<const std::int32_t> quality) {
    ChartSession::Get().CheckThread();
    // The source tells the trend, which takes the new samples alone.
    ChartSamples::Append(m->Source(), times, values, quality, m->reading, m->qualitySeen, "append");
    // A following chart keeps its layout and at most widens its value axes; another is laid out
    // again in full.
    if (m->chart->followed)
        m->chart->WidenValues("append");
    else
        m->chart->LayOut("append");
    m->chart->RaiseKept();
}

void Trend::replace(const detail::TimeColumn& times, std::span<const double> values,
                    std::span<const std::int32_t> quality) {
    ChartSession::Get().CheckThread();
    // Fill throws before the layout starts, so refused data leaves the chart's picture as it was.
    ChartSamples::Fill(m->Source(), times, values, quality, m->reading, m->qualitySeen, "setData");
    m->chart->LayOut("setData");
}

} // namespace plotvia
