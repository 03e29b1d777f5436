// Following the newest data: the chart's time range keeps a fixed width and its end moves with
// the newest sample of the trends or with the clock. The end moves in steps of whole logical
// units of the plot, so that every trend pans without re-mapping a point and scrolling costs no
// more for a long history than for a short one. The user's zoom, area selection or scooter drag
// pauses it; Resume (the End key) goes back to the newest data. The chart's own time scale and
// every trend's move together, each trend keeping its offset from the chart's.
#pragma once

#include "plotvia/WinTypes.h"

class KvPlotvia;

class KvChartFollow {
public:
    // The chart window's timer that moves a range following the clock.
    static constexpr UINT_PTR kTimerId = 0x4B46;

    explicit KvChartFollow(KvPlotvia& chart) : m_chart(chart) {}

    // ---- the host's requests -------------------------------------------------------------
    // E_INVALIDARG for a window that is not a positive number of seconds up to a century;
    // E_FAIL for the clock without a chart window (there is no timer then).
    HRESULT Start(double seconds, bool withClock);
    void Stop();
    // Every zoom level out, no selection, the range at the newest data; nothing when off.
    void Resume();

    // ---- what the chart tells it -----------------------------------------------------------
    // A user's action begins that looks at the data where they are.
    void Pause();
    // Such an action came to nothing (a click rather than a rubber band): following goes on as
    // it was before Pause, which wasPaused tells.
    void Unpause(bool wasPaused);
    void NewSamples(LONGLONG newest);
    void OnTimer();

    // ---- state -------------------------------------------------------------------------------
    bool IsOn() const { return m_on; }
    bool IsPaused() const { return m_paused; }
    bool WithClock() const { return m_withClock; }
    double WindowSeconds() const { return m_on ? static_cast<double>(m_window) / 1e7 : 0.0; }
    // The range's end rounded up to a step that moves the plot by whole logical units.
    LONGLONG StepEnd(LONGLONG end) const;

private:
    void MoveTo(LONGLONG end);
    // The last sample's time of the trends (on the chart's scale); sets m_hasNewest when any.
    LONGLONG NewestOfTrends();
    // Ticks by which the end moves: whole logical units of the plot where the window allows.
    LONGLONG Quantum() const;

    KvPlotvia& m_chart;
    bool m_on = false;
    bool m_paused = false;
    bool m_withClock = false;
    LONGLONG m_window = 0; // 100-ns ticks
    LONGLONG m_newest = 0; // the newest sample seen, on the chart's time scale
    bool m_hasNewest = false;
    bool m_moving = false; // inside MoveTo (the scales' events come back)
};
