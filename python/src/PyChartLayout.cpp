/*
 * Carries the trends of a Python chart over to the C++ layout: reads their attributes into tags
 * and styles, plans the time axis and fills the control with the result. The choice between a
 * fixed and a moving time window rests on m_follow, which both LayOut and Held read, so Follow
 * sets it before it lays out and StopFollowing clears it. Calls that touch the control run inside
 * InApartment, and where a failed HRESULT is checked it leaves as a Python exception through
 * Refuse.
 */
#include "PyChartLayout.h"

#include "PyComError.h"
#include "PyDispatch.h"
#include "PyEntry.h"
#include "PyFileTime.h"
#include "PySampleSource.h"

#include "kvsamples/KvMemorySampleSource.h"
#include "platform/win/Platform.h"
#include "plotvia/IKvChartFollow.h"
#include "plotvia/IKvPlotvia.h"
#include "plotvia/PlotviaPtr.h"

#include <cmath>

namespace {

// In ticks of 100 ns: 30 * 60 * 10,000,000 = 18,000,000,000, beyond 32 bits, so the LL on the
// first factor keeps the whole product in 64 bits.
constexpr LONGLONG kHalfHour = 30LL * 60 * 10'000'000;

// Callers go on after it as if the call had succeeded, so it must not return; it relies on Raise
// throwing.
[[noreturn]] void Refuse(HRESULT hr) {
    PyComError::Failure failure;
    failure.hr = hr;
    failure.member = "plotvia.Chart layout";
    PyComError::Raise(failure);
}

// Reads the attributes by name, so any Python object that has them will do; a missing one raises
// AttributeError. A color of None leaves the style's own default in place.
ChartTrends::Style StyleOf(py::handle trend) {
    ChartTrends::Style style;
    const py::object color = trend.attr("color");
    if (!color.is_none())
        style.color = color.cast<OLE_COLOR>();
    style.lineWidth = trend.attr("line_width").cast<int>();
    style.stepped = trend.attr("stepped").cast<bool>();
    style.markerStyle = trend.attr("markers").cast<int>();
    return style;
}

// Where the chart's time axis starts now.
LONGLONG ShownStart(IUnknown* control) {
    // The result 0 stands for any failure on the way. The tests run left to right, so the time
    // scale is asked only once the chart interface is there.
    auto chart = PlotviaPtr<IKvPlotvia>::Query(control);
    PlotviaPtr<IKvChartTimeScale> time;
    FILETIME start{};
    if (!chart || FAILED(chart->get_TimeScale(time.Out())) ||
        FAILED(time->get_StartFileTime(&start)))
        return 0;
    return FileTimeToTicks(start);
}

} // namespace

PyChartLayout::PyChartLayout(py::object control, int width, std::optional<bool> legend)
    : m_control(std::move(control)) {
    m_control.cast<PyDispatch&>(); // a TypeError for anything else
    m_options.width = width;
    m_options.legend = legend;
    // A chart a person can zoom, as `plotvia view` is, in a BackColor the host sets.
    InApartment([&] {
        // Taken from m_control because the constructor's parameter was moved from and is empty by
        // now; this local hides it.
        IUnknown* control = m_control.cast<PyDispatch&>().Get();
        auto chart = PlotviaPtr<IKvPlotvia>::Query(control);
        const HRESULT hr = chart ? chart->put_AllowSelection(VARIANT_TRUE) : E_NOINTERFACE;
        if (FAILED(hr))
            Refuse(hr);
        ChartLayout::ShowHostBackColor(control);
    });
}

void PyChartLayout::LayOut(py::sequence trends, py::object timeRange) {
    InApartment([&] {
        IUnknown* control = m_control.cast<PyDispatch&>().Get();
        // The trends read the sources' samples: no copy where they are shown whole (or live).
        const std::vector<ChartTrends::HeldTag> tags = Held(trends);
        // Runs parallel to tags: entry i of both describes the same trend, as both loops walk the
        // sequence in order.
        std::vector<ChartTrends::Style> styles;
        for (py::handle trend : trends)
            styles.push_back(StyleOf(trend));
        // A range left at None keeps both ends empty. While following, the range is converted but
        // has no effect, since PlanFollow does not take it.
        std::optional<LONGLONG> from, to;
        if (!timeRange.is_none()) {
            from = PyFileTime::FromPython(timeRange[py::int_(0)]).Ticks();
            to = PyFileTime::FromPython(timeRange[py::int_(1)]).Ticks();
        }
        LONGLONG first = 0, last = 0;
        // Without samples first and last are not used as an instant; any decides that below.
        const bool any = ChartLayout::DataRange(tags, first, last);
        if (m_follow) {
            // Seconds to ticks, rounded rather than cut off, so a product that lands just under a
            // whole tick is not one short: 2.5 s gives 25,000,000.
            m_layout.PlanFollow(tags, static_cast<LONGLONG>(std::llround(m_follow->first * 1e7)),
                                m_follow->second);
        } else if (!m_layout.PlanTime(first, last, from, to)) {
            // The samples span no time (one instant, or none yet): the half hour on either
            // side of it, or of where the axis starts.
            const LONGLONG instant = any ? first : ShownStart(control);
            // A single sample at T gives an axis of one hour, from T - 18,000,000,000 to T +
            // 18,000,000,000 ticks.
            m_layout.PlanTime(instant - kHalfHour, instant + kHalfHour, {}, {});
        }
        const HRESULT hr = m_layout.Fill(control, tags, styles);
        if (FAILED(hr))
            Refuse(hr);
    });
}

