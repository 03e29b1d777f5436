// The chart's input: the mouse and key events it fires to the host, rubber-band selection of an
// area of the plot, zooming into it (interactively or from the host) and out again level by
// level, the last right click, and the registered messages through which the scooter manager asks
// for bubble texts and reports scooter moves and context menus.
#include "control/KvPlotvia.h"

#include "control/KvChartFollow.h"

#include "datasets/KvBars.h"
#include "datasets/KvDatasets.h"

#include "module/KvModuleStrings.h"
#include "platform/ole/COleVariant.h"
#include "platform/sys/RectOps.h"
#include "platform/win/CRectTracker.h"
#include "platform/win/WinModule.h"
#include "plots/KvScooters.h"
#include "scales/KvTimeScale.h"
#include "trends/KvTrend.h"
#include "trends/KvTrends.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

enum : SHORT { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };

// What the host sends with WM_USER + 15 in lParam.
constexpr UINT kHostRequest = WM_USER + 15;
constexpr LPARAM kSkipNextDoubleClick = 1;
constexpr LPARAM kCancelMouseDown = 2;

constexpr int kMaxZoomLevel = 10;
// A rubber band no larger than this (pixels) is a click.
constexpr int kClickSize = 10;

bool Contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool IsEmpty(const RECT& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

void Normalise(RECT& r) {
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
}

// A percentage from the host as a logical coordinate: truncated, and held well inside the
// integer range (not a number gives the edge the percentage is measured from).
int PercentToLogical(double k, double percent, int from) {
    const double v = k * percent + from;
    if (std::isnan(v))
        return from;
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

} // namespace

// ---- events ---------------------------------------------------------------------------------

void KvPlotvia::FireMouse(DISPID event, SHORT button, CPoint point) {
    COleVariant args[] = {COleVariant(button), COleVariant(static_cast<LONG>(point.x)),
                          COleVariant(static_cast<LONG>(point.y))};
    FireEvent(event, args, 3);
}

RECT KvPlotvia::PlotClientRect() {
    RECT r;
    m_plotArea.GetClientRect(r);
    return r;
}

// ---- selection --------------------------------------------------------------------------------

bool KvPlotvia::CanSelect() const {
    return m_allowSelection && m_zoomLevel < kMaxZoomLevel &&
           (m_plotType == kvcStandardChart || m_plotType == kvcXYChart);
}

void KvPlotvia::ClearSelection() {
    if (IsEmpty(m_selectionRect.GetRect()))
        return;
    m_selectionRect.SetRect(RECT{});
    m_selectionRect.SetVisible(false);
    COleVariant args[] = {COleVariant(false), COleVariant(0.0), COleVariant(0.0), COleVariant(0.0),
                          COleVariant(0.0)};
    FireEvent(kvcEventAreaSelectionChanged, args, 5);
    InvalidateChart();
}

// Empty means no rectangle at all (all zero); a band without height still selects a time span.
void KvPlotvia::SelectArea(const RECT& rect) {
    const bool empty = IsEmpty(rect);
    m_selectionRect.SetRect(rect);
    m_selectionRect.SetVisible(!empty);
    if (empty) {
        COleVariant args[] = {COleVariant(false), COleVariant(0.0), COleVariant(0.0),
                              COleVariant(0.0), COleVariant(0.0)};
        FireEvent(kvcEventAreaSelectionChanged, args, 5);
    } else {
        m_follow->Pause(); // the selection stays on the data it marks
        RECT L;
        m_plotArea.GetLogicalRect(L);
        const double height = L.top - L.bottom, width = L.right - L.left;
        COleVariant args[] = {COleVariant(true),
                              COleVariant((rect.top - L.bottom) * 100.0 / height),
                              COleVariant((rect.bottom - L.bottom) * 100.0 / height),
                              COleVariant((rect.left - L.left) * 100.0 / width),
                              COleVariant((rect.right - L.left) * 100.0 / width)};
        FireEvent(kvcEventAreaSelectionChanged, args, 5);
    }
    InvalidateChart();
}

void KvPlotvia::SpanSelection(const RECT& plot, RECT& rect) const {
    if (!m_selectionSpansPlot)
        return;
    if (m_orientation == kvcHorizontal) {
        rect.top = plot.top;
        rect.bottom = plot.bottom;
    } else {
        rect.left = plot.left;
        rect.right = plot.right;
    }
}

// ---- zoom -------------------------------------------------------------------------------------

void KvPlotvia::StartZoomMode() {
    if (CanSelect())
        m_zoomModeArmed = TRUE;
}

void KvPlotvia::ZoomToRect(const RECT& rect) {
    ClearSelection();
    if (IsEmpty(rect) || !m_allowSelection || m_zoomLevel >= kMaxZoomLevel)
        return;
    if (m_plotType != kvcStandardChart && m_plotType != kvcXYChart)
        return;
    if (m_plotType == kvcStandardChart) {
        const size_t level = static_cast<size_t>(m_zoomLevel);
        if (level >= m_zoomStack.size())
            m_zoomStack.resize(level + 1);
        m_zoomStack[level] = {m_timeScale->GetStartFileTime(), m_timeScale->GetStopFileTime()};
        const bool horizontal = m_orientation == kvcHorizontal;
        const LONGLONG t1 = m_scooters->XToTime(horizontal ? rect.left : rect.bottom);
        const LONGLONG t2 = m_scooters->XToTime(horizontal ? rect.right : rect.top);
        if (t1 == t2) {
            ::AfxMessageBox(IDS_ZOOM_AREA_TOO_SMALL, MB_OK);
            return;
        }
        m_timeScale->SetFileTimeRange(t1, t2);
    }
    ++m_zoomLevel;
    m_follow->Pause(); // a zoomed view stays where it is
    for (int i = 0; i < m_trends->GetCount(); ++i)
        m_trends->GetAt(i)->Zoom(m_zoomLevel, rect, m_selectionSpansPlot != FALSE);
    COleVariant level(static_cast<LONG>(m_zoomLevel));
    FireEvent(kvcEventZoomChanged, &level, 1);
}

// Going out no levels leaves the time range alone: the entry at the current level is not in use.
void KvPlotvia::UnZoomLevels(int n) {
    const bool wasZoomed = m_zoomLevel != 0;
    m_zoomLevel = n > m_zoomLevel ? 0 : m_zoomLevel - std::max(n, 0);
    ClearSelection();
    if (m_plotType == kvcStandardChart && wasZoomed && n > 0) {
        const tagKvChartZoomInfo& saved = m_zoomStack[static_cast<size_t>(m_zoomLevel)];
        m_timeScale->SetFileTimeRange(saved.startTime, saved.stopTime);
    }
    for (int i = 0; i < m_trends->GetCount(); ++i)
        m_trends->GetAt(i)->Unzoom(n);
    COleVariant level(static_cast<LONG>(m_zoomLevel));
    FireEvent(kvcEventZoomChanged, &level, 1);
}

void KvPlotvia::ZoomPercent(double top, double bottom, double left, double right) {
    RECT L;
    m_plotArea.GetLogicalRect(L);
    RECT R{};
    SpanSelection(L, R);
    const double ky = (L.top - L.bottom) / 100.0, kx = (L.right - L.left) / 100.0;
    const bool spans = m_selectionSpansPlot != FALSE;
    if (!(spans && m_orientation == kvcHorizontal)) {
        R.top = PercentToLogical(ky, top, L.bottom);
        R.bottom = PercentToLogical(ky, bottom, L.bottom);
    }
    if (!(spans && m_orientation == kvcVertical)) {
        R.left = PercentToLogical(kx, left, L.left);
        R.right = PercentToLogical(kx, right, L.left);
    }
    Normalise(R);
    ZoomToRect(R);
}

// ---- the mouse --------------------------------------------------------------------------------

// The rubber band runs its own loop; the button-up message that ends it never reaches the chart.
RECT KvPlotvia::TrackSelection(CPoint point) {
    CRectTracker tracker;
    tracker.m_sizeMin = CSize(kClickSize, kClickSize);
    RECT band{};
    if (tracker.TrackRubberBand(this, point, TRUE)) {
        band = tracker.m_rect;
        Normalise(band);
    }
    const RECT plot = PlotClientRect();
    RECT clipped{};
    IntersectRect(&clipped, &band, &plot);
    if (clipped.right - clipped.left <= kClickSize && clipped.bottom - clipped.top <= kClickSize)
        return RECT{};
    // Spanning reaches the plot's last row and column, which map onto its logical edges.
    const RECT lastPixels{plot.left, plot.top, plot.right - 1, plot.bottom - 1};
    SpanSelection(lastPixels, clipped);
    return clipped;
}

void KvPlotvia::OnLButtonDown(UINT flags, CPoint point) {
    if (!m_hWnd)
        return;
    m_mouseDownCancelled = false;
    FireMouse(kvcEventMouseDown, kLeftButton, point);
    if (m_mouseDownCancelled)
        return; // the host sent WM_USER + 15 with 2 from its handler
    // A press on a scooter drags it, a press on the plot may start a rubber band: following
    // waits meanwhile, and goes on after a mere click.
    const bool wasPaused = m_follow->IsPaused();
    if (m_allowScooters && m_scooters->GetManager().IsHovering())
        m_follow->Pause();
    if (Host().Mouse(WM_LBUTTONDOWN, flags, point.x, point.y))
        return; // taken by the tree: a scooter drag
    if (!Contains(PlotClientRect(), point)) {
        m_follow->Unpause(wasPaused);
        KvExtCOleControl::OnLButtonDown(flags, point);
        return;
    }
    if (!CanSelect()) {
        m_follow->Unpause(wasPaused);
        return;
    }
    ClearSelection();
    m_selectionSpansPlot = ::GetKeyState(VK_CONTROL) < 0 ? TRUE : FALSE;
    m_follow->Pause();
    RECT band = TrackSelection(point);
    if (IsEmpty(band)) {
        ClearSelection();
        m_follow->Unpause(wasPaused);
        OnLButtonUp(flags, point);
        return;
    }
    m_plotArea.DeviceToLogicalRect(band);
    if (m_zoomModeArmed) {
        ZoomToRect(band);
        m_zoomModeArmed = FALSE;
    } else {
        SelectArea(band);
    }
}

void KvPlotvia::OnLButtonUp(UINT flags, CPoint point) {
    FireMouse(kvcEventMouseUp, kLeftButton, point);
    KvExtCOleControl::OnLButtonUp(flags, point);
}

void KvPlotvia::OnLButtonDblClk(UINT flags, CPoint point) {
    FireMouse(kvcEventDblClk, kLeftButton, point);
    KvExtCOleControl::OnLButtonDblClk(flags, point);
}

void KvPlotvia::OnMButtonDown(UINT flags, CPoint point) {
    FireMouse(kvcEventMouseDown, kMiddleButton, point);
    KvExtCOleControl::OnMButtonDown(flags, point);
}

void KvPlotvia::OnMButtonUp(UINT flags, CPoint point) {
    FireMouse(kvcEventMouseUp, kMiddleButton, point);
    KvExtCOleControl::OnMButtonUp(flags, point);
}

void KvPlotvia::OnMButtonDblClk(UINT flags, CPoint point) {
    FireMouse(kvcEventDblClk, kMiddleButton, point);
    KvExtCOleControl::OnMButtonDblClk(flags, point);
}

void KvPlotvia::OnRButtonDown(UINT flags, CPoint point) {
    FireMouse(kvcEventMouseDown, kRightButton, point);
    KvExtCOleControl::OnRButtonDown(flags, point);
}

void KvPlotvia::OnRButtonDblClk(UINT flags, CPoint point) {
    FireMouse(kvcEventDblClk, kRightButton, point);
    KvExtCOleControl::OnRButtonDblClk(flags, point);
}

// The time under the mouse on the chart's time scale, and where the mouse was in percent of the
// plot (y from the top), also when no trend is shown.
void KvPlotvia::StoreRightClick(CPoint point) {
    RECT W;
    m_plotArea.GetWindowRect(W);
    const LONGLONG S = m_timeScale->GetStartFileTime(), E = m_timeScale->GetStopFileTime();
    const double width = W.right - W.left, height = W.bottom - W.top;
    if (width != 0) {
        const double perTick = width / static_cast<double>(E - S);
        const double ticks = (W.right - point.x) / perTick;
        m_lastRtMouseTime =
            E - (std::isfinite(ticks) ? static_cast<LONGLONG>(std::clamp(ticks, -9e18, 9e18)) : 0);
        m_lastRtMouseRelativeX = (point.x - W.left) * 100.0 / width;
    }
    if (height != 0)
        m_lastRtMouseRelativeY = (point.y - W.top) * 100.0 / height;
}

void KvPlotvia::OnRButtonUp(UINT flags, CPoint point) {
    StoreRightClick(point);
    if (Contains(PlotClientRect(), point) && m_zoomModeArmed) {
        m_zoomModeArmed = FALSE;
        SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_hWnd),
                    MAKELPARAM(static_cast<WORD>(HTCLIENT), static_cast<WORD>(WM_MOUSEMOVE)));
        return;
    }
    FireMouse(kvcEventMouseUp, kRightButton, point);
    KvExtCOleControl::OnRButtonUp(flags, point);
}

