#include "control/KvChartFollow.h"

#include "control/KvPlotvia.h"
#include "platform/ole/DispTable.h"
#include "platform/win/WinUser.h"
#include "plotvia/ComApi.h"
#include "scales/KvTimeScale.h"
#include "trends/KvTrend.h"
#include "trends/KvTrends.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

const CDispInterface kvChartFollowTable(
    IID_IKvChartFollow, u"IKvChartFollow",
    {
        DispMethod(1, u"Follow", &IKvChartFollow::Follow,
                   {u"Window", DispOptional(u"WithClock", false).Type(VT_BOOL)}),
        DispMethod(2, u"StopFollowing", &IKvChartFollow::StopFollowing),
        DispMethod(3, u"Resume", &IKvChartFollow::Resume),
        DispGet(4, u"IsFollowing", &IKvChartFollow::get_IsFollowing).Type(VT_BOOL),
        DispGet(5, u"IsPaused", &IKvChartFollow::get_IsPaused).Type(VT_BOOL),
        DispGet(6, u"Window", &IKvChartFollow::get_Window),
        DispGet(7, u"WithClock", &IKvChartFollow::get_WithClock).Type(VT_BOOL),
    });

constexpr double kLongestWindow = 100 * 365.25 * 86400; // seconds
constexpr UINT kShortestTick = 50;                      // milliseconds
constexpr UINT kLongestTick = 1000;

LONGLONG FileTimeNow() {
    FILETIME ft;
    CoFileTimeNow(&ft);
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) |
                                 ft.dwLowDateTime);
}

