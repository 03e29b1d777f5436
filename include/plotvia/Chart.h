// plotvia::Chart: the chart control in C++20 terms. A chart owns a control in a window, takes
// samples as spans (Unix seconds or std::chrono::sys_time), lays its trends out with the look of
// `plotvia render` (palette, legend, round time and value axes, units), throws plotvia::Error
// where the automation surface answers a failing status, and calls back on the control's events.
//
//     #include <plotvia/Chart.h>
//
//     plotvia::Chart chart(800, 600);
//     chart.addTrend(times, values, {.name = "TI101", .unit = "degC"});
//     chart.savePng("chart.png");
//
// control() gives the control's IKvPlotvia (and Trend::control() a trend's IKvTrend) for
// everything this header does not cover.
//
// Threads: a chart belongs to the user-interface thread of the window system, the thread that
// started it (the first Session or Chart when nothing runs yet, or the host's PlotviaStart).
// Every member of Chart, Trend and Session must be called on that thread; a call from any other
// throws plotvia::Error with RPC_E_WRONG_THREAD and changes nothing. Callbacks run on that thread
// too, inside the call that caused the event (a zoom, pump(), scripted input) or the message
// loop.
#pragma once

#include "plotvia/IKvPlotvia.h"
#include "plotvia/WinTypes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ranges>
#include <ratio>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace plotvia {

// ---- time -------------------------------------------------------------------------------------
// The chart's own resolution: 100-nanosecond steps on the system clock (UTC).
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using Time = std::chrono::sys_time<Ticks>;

// ---- errors -----------------------------------------------------------------------------------
// A failing status of the control, or input the chart cannot take. what() names what was being
// done, the status (its name, number and meaning) and the control's own text where it gives one:
// "addTrend: E_INVALIDARG (0x80070057), an invalid argument: times[3] is not a time ...".
class Error : public std::runtime_error {
public:
    Error(HRESULT hr, const std::string& message);
    HRESULT hresult() const noexcept { return m_hr; }

    // The status's name ("E_INVALIDARG", or "0x8000FFFF" for one without a name) and what it
    // means in words ("an invalid argument"; empty for an unknown status).
    static std::string statusName(HRESULT hr);
    static std::string statusMeaning(HRESULT hr);

private:
    HRESULT m_hr;
};

// ---- options ----------------------------------------------------------------------------------
struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// How the qualities given with samples are read. Each says good, uncertain or bad: a good
// sample is drawn, an uncertain one is drawn unless TrendOptions::uncertainAsBad, a bad one is
// kept but never drawn.
enum class QualityCodes {
    MinusOne,  // -1 good, every other number bad
    OpcDa,     // the low byte of an OPC DA quality: 192..255 good, 64..127 uncertain, else bad
    OpcUa,     // the severity bits of an OPC UA status code: 0x0... good, 0x4... uncertain
    Automatic, // decided from the qualities: -1 among them minus-one, beyond 16 bits OPC UA,
               // a good OPC DA code OPC DA, else minus-one
};

// How a trend is named and drawn. What is left unset comes from the look: the palette's next
// colour, a thin line, no markers.
struct TrendOptions {
    std::string name{}; // in the legend and the scooter bubbles; "trend N" when empty
    std::string unit{}; // "degC": after the name in the legend and on the values of its axis
    std::optional<Color> color{};
    bool stepped = false; // a step from sample to sample instead of a slope
    int markers = 0;      // a marker style (1 to 13) drawn at every sample; 0 none
    int lineWidth = 0;    // pixels; 0 the thinnest line
    QualityCodes qualityCodes = QualityCodes::MinusOne;
    bool uncertainAsBad = false; // uncertain samples are then not drawn either
};

struct ChartOptions {
    std::string title{};          // above the plot; none when empty
    std::optional<bool> legend{}; // unset: a legend when there is more than one trend
    std::string zone{};           // the zone times are shown in: "" local, "UTC", "Europe/Berlin"
    std::u16string windowTitle = u"Plotvia"; // of a window the chart makes itself
};

// A zoom rectangle in percent of the plot: x from the left (0) to the right (100) edge, y from
// the bottom (0) to the top (100).
struct Area {
    double left = 0;
    double right = 100;
    double bottom = 0;
    double top = 100;
};

// An area selected with the mouse: the times it spans and its extent in percent of the plot.
struct Selection {
    Time from{};
    Time to{};
    Area area{};
};

