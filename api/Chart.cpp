/*
 * Drives a COM chart control from C++: public members check the calling thread and most arguments,
 * call the control and turn failing statuses into exceptions. The trends, the fixed range and the
 * follow setting are shared state that LayOut reads to plan the axes and fill the control, so a
 * member changes them first, lays out, and puts them back if that throws. Events travel the other
 * way, from the control through OnEvent to the caller's handlers. What a handler throws is kept
 * there and raised again by the next member that calls RaiseKept.
 */
#include "plotvia/Chart.h"

#include "api/ChartFailure.h"
#include "api/ChartImpl.h"
#include "api/ChartSamples.h"
#include "api/ChartSession.h"
#include "kvsamples/KvMemorySampleSource.h"
#include "look/PictureFile.h"
#include "look/PrintJob.h"
#include "look/ViewInteraction.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/sys/WideText.h"
#include "platform/win/Platform.h"
#include "platform/win/WinUser.h"
#include "plotvia/IKvChartFollow.h"
#include "plotvia/PlotviaHost.h"

#include <algorithm>
#include <cmath>

namespace plotvia {

namespace {

constexpr LONGLONG kUnixEpochTicks = 116444736000000000LL; // 1970-01-01 as a file time
// In 100 ns ticks: 30 x 60 seconds of 10,000,000 ticks is 18,000,000,000.
constexpr LONGLONG kHalfHour = 30LL * 60 * 10'000'000;
constexpr int kLargestSide = 16384;

// Both scales count 100 ns ticks and differ only in their zero, so nothing is rounded: one second
// after 1970 becomes 116444736010000000.
LONGLONG FileTicks(Time t) {
    return t.time_since_epoch().count() + kUnixEpochTicks;
}

// The inverse of FileTicks; file times before 1970 give a negative count.
Time FromFileTicks(LONGLONG ticks) {
    return Time(Ticks(ticks - kUnixEpochTicks));
}

// Both limits are allowed: 1 and 16384 pass, 0 and 16385 throw.
void CheckSize(int width, int height, const char* doing) {
    if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide)
        ChartFailure::Throw(E_INVALIDARG, doing,
                            "a chart is 1 to 16384 pixels wide and high, not " +
                                std::to_string(width) + " x " + std::to_string(height));
}

// Every member runs on the thread of the window system.
void CheckThread() {
    ChartSession::Get().CheckThread();
}

} // namespace

// ---- the implementation ----------------------------------------------------------------------

Chart::Impl::~Impl() {
    // Events go first: the sink's callback holds a bare pointer to this object, which must not be
    // called while the members below are being taken apart.
    events.Disconnect();
    trends.clear();
    chart.Reset();
    // Our own interface pointer was given up just above, so the control is released with no
    // reference left in chart.
    if (unknown != nullptr)
        PlotviaReleaseControl(unknown);
    // The window may be gone already, since run destroys it on Q or Escape. A window that the
    // caller supplied is left alone.
    if (ownsHost && host != nullptr && IsWindow(host))
        DestroyWindow(host);
    // Leaving comes last, after the control and the window are gone. The flag is set only once
    // Enter has returned, so a constructor that fails in Enter does not leave a session it never
    // entered.
    if (sessionHeld)
        ChartSession::Get().Leave();
}

// Each handle is stored as soon as it exists, so when a later step throws, the destructor finds
// what has to be released.
void Chart::Impl::Create(HWND hostWindow, const RECT* rect, bool owns,
                         const plotvia::ChartOptions& options) {
    host = hostWindow;
    ownsHost = owns;
    unknown = PlotviaCreateControl(host, rect);
    if (unknown == nullptr)
        ChartFailure::Throw(E_FAIL, "plotvia::Chart", "the chart's window cannot be created");
    // An empty pointer here means the control lacks the interface; the check below reports that as
    // E_NOINTERFACE.
    chart = PlotviaPtr<IKvPlotvia>::Query(unknown);
    // A chart a person can zoom, as `plotvia view` is, in a BackColor the host sets.
    ChartFailure::Check(chart ? chart->put_AllowSelection(VARIANT_TRUE) : E_NOINTERFACE,
                        "plotvia::Chart");
    ChartLayout::ShowHostBackColor(unknown);
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height. The
    // size is read from the control's window because a caller's rectangle, or none, says less than
    // what was really made.
    RECT client{};
    GetClientRect(PlotviaGetControlWindow(unknown), &client);
    look.width = client.right;
    look.height = client.bottom;
    look.title = options.title;
    look.legend = options.legend;
    look.zone = options.zone;
    // No handler can be set this early, so this pump needs no RaiseKept after it.
    PumpMessages();
}