VARIANT_BOOL AsBool(bool v) {
    return v ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace

// ---- the host's requests ----------------------------------------------------------------------

HRESULT KvChartFollow::Start(double seconds, bool withClock) {
    if (!std::isfinite(seconds) || seconds <= 0 || seconds > kLongestWindow)
        return E_INVALIDARG;
    const auto window = static_cast<LONGLONG>(std::llround(seconds * 1e7));
    if (window < 1)
        return E_INVALIDARG;
    HWND hwnd = m_chart.GetChartWindow();
    if (withClock && hwnd == nullptr)
        return E_FAIL;
    m_on = true;
    m_paused = false;
    m_withClock = withClock;
    m_window = window;
    m_hasNewest = false;
    const LONGLONG newest = NewestOfTrends();
    if (m_hasNewest)
        m_newest = newest;
    if (hwnd != nullptr)
        KillTimer(hwnd, kTimerId);
    if (withClock) {
        const LONGLONG ms = Quantum() / 10000;
        SetTimer(hwnd, kTimerId,
                 static_cast<UINT>(std::clamp<LONGLONG>(ms, kShortestTick, kLongestTick)), nullptr);
    }
    Resume();
    return S_OK;
}

void KvChartFollow::Stop() {
    if (m_on && m_withClock && m_chart.GetChartWindow() != nullptr)
        KillTimer(m_chart.GetChartWindow(), kTimerId);
    m_on = false;
    m_paused = false;
}

void KvChartFollow::Resume() {
    if (!m_on)
        return;
    if (m_chart.GetZoomLevel() > 0)
        m_chart.UnZoomLevels(m_chart.GetZoomLevel());
    m_chart.ClearSelection();
    m_paused = false;
    if (m_withClock)
        MoveTo(FileTimeNow());
    else if (m_hasNewest)
        MoveTo(m_newest);
    else
        MoveTo(m_chart.GetTimeScale()->GetStopFileTime());
}

// ---- what the chart tells it ------------------------------------------------------------------

void KvChartFollow::Pause() {
    if (m_on)
        m_paused = true;
}

void KvChartFollow::Unpause(bool wasPaused) {
    if (!m_on || wasPaused || !m_paused)
        return;
    m_paused = false;
    if (m_withClock)
        MoveTo(FileTimeNow());
    else if (m_hasNewest)
        MoveTo(m_newest);
}

void KvChartFollow::NewSamples(LONGLONG newest) {
    if (!m_hasNewest || newest > m_newest)
        m_newest = newest;
    m_hasNewest = true;
    if (m_on && !m_paused && !m_withClock)
        MoveTo(m_newest);
}

// Lines carried on to now move with the clock too.
void KvChartFollow::OnTimer() {
    if (!m_on || m_paused || !m_withClock)
        return;
    KvTrends* trends = m_chart.GetTrends();
    for (int i = 0; i < trends->GetCount(); ++i)
        trends->GetAt(i)->GetTimePlot().ExtendToNowAgain();
    MoveTo(FileTimeNow());
}

// ---- moving -----------------------------------------------------------------------------------

// A step of q ticks moves a plot L units wide over a window of W ticks by q * L / W units, whole
// when q is a multiple of W / gcd(W, L). A window without such a short step (one that is no whole
// number of milliseconds, say) moves by about a unit and its plots are re-mapped.
LONGLONG KvChartFollow::Quantum() const {
    RECT L;
    m_chart.GetPlotLayers()->GetLogicalRect(L);
    const LONGLONG width = std::max<LONGLONG>(1, std::llabs(0LL + L.right - L.left));
    const LONGLONG exact = m_window / std::gcd(m_window, width);
    const LONGLONG unit = std::max<LONGLONG>(1, m_window / width);
    return exact <= 4 * unit ? exact : unit;
}

LONGLONG KvChartFollow::StepEnd(LONGLONG end) const {
    const LONGLONG q = Quantum();
    LONGLONG steps = end / q;
    if (steps * q < end && end > 0)
        ++steps;
    return steps * q;
}

LONGLONG KvChartFollow::NewestOfTrends() {
    KvTrends* trends = m_chart.GetTrends();
    KvTimeScale* time = m_chart.GetTimeScale();
    LONGLONG newest = 0;
    bool any = false;
    for (int i = 0; trends != nullptr && i < trends->GetCount(); ++i) {
        KvTrend* trend = trends->GetAt(i);
        if (trend->GetSamples().empty())
            continue;
        const LONGLONG offset =
            time->GetStartFileTime() - trend->GetTimeScale()->GetStartFileTime();
        const LONGLONG t = trend->GetSamples()[trend->GetSamples().size() - 1].time + offset;
        newest = any ? std::max(newest, t) : t;
        any = true;
    }
    m_hasNewest |= any;
    return newest;
}

// The chart's time scale and each trend's take the range ending at end; each trend keeps its
// offset from the chart's scale.
void KvChartFollow::MoveTo(LONGLONG end) {
    if (m_moving || m_chart.GetPlotType() != kvcStandardChart)
        return; // the other charts show no time along x
    KvTimeScale* time = m_chart.GetTimeScale();
    const LONGLONG to = StepEnd(end);
    const LONGLONG from = to - m_window;
    if (from == time->GetStartFileTime() && to == time->GetStopFileTime())
        return;
    m_moving = true;
    KvTrends* trends = m_chart.GetTrends();
    std::vector<LONGLONG> offsets;
    for (int i = 0; i < trends->GetCount(); ++i)
        offsets.push_back(trends->GetAt(i)->GetTimeScale()->GetStartFileTime() -
                          time->GetStartFileTime());
    const bool resized = time->GetStopFileTime() - time->GetStartFileTime() != m_window;
    // A range off the steps (the layout's own, before the first step) moves by a part of a
    // logical unit, which re-maps the points with a rounding as well.
    const bool offStep = (to - time->GetStopFileTime()) % Quantum() != 0;
    time->SetFileTimeRange(from, to);
    for (int i = 0; i < trends->GetCount() && i < static_cast<int>(offsets.size()); ++i) {
        KvTrend* trend = trends->GetAt(i);
        trend->GetTimeScale()->SetFileTimeRange(from + offsets[i], to + offsets[i]);
        // A new width re-maps the points with a rounding a fresh build does not make; from here
        // on the steps keep them exact.
        if (resized || offStep)
            trend->GetTimePlot().RebuildPlot();
    }
    m_moving = false;
}

void KvPlotvia::NewSamples(LONGLONG newest) {
    m_follow->NewSamples(newest);
}

// ---- IKvChartFollow ---------------------------------------------------------------------------

HRESULT KvPlotvia::XChartFollow::Follow(double Window, VARIANT_BOOL WithClock) {
    return Outer()->m_follow->Start(Window, WithClock != VARIANT_FALSE);
}
HRESULT KvPlotvia::XChartFollow::StopFollowing() {
    Outer()->m_follow->Stop();
    return S_OK;
}
HRESULT KvPlotvia::XChartFollow::Resume() {
    Outer()->m_follow->Resume();
    return S_OK;
}
HRESULT KvPlotvia::XChartFollow::get_IsFollowing(VARIANT_BOOL* pFollowing) {
    if (pFollowing == nullptr)
        return E_POINTER;
    *pFollowing = AsBool(Outer()->m_follow->IsOn());
    return S_OK;
}
HRESULT KvPlotvia::XChartFollow::get_IsPaused(VARIANT_BOOL* pPaused) {
    if (pPaused == nullptr)
        return E_POINTER;
    *pPaused = AsBool(Outer()->m_follow->IsPaused());
    return S_OK;
}
HRESULT KvPlotvia::XChartFollow::get_Window(double* pSeconds) {
    if (pSeconds == nullptr)
        return E_POINTER;
    *pSeconds = Outer()->m_follow->WindowSeconds();
    return S_OK;
}
HRESULT KvPlotvia::XChartFollow::get_WithClock(VARIANT_BOOL* pWithClock) {
    if (pWithClock == nullptr)
        return E_POINTER;
    *pWithClock = AsBool(Outer()->m_follow->WithClock());
    return S_OK;
}