// The magnifier says that a rubber band will zoom; over a scooter a press drags the scooter, so
// the scooter's own cursor stays.
BOOL KvPlotvia::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    const bool clientHit =
        hitTest == static_cast<UINT>(HTCLIENT) || hitTest == static_cast<UINT>(HTNOWHERE);
    if (m_zoomModeArmed && clientHit) {
        POINT p = GetCurrentMessage()->pt;
        ScreenToClient(&p);
        const bool overScooter = m_allowScooters && m_scooters->GetManager().IsHovering();
        if (Contains(PlotClientRect(), p) && !overScooter) {
            ::SetCursor(::AfxLoadCursor(AFX_IDC_MAGNIFY));
            return TRUE;
        }
    }
    return KvExtCOleControl::OnSetCursor(wnd, hitTest, message);
}

// ---- keys -------------------------------------------------------------------------------------

void KvPlotvia::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    COleVariant code(static_cast<LONG>(key));
    FireEvent(kvcEventKeyDown, &code, 1);
    if (key == VK_END && m_follow->IsOn())
        m_follow->Resume(); // back to the newest data
    KvExtCOleControl::OnKeyDown(key, repeat, flags);
}

void KvPlotvia::OnKeyUp(UINT key, UINT repeat, UINT flags) {
    COleVariant code(static_cast<LONG>(key));
    FireEvent(kvcEventKeyUp, &code, 1);
    KvExtCOleControl::OnKeyUp(key, repeat, flags);
}