// The visible range as file time ticks. Each call depends on the one before it, so hr ends up
// holding the first failure.
std::pair<LONGLONG, LONGLONG> Chart::Impl::ShownRange() const {
    PlotviaPtr<IKvChartTimeScale> time;
    FILETIME start{}, stop{};
    HRESULT hr = chart->get_TimeScale(time.Out());
    if (SUCCEEDED(hr))
        hr = time->get_StartFileTime(&start);
    if (SUCCEEDED(hr))
        hr = time->get_StopFileTime(&stop);
    ChartFailure::Check(hr, "timeRange");
    return {FileTimeToTicks(start), FileTimeToTicks(stop)};
}

// Only the distance from the start goes through double: present-day file times are above 2^53 and
// would lose ticks there. With 12:00 to 13:00 shown, 25 percent is 9,000,000,000 of 36,000,000,000
// ticks, which gives 12:15.
Time Chart::Impl::TimeAtPercent(double percent) const {
    const auto [start, stop] = ShownRange();
    const double offset = static_cast<double>(stop - start) * percent / 100.0;
    return FromFileTicks(start + static_cast<LONGLONG>(std::llround(offset)));
}

// Plans the time axis and fills the control from the current trends. Following takes precedence
// over a fixed range, which takes no part in the plan while followed is set. Callers must have
// stored their change already, because nothing is passed in but the name for error messages.
void Chart::Impl::LayOut(const std::string& doing) {
    // The trends read the samples the chart holds: no copy where they are shown whole.
    std::vector<ChartTrends::HeldTag> tags;
    // Runs parallel to tags: entry i of both describes trend i, so they are filled in the same
    // pass.
    std::vector<ChartTrends::Style> styles;
    for (const auto& trend : trends) {
        const Trend::State& t = *trend->m;
        // The tag points at the source held by the trend's state, so the trend must stay in the
        // list while the layout uses it.
        tags.push_back({t.name, t.unit, &t.Source(), followed.has_value()});
        styles.push_back(t.style);
    }
    // Both stay empty without a fixed range, and are set together with one.
    std::optional<LONGLONG> from, to;
    if (fixedRange) {
        from = fixedRange->first;
        to = fixedRange->second;
    }
    LONGLONG first = 0, last = 0;
    const bool any = ChartLayout::DataRange(tags, first, last);
    if (followed) {
        // Seconds become ticks: a window of 60 seconds is 600,000,000.
        layout.PlanFollow(tags, static_cast<LONGLONG>(std::llround(followed->first * 1e7)),
                          followed->second);
    } else if (!layout.PlanTime(first, last, from, to)) {
        // The samples span no time (one instant, or none yet): the half hour on either side of
        // it, or of where the axis starts.
        const LONGLONG instant = any ? first : ShownRange().first;
        // A single sample at 12:00 is shown from 11:30 to 12:30, which gives the axis a span above
        // zero.
        layout.PlanTime(instant - kHalfHour, instant + kHalfHour, {}, {});
    }
    ChartFailure::Check(layout.Fill(unknown, tags, styles), doing);
    // Filling the control can fire events; what a handler threw meanwhile comes out here, under
    // the caller's rollback.
    RaiseKept();
}

// Updates the value ranges of a followed chart from its trends' sources and units, which are
// gathered in trend order so that equal indexes belong together.
void Chart::Impl::WidenValues(const std::string& doing) {
    std::vector<PlotviaPtr<IKvSampleSource>> sources;
    std::vector<std::string> units;
    for (const auto& trend : trends) {
        IKvSampleSource* source = trend->m->Source().SampleSource();
        // The smart pointer takes over a reference and releases it with the vector, so it needs
        // one of its own beside the trend's.
        source->AddRef();
        sources.emplace_back(source);
        units.push_back(trend->m->unit);
    }
    // Made at the first follow and kept, so later updates go to the same object.
    if (!ranges)
        ranges = std::make_unique<LiveValueRanges>(look);
    ChartFailure::Check(ranges->Update(chart.Get(), sources, units), doing);
}

// Raises what OnEvent caught, outside the control's event call. Does nothing when no handler has
// thrown.
void Chart::Impl::RaiseKept() {
    if (!kept)
        return;
    std::exception_ptr error = std::move(kept);
    // Cleared before the throw, so that one exception is raised once and OnEvent, which stores
    // only into an empty slot, can keep the next.
    kept = nullptr;
    std::rethrow_exception(error);
}