// The last field of each tag tells whether the chart follows, so m_follow must have its new value
// before this is called.
std::vector<ChartTrends::HeldTag> PyChartLayout::Held(py::sequence trends) const {
    std::vector<ChartTrends::HeldTag> tags;
    for (py::handle trend : trends) {
        const auto& source = trend.attr("source").cast<const PySampleSource&>();
        tags.push_back({trend.attr("name").cast<std::string>(),
                        trend.attr("unit").cast<std::string>(), source.Memory(),
                        m_follow.has_value()});
    }
    return tags;
}

void PyChartLayout::Follow(py::sequence trends, double seconds, bool clock) {
    // Written as not above zero so that NaN is refused too, which a test for seconds <= 0 would
    // let through. The upper limit, 3,155,760,000 s, is about 3.2e16 ticks and so fits a LONGLONG.
    if (!(seconds > 0) || seconds > 100 * 365.25 * 86400)
        throw py::value_error("window is a length of time above zero, up to a century");
    // Kept for the catch below: if any step fails, later layouts go by the former mode. Only
    // m_follow is put back; what LayOut already did to the chart stays.
    const auto previous = m_follow;
    m_follow = std::make_pair(seconds, clock);
    try {
        LayOut(trends, py::none());
        InApartment([&] {
            auto follow = PlotviaPtr<IKvChartFollow>::Query(m_control.cast<PyDispatch&>().Get());
            const HRESULT hr = follow
                                   ? follow->Follow(seconds, clock ? VARIANT_TRUE : VARIANT_FALSE)
                                   : E_NOINTERFACE;
            if (FAILED(hr))
                Refuse(hr);
        });
        // Comes last, as it sets value ranges on a chart that LayOut must have filled first.
        FollowValues(trends);
    } catch (...) {
        m_follow = previous;
        throw;
    }
}

void PyChartLayout::StopFollowing() {
    InApartment([&] {
        if (auto follow = PlotviaPtr<IKvChartFollow>::Query(m_control.cast<PyDispatch&>().Get()))
            follow->StopFollowing();
    });
    // Reached only when the call above did not throw, so a call refused for its thread leaves the
    // mode as it was. The chart is not laid out again here; the next LayOut plans a fixed range.
    m_follow.reset();
}

bool PyChartLayout::Paused() const {
    return InApartment([&] {
        // Starts as false, so a control without the follow interface counts as not paused.
        VARIANT_BOOL paused = VARIANT_FALSE;
        if (auto follow = PlotviaPtr<IKvChartFollow>::Query(m_control.cast<PyDispatch&>().Get()))
            follow->get_IsPaused(&paused);
        return paused != VARIANT_FALSE;
    });
}

void PyChartLayout::Resume() {
    InApartment([&] {
        if (auto follow = PlotviaPtr<IKvChartFollow>::Query(m_control.cast<PyDispatch&>().Get()))
            follow->Resume();
    });
}

// Can be called again as samples arrive, without a new layout: m_ranges lives on between calls,
// while sources and units are gathered afresh, entry i of each for the same trend.
void PyChartLayout::FollowValues(py::sequence trends) {
    InApartment([&] {
        std::vector<PlotviaPtr<IKvSampleSource>> sources;
        std::vector<std::string> units;
        for (const ChartTrends::HeldTag& tag : Held(trends)) {
            IKvSampleSource* source = tag.samples->SampleSource();
            // Gives the PlotviaPtr stored next a reference of its own to release when the vector
            // goes.
            source->AddRef();
            sources.emplace_back(source);
            units.push_back(tag.unit);
        }
        auto chart = PlotviaPtr<IKvPlotvia>::Query(m_control.cast<PyDispatch&>().Get());
        const HRESULT hr = chart ? m_ranges.Update(chart.Get(), sources, units) : E_NOINTERFACE;
        if (FAILED(hr))
            Refuse(hr);
    });
}

// Takes no trends: it works from what m_layout holds, so changes to a trend's Python attributes
// need LayOut instead.
void PyChartLayout::Replan() {
    InApartment([&] {
        const HRESULT hr = m_layout.Replan(m_control.cast<PyDispatch&>().Get());
        if (FAILED(hr))
            Refuse(hr);
    });
}

std::string PyChartLayout::Describe() const {
    return InApartment([&] {
        PumpMessages(); // what a pending zoom or resize plans comes first
        return m_layout.Describe(m_control.cast<const PyDispatch&>().Get());
    });
}

void PyChartLayout::Register(py::module_& m) {
    // A legend of None arrives as an empty optional, which stays distinct from False.
    py::class_<PyChartLayout>(m, "ChartLayout",
                              "How plotvia.Chart lays its trends out: as `plotvia render` does.")
        .def(py::init<py::object, int, std::optional<bool>>(), py::arg("control"), py::arg("width"),
             py::arg("legend") = py::none())
        .def("lay_out", &PyChartLayout::LayOut, py::arg("trends"),
             py::arg("time_range") = py::none())
        .def("follow", &PyChartLayout::Follow, py::arg("trends"), py::arg("seconds"),
             py::arg("clock") = false)
        .def("stop_following", &PyChartLayout::StopFollowing)
        .def("paused", &PyChartLayout::Paused)
        .def("resume", &PyChartLayout::Resume)
        .def("follow_values", &PyChartLayout::FollowValues, py::arg("trends"))
        .def("replan", &PyChartLayout::Replan)
        .def("describe", &PyChartLayout::Describe);
}