// ---- messages from the host and the scooter manager -----------------------------------------

bool KvPlotvia::OnChartMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    if (message == kHostRequest) {
        if (lParam == kSkipNextDoubleClick)
            m_scooters->GetManager().SkipNextDoubleClick();
        else if (lParam == kCancelMouseDown)
            m_mouseDownCancelled = true;
        return true;
    }
    // Identifiers that could not be registered are 0; no other message is taken for them.
    if (message == 0)
        return false;
    const LONG handle = static_cast<LONG>(static_cast<LPARAM>(wParam));
    auto* record = reinterpret_cast<KvScooterInfo*>(lParam);
    if (message == m_msgNeedScooterInfo) {
        FillScooterInfo(handle, *record);
    } else if (message == m_msgAlertScooterMoved) {
        FillScooterInfo(handle, *record);
        if (record->state == KvScooterInfo::kMoved) {
            COleVariant args[] = {COleVariant(handle),
                                  COleVariant(m_scooters->XToPercent(record->x))};
            FireEvent(kvcEventScooterMoved, args, 2);
        }
    } else if (message == m_msgAlertScooterContext) {
        const DWORD pos = ::GetMessagePos();
        COleVariant args[] = {COleVariant(static_cast<LONG>(lParam)),
                              COleVariant(static_cast<LONG>(static_cast<SHORT>(LOWORD(pos)))),
                              COleVariant(static_cast<LONG>(static_cast<SHORT>(HIWORD(pos))))};
        FireEvent(kvcEventScooterContextMenu, args, 3);
    } else {
        return false;
    }
    result = DefWindowProc(message, wParam, lParam);
    return true;
}