// Connects on the first handler and returns at once afterwards. The callback captures this, which
// holds good when a Chart is moved: the move passes on the pointer to the Impl, and the Impl stays
// where it is.
void Chart::Impl::Listen() {
    if (events.Connected())
        return;
    ChartFailure::Check(
        events.Connect(unknown,
                       [this](DISPID id, const DISPPARAMS& params) { OnEvent(id, params); }),
        "plotvia::Chart events");
}

// Reads each event's arguments by position and calls the matching handler if one is set.
// Everything is caught, because an exception must not unwind through the COM call that delivers
// the event.
void Chart::Impl::OnEvent(DISPID event, const DISPPARAMS& params) {
    // A missing or unconvertible argument arrives as 0, so handlers are called even then.
    const auto arg = [&](UINT i) { return static_cast<int>(ChartEvents::Long(params, i)); };
    try {
        switch (event) {
        case kvcEventMouseDown:
        case kvcEventMouseUp:
        case kvcEventDblClk: {
            const MouseHandler& handler = event == kvcEventMouseDown ? handlers.mouseDown
                                          : event == kvcEventMouseUp ? handlers.mouseUp
                                                                     : handlers.doubleClick;
            if (handler)
                handler(arg(0), arg(1), arg(2));
            break;
        }
        case kvcEventKeyDown:
        case kvcEventKeyUp: {
            const KeyHandler& handler =
                event == kvcEventKeyDown ? handlers.keyDown : handlers.keyUp;
            if (handler)
                handler(arg(0));
            break;
        }
        case kvcEventZoomChanged:
            if (handlers.zoomChanged)
                handlers.zoomChanged(arg(0));
            break;
        case kvcEventScooterMoved:
            if (handlers.scooterMoved)
                handlers.scooterMoved(ChartEvents::Long(params, 0),
                                      TimeAtPercent(ChartEvents::Double(params, 1)));
            break;
        case kvcEventScooterContextMenu:
            if (handlers.scooterContextMenu)
                handlers.scooterContextMenu(ChartEvents::Long(params, 0), arg(1), arg(2));
            break;
        case kvcEventAreaSelectionChanged:
            if (handlers.selectionChanged)
                handlers.selectionChanged(SelectionOf(params));
            break;
        case kvcEventTrendSelected: {
            // The control counts trends from 1: position 2 is trends[1]. Position 0 and positions
            // past the end are ignored, which also covers a missing argument, read as 0.
            const LONG position = ChartEvents::Long(params, 0);
            if (handlers.trendSelected && position >= 1 &&
                static_cast<std::size_t>(position) <= trends.size())
                handlers.trendSelected(*trends[static_cast<std::size_t>(position - 1)]);
            break;
        }
        default:
            break;
        }
    } catch (...) {
        if (!kept)
            kept = std::current_exception(); // the first; later ones are usually its consequences
    }
}

// A first argument of 0 means that nothing is selected. Otherwise the four edges follow as
// percentages, in the order top, bottom, left, right.
std::optional<Selection> Chart::Impl::SelectionOf(const DISPPARAMS& params) const {
    if (ChartEvents::Long(params, 0) == 0)
        return std::nullopt;
    Selection selection;
    selection.area.top = ChartEvents::Double(params, 1);
    selection.area.bottom = ChartEvents::Double(params, 2);
    selection.area.left = ChartEvents::Double(params, 3);
    selection.area.right = ChartEvents::Double(params, 4);
    // Time runs along x on a horizontal chart (the default), along y on a vertical one.
    kvcOrientationEnum orientation = kvcHorizontal;
    chart->get_Orientation(&orientation);
    const bool alongX = orientation != kvcVertical;
    // With 12:00 to 14:00 shown on a horizontal chart, left 25 and right 75 give 12:30 to 13:30.
    // On a vertical chart the start is taken from the bottom edge and the end from the top.
    selection.from = TimeAtPercent(alongX ? selection.area.left : selection.area.bottom);
    selection.to = TimeAtPercent(alongX ? selection.area.right : selection.area.top);
    return selection;
}

// ---- construction ----------------------------------------------------------------------------

Chart::Chart(int width, int height, const ChartOptions& options) : m(std::make_unique<Impl>()) {
    // Checked before the session is entered, so a bad size has nothing to undo.
    CheckSize(width, height, "plotvia::Chart");
    ChartSession::Get().Enter({});
    m->sessionHeld = true;
    HWND host = PlotviaCreateHostWindow(width, height, options.windowTitle);
    if (host == nullptr)
        ChartFailure::Throw(E_FAIL, "plotvia::Chart", "the chart's window cannot be created");
    m->host = host;
    m->ownsHost = true;
    m->Create(host, nullptr, true, options);
}

