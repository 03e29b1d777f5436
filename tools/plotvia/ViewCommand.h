// `plotvia view`: shows the process data of a CSV file as a chart in a real top-level window
// on the X display (whatever PLOTVIA_BACKEND says) until the window is closed or q / Escape is
// pressed. The chart follows the window's size; scooters, zoom and unzoom work as ViewInteraction
// says. With a snapshot path the window's first complete picture is written (PNG or JPEG) instead
// and the command ends. A description path gets the chart as data when it is first shown, and
// again as it is left when q or Escape ends the view.
#pragma once

#include "plotvia/IUnknown.h"
#include "tools/plotvia/RenderOptions.h"

#include <functional>
#include <memory>
#include <string>

class ChartSetup;
class LiveView;
class ViewInteraction;

class ViewCommand {
public:
    // Exit statuses, the same as render's: 0 done, 1 no window (or picture), 2 bad input.
    static constexpr int kOk = 0;
    static constexpr int kFailed = 1;
    static constexpr int kBadInput = 2;

    explicit ViewCommand(RenderOptions options);
    ~ViewCommand();
    ViewCommand(const ViewCommand&) = delete;
    ViewCommand& operator=(const ViewCommand&) = delete;

    void SetShowProgress(bool show) { m_showProgress = show; }
    // Told each note on the data as it is read (for standard error).
    void SetNoteSink(std::function<void(const std::string&)> sink) { m_noteSink = std::move(sink); }
    // Open, then the snapshot or the message loop, then Close.
    int Run();
    const std::string& Error() const { return m_error; }

    // ---- the steps of Run, for tests ----------------------------------------------------------
    // Loads the data, starts the window system and shows the window with the chart.
    int Open();
    // Dispatches messages until the window is gone (closed, or q / Escape pressed): kOk; or
    // until the display goes away: kFailed, Error() "lost the display".
    int RunLoop();
    // Paints what is pending and writes the chart (the whole client area) as a picture file.
    int Snapshot(const std::string& path);
    // Writes the chart as it is now as data (--describe).
    int Describe(const std::string& path);
    // Releases the chart and stops the window system; nothing when not open.
    void Close();
    HWND HostWindow() const { return m_host; }
    IUnknown* Control() const { return m_control; } // no reference added
    HWND ChartWindow() const;

private:
    int Fail(int status, std::string message);
    // The window and, for live data, the feed's chart in it.
    int OpenWindow(const std::function<IUnknown*(HWND)>& createChart,
                   const std::function<bool()>& badInput);

    RenderOptions m_options;
    bool m_showProgress = false;
    std::function<void(const std::string&)> m_noteSink;
    bool m_started = false;
    HWND m_host = nullptr;
    IUnknown* m_control = nullptr;
    std::unique_ptr<ViewInteraction> m_interaction;
    std::unique_ptr<LiveView> m_live;    // live data: the feed, after the interaction goes
    std::unique_ptr<ChartSetup> m_setup; // a file's chart: its layout follows the chart
    std::string m_error;
};
