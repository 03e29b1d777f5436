// What a plotvia::Chart and its plotvia::Trend objects hold: the control and its window, the
// look's layout with every trend's samples and style, and the event connection.
#pragma once

#include "api/ChartEvents.h"
#include "kvsamples/KvQuality.h"
#include "look/ChartLayout.h"
#include "look/ChartOptions.h"
#include "look/LiveValueRanges.h"
#include "plotvia/Chart.h"
#include "plotvia/IKvMemorySampleSource.h"
#include "plotvia/PlotviaPtr.h"

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class KvMemorySampleSource;

struct plotvia::Trend::State {
    Chart::Impl* chart = nullptr;
    std::size_t index = 0; // position among the chart's trends
    std::string name;
    std::string unit;
    // The samples, kept for every layout; the source's own reference.
    PlotviaPtr<IKvMemorySampleSource> samples;
    ChartTrends::Style style;
    // How setData reads qualities: as addTrend did.
    plotvia::TrendOptions reading;
    // The qualities held, which decide automatic codes for appends with those appended.
    KvQuality::Detector qualitySeen;

    KvMemorySampleSource& Source() const;
    // The chart's IKvTrend of this trend (one reference).
    PlotviaPtr<IKvTrend> Automation() const;
};

struct plotvia::Chart::Impl {
    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl();

    // The control in host (filling it, or at *rect); throws plotvia::Error when it cannot be made.
    void Create(HWND host, const RECT* rect, bool ownsHost, const plotvia::ChartOptions& options);
    // Lays every trend out again (the samples and styles held, the time range if set). Throws
    // plotvia::Error with doing.
    void LayOut(const std::string& doing);
    // Throws a callback's exception kept while the chart was calling it, once.
    void RaiseKept();
    // The chart time scale's range in file times.
    std::pair<LONGLONG, LONGLONG> ShownRange() const;
    // The instant at a percentage of the shown time range.
    plotvia::Time TimeAtPercent(double percent) const;
    // Connects to the control's events on the first callback; throws plotvia::Error.
    void Listen();
    // An event of the control, handed to its callback; what the callback throws is kept.
    void OnEvent(DISPID event, const DISPPARAMS& params);
    // The selection AreaSelectionChanged reports, or nothing for "selected" false.
    std::optional<plotvia::Selection> SelectionOf(const DISPPARAMS& params) const;

    struct Handlers {
        MouseHandler mouseDown, mouseUp, doubleClick;
        KeyHandler keyDown, keyUp;
        std::function<void(int)> zoomChanged;
        std::function<void(long, plotvia::Time)> scooterMoved;
        std::function<void(long, int, int)> scooterContextMenu;
        std::function<void(const std::optional<plotvia::Selection>&)> selectionChanged;
        std::function<void(plotvia::Trend&)> trendSelected;
    };

    bool sessionHeld = false;
    HWND host = nullptr;
    bool ownsHost = false;
    IUnknown* unknown = nullptr; // the control, with PlotviaCreateControl's reference
    PlotviaPtr<IKvPlotvia> chart;
    ::ChartOptions look;
    ChartLayout layout{look};
    std::optional<std::pair<LONGLONG, LONGLONG>> fixedRange;
    // Following the newest data: the window in seconds and whether it ends at the clock.
    std::optional<std::pair<double, bool>> followed;
    std::unique_ptr<LiveValueRanges> ranges;
    // After an append to a following chart: value axes widen where the values need it.
    void WidenValues(const std::string& doing);
    std::vector<std::unique_ptr<Trend>> trends;
    ChartEvents events;
    Handlers handlers;
    std::exception_ptr kept;
};