Chart::Chart(HWND host, const RECT* rect, const ChartOptions& options)
    : m(std::make_unique<Impl>()) {
    // From here on the destructor of m pairs this with Leave, also when the window check below
    // throws.
    ChartSession::Get().Enter({});
    m->sessionHeld = true;
    if (host == nullptr || !IsWindow(host))
        ChartFailure::Throw(E_HANDLE, "plotvia::Chart", "no such window");
    // Passing false for ownership keeps the caller's window out of the destructor, and makes
    // resize change the control alone.
    m->Create(host, rect, false, options);
}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete Impl.
Chart::~Chart() = default;
Chart::Chart(Chart&& other) noexcept = default;
// Assignment first tears down the chart this object held. The source is left without an Impl, so
// it may then only be destroyed or assigned to.
Chart& Chart::operator=(Chart&& other) noexcept = default;

// ---- trends ----------------------------------------------------------------------------------

Trend& Chart::addTrend(std::span<const double> unixSeconds, std::span<const double> values,
                       const TrendOptions& options) {
    // An empty quality span stands for samples given without quality codes.
    return add(detail::columnOfSeconds(unixSeconds), values, {}, options);
}

Trend& Chart::addTrend(std::span<const double> unixSeconds, std::span<const double> values,
                       std::span<const std::int32_t> quality, const TrendOptions& options) {
    return add(detail::columnOfSeconds(unixSeconds), values, quality, options);
}

// Builds the trend completely before it joins the list, then lays the chart out with it. When a
// step throws, the list is as it was before the call.
Trend& Chart::add(const detail::TimeColumn& times, std::span<const double> values,
                  std::span<const std::int32_t> quality, const TrendOptions& options) {
    CheckThread();
    // An earlier handler's exception comes out before anything is changed, so it is not mistaken
    // for a failure of this trend.
    m->RaiseKept();
    // With two trends present, an unnamed one becomes "trend 3". If the caller has already used
    // that name, the generated one is refused like any other duplicate.
    const std::string name =
        options.name.empty() ? "trend " + std::to_string(m->trends.size() + 1) : options.name;
    if (findTrend(name) != nullptr)
        ChartFailure::Throw(E_INVALIDARG, "addTrend",
                            "the chart has a trend '" + name + "' already");
    if (options.markers < 0 || options.markers > 13)
        ChartFailure::Throw(E_INVALIDARG, "addTrend",
                            "markers is a marker style from 0 (none) to 13, not " +
                                std::to_string(options.markers));
    auto state = std::make_unique<Trend::State>();
    // The back pointer goes to the Impl and not to the Chart, so it survives a move of the Chart.
    state->chart = m.get();
    // The position this trend takes when it is appended below.
    state->index = m->trends.size();
    state->name = name;
    state->unit = options.unit;
    auto* source = new KvMemorySampleSource; // holds its creator's reference
    // The smart pointer takes over the creator's reference, so source needs no release here and
    // stays usable below as long as state lives.
    state->samples = PlotviaPtr<IKvMemorySampleSource>(source->MemorySource());
    state->reading.qualityCodes = options.qualityCodes;
    state->reading.uncertainAsBad = options.uncertainAsBad;
    ChartSamples::Fill(*source, times, values, quality, state->reading, state->qualitySeen,
                       "addTrend");
    if (options.color)
        state->style.color = RGB(options.color->red, options.color->green, options.color->blue);
    state->style.lineWidth = options.lineWidth;
    state->style.stepped = options.stepped;
    state->style.markerStyle = options.markers;
    // LayOut reads the list, so the trend has to be in it before the layout starts.
    m->trends.push_back(std::unique_ptr<Trend>(new Trend(std::move(state))));
    try {
        m->LayOut("addTrend");
    } catch (...) {
        m->trends.pop_back();
        throw;
    }
    // The list holds pointers, so this reference stays valid when later trends make the vector
    // grow.
    return *m->trends.back();
}

std::size_t Chart::trendCount() const {
    CheckThread();
    return m->trends.size();
}

Trend& Chart::trend(std::size_t index) {
    CheckThread();
    if (index >= m->trends.size())
        throw std::out_of_range("plotvia::Chart::trend: no trend " + std::to_string(index) +
                                " among " + std::to_string(m->trends.size()));
    return *m->trends[index];
}

// Null when no trend has the name, which add relies on to keep names unique. The comparison is
// exact, including case.
Trend* Chart::findTrend(const std::string& name) {
    CheckThread();
    for (const auto& trend : m->trends)
        if (trend->name() == name)
            return trend.get();
    return nullptr;
}

// ---- time and zoom ---------------------------------------------------------------------------