// The picture of a chart: width x height pixels, row by row from the top, each 0x00RRGGBB.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels{};

    std::uint32_t pixel(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// ---- the window system ------------------------------------------------------------------------
// Keeps the window system and the chart module running on this thread while it lives. A chart
// starts them itself when nothing runs (the backend PLOTVIA_BACKEND names, else "headless"); a
// Session made first chooses the backend ("headless", "x11"). When a host started the module
// with PlotviaStart, sessions and charts use it and leave it running.
class Session {
public:
    explicit Session(const std::string& backend = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The running backend's name.
    static std::string backend();
};

namespace detail {

// A column of times of any std::chrono::sys_time, read in runs as chart ticks since 1970. A time
// that cannot be a chart time (outside 1601 to 9999, NaN) reads as kNoTime.
inline constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kTickLimit = 2'500'000'000'000'000'000; // beyond 9999 and 1601

template <class D> constexpr std::int64_t ticksOf(D since1970) {
    using Rep = typename D::rep;
    if constexpr (std::is_floating_point_v<Rep>) {
        const double seconds = std::chrono::duration<double>(since1970).count();
        if (!(seconds > -2e10 && seconds < 3e11))
            return kNoTime;
        const double ticks = seconds * 1e7;
        return static_cast<std::int64_t>(ticks < 0 ? ticks - 0.5 : ticks + 0.5);
    } else {
        using PerCount = std::ratio_divide<typename D::period, Ticks::period>;
        if constexpr (PerCount::den == 1) {
            const auto count = static_cast<std::int64_t>(since1970.count());
            if (count > kTickLimit / PerCount::num || count < -kTickLimit / PerCount::num)
                return kNoTime;
            return count * PerCount::num;
        } else {
            return std::chrono::round<Ticks>(since1970).count();
        }
    }
}

struct TimeColumn {
    const void* data = nullptr;
    std::size_t size = 0;
    // Writes ticks of times [first, first + n) to out.
    void (*read)(const void* data, std::size_t first, std::size_t n, std::int64_t* out) = nullptr;
};

template <class D>
void readTimes(const void* data, std::size_t first, std::size_t n, std::int64_t* out) {
    const auto* times = static_cast<const std::chrono::sys_time<D>*>(data) + first;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = ticksOf(times[i].time_since_epoch());
}

template <class T> struct IsSysTime : std::false_type {};
template <class D> struct IsSysTime<std::chrono::sys_time<D>> : std::true_type {};

template <class R>
concept SysTimes = std::ranges::contiguous_range<R> && std::ranges::sized_range<R> &&
    IsSysTime<std::remove_cv_t<std::ranges::range_value_t<R>>>::value;

template <SysTimes R> TimeColumn columnOf(const R& times) {
    using T = std::remove_cv_t<std::ranges::range_value_t<R>>;
    return {std::ranges::data(times), std::ranges::size(times), &readTimes<typename T::duration>};
}

TimeColumn columnOfSeconds(std::span<const double> unixSeconds);

} // namespace detail

class Trend;

// ---- a chart ----------------------------------------------------------------------------------
class Chart {
public:
    // ---- construction -------------------------------------------------------------------------
    // A chart in a top-level window of its own, width x height pixels of client area (in memory
    // with the headless window system, a real one with x11). Throws Error when the window cannot
    // be made.
    Chart(int width, int height, const ChartOptions& options = {});
    // A chart in a window the host made (of any backend, such as a widget's window): the control
    // is a child of host filling its client area (or at *rect, in host's client coordinates).
    // The host keeps its window; the chart destroys only its control. E_HANDLE for an unknown
    // window.
    explicit Chart(HWND host, const RECT* rect = nullptr, const ChartOptions& options = {});
    ~Chart();
    Chart(Chart&& other) noexcept;
    Chart& operator=(Chart&& other) noexcept;
    Chart(const Chart&) = delete;
    Chart& operator=(const Chart&) = delete;

    // ---- trends -------------------------------------------------------------------------------
    // Adds a trend of the samples: times as Unix seconds or any std::chrono::sys_time, values
    // with NaN where a sample has no value, and an optional quality per sample, read as
    // options.qualityCodes says (by default -1 good; a bad sample is kept but not drawn).
    // Samples out of time order are sorted.
    // The chart is then laid out again as `plotvia render` lays out the columns of a file: the
    // time axis spans every trend's samples, widened to whole clock steps (unless setTimeRange
    // fixed it); trends of one unit share a value axis; the legend names them. Throws Error
    // (E_INVALIDARG) for spans of different lengths, a time the chart cannot show, a name taken
    // already; the chart keeps what it had.
    Trend& addTrend(std::span<const double> unixSeconds, std::span<const double> values,
                    const TrendOptions& options = {});
    Trend& addTrend(std::span<const double> unixSeconds, std::span<const double> values,
                    std::span<const std::int32_t> quality, const TrendOptions& options = {});
    template <detail::SysTimes R>
    Trend& addTrend(const R& times, std::span<const double> values,
                    const TrendOptions& options = {}) {
        return add(detail::columnOf(times), values, {}, options);
    }
    template <detail::SysTimes R>
    Trend& addTrend(const R& times, std::span<const double> values,
                    std::span<const std::int32_t> quality, const TrendOptions& options = {}) {
        return add(detail::columnOf(times), values, quality, options);
    }
    std::size_t trendCount() const;
    // In the order they were added; std::out_of_range beyond the last.
    Trend& trend(std::size_t index);
    // The trend of that name, or null.
    Trend* findTrend(const std::string& name);

    // ---- time and zoom ------------------------------------------------------------------------
    // Shows from .. to on every trend and the time axis, kept exactly; later trends no longer
    // widen it. E_INVALIDARG unless from < to.
    void setTimeRange(Time from, Time to);
    template <class D1, class D2>
    void setTimeRange(std::chrono::sys_time<D1> from, std::chrono::sys_time<D2> to) {
        setTimeRange(std::chrono::round<Ticks>(from), std::chrono::round<Ticks>(to));
    }
    // The time range the chart shows now (zoomed in, when it is).
    std::pair<Time, Time> timeRange() const;
    // Zooms into the area (one level more, up to ten), as a rubber band with the mouse does;
    // false when the chart stays as it is (ten levels already, or an area too small).
    bool zoom(const Area& area);
    // Zooms into from .. to, keeping the trends' value ranges.
    bool zoom(Time from, Time to);
    // Back by levels (0: every level).
    void unzoom(int levels = 0);
    int zoomLevel() const;

    // ---- live data ----------------------------------------------------------------------------
    // Follows the newest data: the chart shows a window of that width ending at the newest
    // sample of its trends (withClock: at the current time) and moves on as Trend::append adds
    // samples, each append costing what it adds, not what the trends hold. A zoom, a selection or
    // a scooter drag by the user pauses following; the End key or resumeFollowing comes back to
    // the newest data. E_INVALIDARG for a window not above zero or beyond a century.
    template <class Rep, class Period>
    void follow(std::chrono::duration<Rep, Period> window, bool withClock = false) {
        followFor(std::chrono::duration<double>(window).count(), withClock);
    }
    // The time range stays where it is from now on.
    void stopFollowing();
    void resumeFollowing();
    bool following() const;
    bool followingPaused() const;

    // ---- scooters (cursor lines with every trend's value) -------------------------------------
    // A scooter at the instant; its handle. E_FAIL when the chart holds ten already. A scooter
    // keeps its place to the plot's resolution (a 5000th of the time shown).
    long addScooter(Time at);
    Time scooterTime(long handle) const;
    void moveScooter(long handle, Time to);
    void removeScooter(long handle);
    void removeScooters();
    std::vector<long> scooters() const;

    // ---- the chart as data ----------------------------------------------------------------------
    // What the chart shows now as JSON, as `plotvia render --describe` writes it: size, title,
    // legend, plot (client pixels), time_axis (zone, from, to, step, corner, labels with their x
    // and instant), value_axes (unit, tags, min, max, labels with their y and value), trends
    // (name, unit, colour, samples, uncertain, bad, gaps, min, max) and scooters. Times are ISO
    // 8601 with the offset of the chart's zone.
    std::string describe() const;

    // ---- pictures -----------------------------------------------------------------------------
    // Paints what is pending and answers the chart's pixels.
    Image image() const;
    // Writes the picture as a PNG file through a temporary file beside it, so that a failure
    // never leaves a half-written file; a path that is there but no regular file is refused.
    // At dpi other than the screen's 96 the chart is drawn again at that resolution: the same
    // layout in inches, dpi / 96 times as many pixels each way.
    void savePng(const std::filesystem::path& path, int dpi = 96) const;
    // Writes the picture as a PDF or SVG document the same way: the page has the chart's size
    // (96 pixels to the inch), the texts stay text (fonts embedded in the PDF, <text> in the
    // SVG), and a trend keeps what one dot of `dpi` to the inch can show.
    void savePdf(const std::filesystem::path& path, int dpi = 300) const;
    void saveSvg(const std::filesystem::path& path, int dpi = 300) const;

    // ---- printing -----------------------------------------------------------------------------
    // The chart printed on an A4 page (landscape when it is wider than tall, 10 mm margins, as
    // large as they allow, at 300 dots per inch) with its printing rules: fonts sized in points,
    // wide pens and pictures scaled to the printer's resolution, white text in black, the margins
    // in the back colour. print sends the page to a CUPS printer (the default one when none is
    // named) and answers the job's id; printToFile writes it as a PDF or PostScript file by its
    // extension. Error with the reason when there is no such printer or the server refuses.
    int print(const std::string& printer = {}) const;
    void printToFile(const std::filesystem::path& path) const;

    // ---- the window ---------------------------------------------------------------------------
    // The control's window and IKvPlotvia (no reference added; valid as long as the chart).
    HWND window() const;
    IKvPlotvia* control() const;
    // The chart's size in pixels; resize changes it (and the window the chart made, if it did).
    std::pair<int, int> size() const;
    void resize(int width, int height);
    // Dispatches what is pending: paints, timers due, queued input.
    void pump();
    // The message loop of the chart's window until it is closed (its close box, q or Escape):
    // a person zooms with the mouse, double-clicks for scooters, u or Home unzooms. Needs a real
    // window system (Session("x11")); E_UNEXPECTED on the headless one.
    void run();

    // ---- events -------------------------------------------------------------------------------
    // One callback per event; a new one replaces the last, an empty one removes it. A callback
    // that throws does not reach the control: the exception comes out of the chart's call that
    // caused the event (or its next call, when the message loop caused it). Buttons are 1 left,
    // 2 right, 4 middle; x and y are client pixels; keys are virtual-key codes.
    using MouseHandler = std::function<void(int button, int x, int y)>;
    using KeyHandler = std::function<void(int key)>;
    void onMouseDown(MouseHandler handler);
    void onMouseUp(MouseHandler handler);
    void onDoubleClick(MouseHandler handler);
    void onKeyDown(KeyHandler handler);
    void onKeyUp(KeyHandler handler);
    void onZoomChanged(std::function<void(int level)> handler);
    void onScooterMoved(std::function<void(long handle, Time at)> handler);
    void onScooterContextMenu(std::function<void(long handle, int screenX, int screenY)> handler);
    // Called with the selection, or with nothing when the selection went away.
    void onSelectionChanged(std::function<void(const std::optional<Selection>&)> handler);
    void onTrendSelected(std::function<void(Trend& trend)> handler);

    struct Impl;

private:
    Trend& add(const detail::TimeColumn& times, std::span<const double> values,
               std::span<const std::int32_t> quality, const TrendOptions& options);
    void followFor(double seconds, bool withClock);

    std::unique_ptr<Impl> m;
};

// ---- a trend ----------------------------------------------------------------------------------
// One trend of a chart, made by Chart::addTrend and living as long as the chart. Its settings
// stay when the chart is laid out again (another trend, a time range).
class Trend {
public:
    ~Trend();
    Trend(const Trend&) = delete;
    Trend& operator=(const Trend&) = delete;

    const std::string& name() const;
    const std::string& unit() const;
    // The samples the trend holds.
    std::size_t size() const;

    Trend& setColor(Color color);
    Trend& setLineWidth(int pixels);
    Trend& setStepped(bool stepped);
    Trend& setMarkers(int style); // 1 to 13, 0 none
    Trend& setVisible(bool visible);

    // Replaces the samples (as Chart::addTrend takes them); the chart is laid out again.
    void setData(std::span<const double> unixSeconds, std::span<const double> values,
                 std::span<const std::int32_t> quality = {});
    template <detail::SysTimes R>
    void setData(const R& times, std::span<const double> values,
                 std::span<const std::int32_t> quality = {}) {
        replace(detail::columnOf(times), values, quality);
    }

    // Adds samples at the end (as Chart::addTrend takes them; later than those held, else they
    // are merged in time order and the trend is read again). On a chart that follows its newest
    // data the trend takes just these and the chart moves on; on any other the chart is laid
    // out again, its time axis holding them. Throws as addTrend does; the trend keeps what it
    // had.
    void append(std::span<const double> unixSeconds, std::span<const double> values,
                std::span<const std::int32_t> quality = {});
    template <detail::SysTimes R>
    void append(const R& times, std::span<const double> values,
                std::span<const std::int32_t> quality = {}) {
        appendColumn(detail::columnOf(times), values, quality);
    }

    // The trend's IKvTrend, without an added reference; valid as long as the chart.
    IKvTrend* control() const;

    struct State;

private:
    friend class Chart;
    friend struct Chart::Impl;
    explicit Trend(std::unique_ptr<State> state);
    void replace(const detail::TimeColumn& times, std::span<const double> values,
                 std::span<const std::int32_t> quality);
    void appendColumn(const detail::TimeColumn& times, std::span<const double> values,
                      std::span<const std::int32_t> quality);

    std::unique_ptr<State> m;
};

} // namespace plotvia