// XY and custom charts: the datasets' values at x (snapped with the scooters' snap option) under
// the master dataset's x, or the x axis's value there; without datasets, the label and value of
// the bar at x.
void KvPlotvia::FillScooterInfoAtX(KvScooterInfo& record) {
    record.label.clear();
    if (m_datasets->GetCount() > 0) {
        m_datasets->GetScooterTexts(record, m_scooters->IsSnapToData());
        double min = 0.0, max = 0.0;
        if (record.label.empty() && m_xAxis.GetAxisKind() == KvMultiAxis::kValueAxes &&
            m_xAxis.GetValueAxisRange(0, min, max)) {
            const double p = m_scooters->XToPercent(record.x);
            m_xAxis.FormatValueForAxis(0, min + (max - min) * p / 100, record.label);
        }
    } else if (m_bars->GetCount() > 0 && m_bars->IsBarsVisible()) {
        record.label = m_bars->GetBarLabelAtPixel(record.x);
        std::u16string text;
        COLORREF color = 0x2000000;
        m_bars->GetBarTextAtPixel(record.x, text, color);
        if (!text.empty()) { // off the bars there is no value to show
            record.valueTexts.push_back(text);
            record.valueColors.push_back(color);
        }
    }
}

void KvPlotvia::FillScooterInfo(LONG, KvScooterInfo& record) {
    KvTrend* master = m_trends->GetMaster();
    if (m_plotType == kvcStandardChart) {
        LONGLONG t = m_scooters->XToTime(record.x);
        if (m_scooters->IsSnapToData() && master != nullptr) {
            const int x = master->SnapToSample(record.x, t);
            RECT L;
            m_plotArea.GetLogicalRect(L);
            if (x >= L.left && x <= L.right)
                record.x = x;
        }
        MakeTimeText(t, record.label);
        m_trends->GetScooterTexts(t, record);
    } else if (m_plotType == kvcHistogramChart) {
        m_trends->GetScooterTextsAtPixel(record.x, record);
    } else {
        FillScooterInfoAtX(record);
    }
    record.background = LOGBRUSH{BS_SOLID, m_plotBackColor, 0};
    if (master != nullptr)
        record.textColor = master->GetColor();
    else
        record.textColor =
            m_plotBackColor == 0x2000000 || m_plotBackColor == 0 ? 0x2FFFFFF : 0x2000000;
}