void Chart::setTimeRange(Time from, Time to) {
    // While the chart follows data, LayOut goes by the follow setting, so a range set then takes
    // effect at the first layout after stopFollowing.
    CheckThread();
    // Refuses equal times too, since the range would have no length.
    if (!(from < to))
        ChartFailure::Throw(E_INVALIDARG, "setTimeRange",
                            "the time range is empty: to must come after from");
    const auto previous = m->fixedRange;
    m->fixedRange = std::make_pair(FileTicks(from), FileTicks(to));
    try {
        m->LayOut("setTimeRange");
    } catch (...) {
        m->fixedRange = previous;
        throw;
    }
}

std::pair<Time, Time> Chart::timeRange() const {
    CheckThread();
    const auto [start, stop] = m->ShownRange();
    return {FromFileTicks(start), FromFileTicks(stop)};
}

// Zooms to an area given in percent. The result tells whether the zoom level rose, so a request
// that the control accepts without zooming further gives false.
bool Chart::zoom(const Area& area) {
    CheckThread();
    const int before = zoomLevel();
    ChartFailure::Check(m->chart->Zoom(area.top, area.bottom, area.left, area.right), "zoom");
    // A zoom handler may have thrown during the call above; it is raised before the level is read
    // again.
    m->RaiseKept();
    return zoomLevel() > before;
}

// Zooms in two steps: the area zoom creates the new zoom level, then the time scales are set to
// the exact times.
bool Chart::zoom(Time from, Time to) {
    CheckThread();
    if (!(from < to))
        ChartFailure::Throw(E_INVALIDARG, "zoom",
                            "the time range is empty: to must come after from");
    const auto [start, stop] = m->ShownRange();
    const double span = static_cast<double>(stop - start);
    const auto percent = [&](Time t) {
        // With 12:00 to 14:00 shown, 12:30 and 13:00 become 25 and 50 percent.
        return static_cast<double>(FileTicks(t) - start) * 100.0 / span;
    };
    // The times must be turned into percentages before this call, since it changes the shown range
    // they refer to.
    if (!zoom(Area{percent(from), percent(to), 0, 100}))
        return false;
    // The plot's logical units round the zoom's edges: the chart and every trend show exactly
    // from .. to (their previous ranges stay saved for the unzoom).
    const FILETIME first = TicksToFileTime(FileTicks(from)), last = TicksToFileTime(FileTicks(to));
    PlotviaPtr<IKvChartTimeScale> time;
    HRESULT hr = m->chart->get_TimeScale(time.Out());
    if (SUCCEEDED(hr))
        hr = time->SetFileTimeRange(first, last);
    // Each trend has a time scale of its own, which has to match the chart's. The loop stops at
    // the first failure, and hr carries it to the check below.
    for (std::size_t i = 0; SUCCEEDED(hr) && i < m->trends.size(); ++i) {
        PlotviaPtr<IKvChartTimeScale> trendTime;
        hr = m->trends[i]->m->Automation()->get_TimeScale(trendTime.Out());
        if (SUCCEEDED(hr))
            hr = trendTime->SetFileTimeRange(first, last);
    }
    // The axes planned for exactly that range.
    if (SUCCEEDED(hr) && !m->trends.empty())
        hr = m->layout.Replan(m->unknown);
    ChartFailure::Check(hr, "zoom");
    m->RaiseKept();
    return true;
}

void Chart::unzoom(int levels) {
    CheckThread();
    // A negative count is passed on as 0.
    ChartFailure::Check(m->chart->UnZoom(std::max(levels, 0)), "unzoom");
    m->RaiseKept();
}

int Chart::zoomLevel() const {
    CheckThread();
    LONG level = 0;
    ChartFailure::Check(m->chart->get_ZoomLevel(&level), "zoomLevel");
    return level;
}

// ---- live data --------------------------------------------------------------------------------

namespace {

// Either a usable interface or an exception naming the calling member, so callers need not test
// for null.
PlotviaPtr<IKvChartFollow> FollowOf(IKvPlotvia* chart, const char* doing) {
    auto follow = PlotviaPtr<IKvChartFollow>::Query(chart);
    if (!follow)
        ChartFailure::Throw(E_NOINTERFACE, doing, "the control does not follow data");
    return follow;
}

} // namespace

