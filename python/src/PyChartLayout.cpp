#include "PyChartLayout.h"

#include "PyComError.h"
#include "PyDispatch.h"
#include "PyEntry.h"
#include "PyFileTime.h"
#include "PySampleSource.h"

#include "plotvia/IKvPlotvia.h"
#include "plotvia/PlotviaPtr.h"

namespace {

constexpr LONGLONG kHalfHour = 30LL * 60 * 10'000'000;

[[noreturn]] void Refuse(HRESULT hr) {
    PyComError::Failure failure;
    failure.hr = hr;
    failure.member = "plotvia.Chart layout";
    PyComError::Raise(failure);
}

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
        // The trends read the sources' samples: no copy where they are shown whole.
        std::vector<ChartTrends::HeldTag> tags;
        std::vector<ChartTrends::Style> styles;
        for (py::handle trend : trends) {
            const auto& source = trend.attr("source").cast<const PySampleSource&>();
            tags.push_back({trend.attr("name").cast<std::string>(),
                            trend.attr("unit").cast<std::string>(), source.Memory()});
            styles.push_back(StyleOf(trend));
        }
        std::optional<LONGLONG> from, to;
        if (!timeRange.is_none()) {
            from = PyFileTime::FromPython(timeRange[py::int_(0)]).Ticks();
            to = PyFileTime::FromPython(timeRange[py::int_(1)]).Ticks();
        }
        LONGLONG first = 0, last = 0;
        const bool any = ChartLayout::DataRange(tags, first, last);
        if (!m_layout.PlanTime(first, last, from, to)) {
            // The samples span no time (one instant, or none yet): the half hour on either
            // side of it, or of where the axis starts.
            const LONGLONG instant = any ? first : ShownStart(control);
            m_layout.PlanTime(instant - kHalfHour, instant + kHalfHour, {}, {});
        }
        const HRESULT hr = m_layout.Fill(control, tags, styles);
        if (FAILED(hr))
            Refuse(hr);
    });
}

void PyChartLayout::Register(py::module_& m) {
    py::class_<PyChartLayout>(m, "ChartLayout",
                              "How plotvia.Chart lays its trends out: as `plotvia render` does.")
        .def(py::init<py::object, int, std::optional<bool>>(), py::arg("control"), py::arg("width"),
             py::arg("legend") = py::none())
        .def("lay_out", &PyChartLayout::LayOut, py::arg("trends"),
             py::arg("time_range") = py::none());
}