// Plans the layout for following, starts the control's own following, then fits the values. The
// interface is fetched first, so a control without it fails before any state changes.
void Chart::followFor(double seconds, bool withClock) {
    CheckThread();
    // Written as a negation so that NaN is refused as well. The upper limit is 3,155,760,000
    // seconds, about 3.2e16 ticks, which fits a 64-bit count.
    if (!(seconds > 0) || seconds > 100 * 365.25 * 86400)
        ChartFailure::Throw(E_INVALIDARG, "follow",
                            "the window is a length of time above zero, up to a century");
    auto follow = FollowOf(m->chart.Get(), "follow");
    const auto previous = m->followed;
    // Set before the layout, which chooses the follow plan and marks each tag by it.
    m->followed = std::make_pair(seconds, withClock);
    try {
        m->LayOut("follow"); // the trends read their samples where they are, to follow them
        ChartFailure::Check(follow->Follow(seconds, withClock ? VARIANT_TRUE : VARIANT_FALSE),
                            "follow");
        m->WidenValues("follow");
    } catch (...) {
        m->followed = previous;
        throw;
    }
}

void Chart::stopFollowing() {
    CheckThread();
    ChartFailure::Check(FollowOf(m->chart.Get(), "stopFollowing")->StopFollowing(),
                        "stopFollowing");
    // Dropped only after the control has stopped, so a failure leaves following() true. No layout
    // is made here; the next one plans by the fixed range or the data.
    m->followed.reset();
}

void Chart::resumeFollowing() {
    CheckThread();
    ChartFailure::Check(FollowOf(m->chart.Get(), "resumeFollowing")->Resume(), "resumeFollowing");
    m->RaiseKept();
}

// Stays true while following is paused: the pause is the control's state, and this is the chart's
// own setting.
bool Chart::following() const {
    CheckThread();
    return m->followed.has_value();
}

bool Chart::followingPaused() const {
    CheckThread();
    VARIANT_BOOL paused = VARIANT_FALSE;
    ChartFailure::Check(FollowOf(m->chart.Get(), "followingPaused")->get_IsPaused(&paused),
                        "followingPaused");
    return paused != VARIANT_FALSE;
}

// ---- scooters --------------------------------------------------------------------------------

namespace {

PlotviaPtr<IKvScooters> ScootersOf(IKvPlotvia* chart, const char* doing) {
    PlotviaPtr<IKvScooters> scooters;
    ChartFailure::Check(chart->get_Scooters(scooters.Out()), doing,
                        "the chart has no scooters (AllowScooters is off)");
    return scooters;
}

} // namespace

// A scooter is created at the middle of the chart and then moved to its time, because it takes a
// handle to set a time.
long Chart::addScooter(Time at) {
    CheckThread();
    auto scooters = ScootersOf(m->chart.Get(), "addScooter");
    LONG handle = 0;
    ChartFailure::Check(scooters->AddAtLocation(50.0, &handle), "addScooter");
    // The call can succeed without adding anything; a handle of 0 tells so.
    if (handle == 0)
        ChartFailure::Throw(E_FAIL, "addScooter", "the chart holds ten scooters already");
    const HRESULT hr = scooters->SetFileTime(handle, TicksToFileTime(FileTicks(at)));
    if (FAILED(hr)) {
        // Takes the new scooter away again, as the caller never receives its handle.
        scooters->RemoveByHandle(handle);
        ChartFailure::Throw(hr, "addScooter");
    }
    return handle;
}

Time Chart::scooterTime(long handle) const {
    CheckThread();
    FILETIME at{};
    ChartFailure::Check(
        ScootersOf(m->chart.Get(), "scooterTime")->GetFileTime(static_cast<LONG>(handle), &at),
        "scooterTime");
    return FromFileTicks(FileTimeToTicks(at));
}

void Chart::moveScooter(long handle, Time to) {
    CheckThread();
    ChartFailure::Check(
        ScootersOf(m->chart.Get(), "moveScooter")
            ->SetFileTime(static_cast<LONG>(handle), TicksToFileTime(FileTicks(to))),
        "moveScooter");
}

void Chart::removeScooter(long handle) {
    CheckThread();
    ChartFailure::Check(
        ScootersOf(m->chart.Get(), "removeScooter")->RemoveByHandle(static_cast<LONG>(handle)),
        "removeScooter");
}

void Chart::removeScooters() {
    CheckThread();
    ChartFailure::Check(ScootersOf(m->chart.Get(), "removeScooters")->RemoveAll(),
                        "removeScooters");
}

std::vector<long> Chart::scooters() const {
    CheckThread();
    auto scooters = ScootersOf(m->chart.Get(), "scooters");
    LONG count = 0;
    ChartFailure::Check(scooters->get_Count(&count), "scooters");
    std::vector<long> handles;
    for (LONG i = 0; i < count; ++i) {
        LONG handle = 0;
        // Positions count from 0 here, unlike those of the trend events.
        ChartFailure::Check(scooters->GetHandle(i, &handle), "scooters");
        handles.push_back(handle);
    }
    return handles;
}

// ---- pictures --------------------------------------------------------------------------------

Image Chart::image() const {
    CheckThread();
    PixelSurface picture;
    if (!PictureFile::CaptureClient(window(), picture))
        ChartFailure::Throw(E_FAIL, "image", "the chart's window is gone");
    Image image;
    image.width = picture.Width();
    image.height = picture.Height();
    // One element per pixel, row after row without gaps: in an image 640 wide, x 5 of row 2 is
    // element 1285. The factors are widened before multiplying so that the product is not formed
    // in int.
    image.pixels.resize(static_cast<std::size_t>(image.width) *
                        static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        std::copy_n(picture.Row(y), image.width,
                    image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width);
    return image;
}

namespace {
// Shared by the three formats. The member's name is passed in so that the exception names the call
// the user made, and the writer's own text becomes its message.
void SavePicture(HWND window, const std::filesystem::path& path, PictureFile::Format format,
                 int dpi, const char* member) {
    if (dpi < 10 || dpi > 2400)
        ChartFailure::Throw(E_INVALIDARG, member, "dpi wants 10 to 2400 dots per inch");
    std::string error;
    if (!PictureFile::Save(window, path.string(), PictureFile::Options{format, dpi}, &error))
        ChartFailure::Throw(STG_E_CANTSAVE, member, error);
}
} // namespace

void Chart::savePng(const std::filesystem::path& path, int dpi) const {
    CheckThread();
    SavePicture(window(), path, PictureFile::Format::Png, dpi, "savePng");
}

void Chart::savePdf(const std::filesystem::path& path, int dpi) const {
    CheckThread();
    SavePicture(window(), path, PictureFile::Format::Pdf, dpi, "savePdf");
}

void Chart::saveSvg(const std::filesystem::path& path, int dpi) const {
    CheckThread();
    SavePicture(window(), path, PictureFile::Format::Svg, dpi, "saveSvg");
}

// ---- printing --------------------------------------------------------------------------------

int Chart::print(const std::string& printer) const {
    CheckThread();
    std::string error;
    const int job =
        PrintJob::PrintToPrinter(window(), printer, "Plotvia chart", PrintJob::Page{}, &error);
    // Job numbers are positive; zero or less means that nothing was queued, with the reason in
    // error.
    if (job <= 0)
        ChartFailure::Throw(E_FAIL, "print", error);
    return job;
}

void Chart::printToFile(const std::filesystem::path& path) const {
    CheckThread();
    std::string error;
    if (!PrintJob::PrintToFile(window(), path.string(), PrintJob::Page{}, &error))
        ChartFailure::Throw(STG_E_CANTSAVE, "printToFile", error);
}

// ---- the chart as data ---------------------------------------------------------------------

std::string Chart::describe() const {
    CheckThread();
    PumpMessages(); // what a pending resize or zoom plans comes first
    // What a handler throws during the pump above is not raised here but by a later member.
    return m->layout.Describe(m->unknown);
}

// ---- the window ------------------------------------------------------------------------------

HWND Chart::window() const {
    CheckThread();
    return PlotviaGetControlWindow(m->unknown);
}

IKvPlotvia* Chart::control() const {
    CheckThread();
    // No reference is added; a caller who keeps the pointer longer than the chart needs one of its
    // own.
    return m->chart.Get();
}

std::pair<int, int> Chart::size() const {
    CheckThread();
    RECT client{};
    GetClientRect(window(), &client);
    return {client.right, client.bottom};
}

void Chart::resize(int width, int height) {
    CheckThread();
    CheckSize(width, height, "resize");
    if (m->ownsHost) {
        // The host's frame stays as it is around the new client area; the control follows it.
        RECT frame{}, client{};
        GetWindowRect(m->host, &frame);
        GetClientRect(m->host, &client);
        // The frame's share is the window size less the client size. A window of 816 x 639 around
        // a client area of 800 x 600 is set to 1016 x 539 for a request of 1000 x 500.
        SetWindowPos(m->host, nullptr, 0, 0, width + (frame.right - frame.left) - client.right,
                     height + (frame.bottom - frame.top) - client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER);
    } else {
        RECT placed{};
        // Here only the control changes size. Its corner is read in screen coordinates, but
        // MoveWindow wants those of the parent's client area, so it is converted to keep the
        // control in place.
        GetWindowRect(window(), &placed);
        POINT origin{placed.left, placed.top};
        ScreenToClient(m->host, &origin);
        MoveWindow(window(), origin.x, origin.y, width, height, TRUE);
    }
    // The layout plans the axes again for the new size as it follows the chart; later layouts
    // take the size from here.
    m->look.width = width;
    m->look.height = height;
    PumpMessages();
    m->RaiseKept();
}

void Chart::pump() {
    CheckThread();
    PumpMessages();
    m->RaiseKept();
}

// Handles messages until the window is gone, the message loop is told to quit, or Q or Escape is
// pressed.
void Chart::run() {
    CheckThread();
    if (PlatformHasVirtualClock())
        ChartFailure::Throw(E_UNEXPECTED, "run",
                            "the chart's window is real only with the x11 window system: "
                            "make a plotvia::Session(\"x11\") before the first chart");
    std::u16string title;
    if (m->ownsHost) {
        int length = GetWindowTextLengthW(m->host);
        // Room for the terminating null that GetWindowTextW writes; it is cut off again
        // afterwards.
        title.resize(static_cast<std::size_t>(length) + 1);
        GetWindowTextW(m->host, title.data(), length + 1);
        title.resize(static_cast<std::size_t>(length));
    }
    ViewInteraction interaction(m->unknown, m->ownsHost ? m->host : nullptr, title);
    if (!interaction.Connect())
        ChartFailure::Throw(E_FAIL, "run", "cannot connect to the chart's events");
    HWND top = m->ownsHost ? m->host : window();
    SetFocus(window());
    MSG msg;
    // The window is tested before waiting, as GetMessageW would otherwise block for a message
    // after the window has closed. It returns 0 for WM_QUIT, which ends the loop too.
    while (IsWindow(top) && GetMessageW(&msg, nullptr, 0, 0)) {
        // Key messages carry the key's code, which is the capital letter with or without Shift. In
        // a caller's window the key only ends the loop.
        if (msg.message == WM_KEYDOWN && (msg.wParam == 'Q' || msg.wParam == VK_ESCAPE)) {
            if (m->ownsHost)
                DestroyWindow(m->host);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        // A handler's exception ends run here, once the dispatch has returned.
        m->RaiseKept();
    }
}

// ---- events ----------------------------------------------------------------------------------

namespace {

// Connects before storing, so a failed connection leaves the old handler in place. An empty
// handler clears the slot; the connection stays for the others.
template <class H> void Set(Chart::Impl& impl, H& slot, H handler) {
    if (handler)
        impl.Listen();
    slot = std::move(handler);
}

} // namespace

void Chart::onMouseDown(MouseHandler handler) {
    CheckThread();
    Set(*m, m->handlers.mouseDown, std::move(handler));
}
void Chart::onMouseUp(MouseHandler handler) {
    CheckThread();
    Set(*m, m->handlers.mouseUp, std::move(handler));
}
void Chart::onDoubleClick(MouseHandler handler) {
    CheckThread();
    Set(*m, m->handlers.doubleClick, std::move(handler));
}
void Chart::onKeyDown(KeyHandler handler) {
    CheckThread();
    Set(*m, m->handlers.keyDown, std::move(handler));
}
void Chart::onKeyUp(KeyHandler handler) {
    CheckThread();
    Set(*m, m->handlers.keyUp, std::move(handler));
}
void Chart::onZoomChanged(std::function<void(int)> handler) {
    CheckThread();
    Set(*m, m->handlers.zoomChanged, std::move(handler));
}
void Chart::onScooterMoved(std::function<void(long, Time)> handler) {
    CheckThread();
    Set(*m, m->handlers.scooterMoved, std::move(handler));
}
void Chart::onScooterContextMenu(std::function<void(long, int, int)> handler) {
    CheckThread();
    Set(*m, m->handlers.scooterContextMenu, std::move(handler));
}
// The handler gets an empty optional when the selection is removed.
void Chart::onSelectionChanged(std::function<void(const std::optional<Selection>&)> handler) {
    CheckThread();
    Set(*m, m->handlers.selectionChanged, std::move(handler));
}
void Chart::onTrendSelected(std::function<void(Trend&)> handler) {
    CheckThread();
    Set(*m, m->handlers.trendSelected, std::move(handler));
}

// ---- the time column of Unix seconds ---------------------------------------------------------

namespace detail {

namespace {
// Converts one block: first 100 and n 50 read seconds 100 to 149 into out[0] to out[49]. The
// untyped pointer lets one column type serve other time types through other readers.
void ReadSeconds(const void* data, std::size_t first, std::size_t n, std::int64_t* out) {
    const double* seconds = static_cast<const double*>(data) + first;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = ticksOf(std::chrono::duration<double>(seconds[i]));
}
} // namespace

// Copies nothing: the column refers to the caller's array, which must live until the samples have
// been read.
TimeColumn columnOfSeconds(std::span<const double> unixSeconds) {
    return {unixSeconds.data(), unixSeconds.size(), &ReadSeconds};
}

} // namespace detail

} // namespace plotvia
