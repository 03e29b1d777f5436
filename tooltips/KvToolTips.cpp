/*
 * Keeps the host's points and texts and turns them into pixel hot spots when they are needed.
 * Entries and ranges are only stored; TrackMouse, called on a mouse move, makes the popup if there
 * is none and fills it from them, then passes the move on. An existing popup is not updated: code
 * that wants new hot spots drops it, and the next move builds another. The three entry vectors
 * share one index and must grow and shrink together.
 */
#include "tooltips/KvToolTips.h"

#include "layout/KvChartServices.h"
#include "module/KvAutomationFactory.h"
#include "platform/ole/AfxOle.h"
#include "platform/ole/DispTable.h"
#include "platform/sys/RectOps.h"
#include "plotvia/IKvPlotvia.h"
#include "plotvia/OleAuto.h"
#include "tooltips/KvToolTipEntry.h"
#include "tooltips/KvToolTipWindow.h"

#include <cmath>
#include <new>

namespace {

// A property uses one id for reading and writing, as 7 does here. Late-bound hosts may keep these
// ids, so they must not be renumbered.
const CDispInterface kvToolTipsTable(
    IID_IKvToolTips, u"IKvToolTips",
    {
        DispGet(1, u"Chart", &IKvToolTips::get_Chart),
        DispMethod(2, u"ClearData", &IKvToolTips::ClearData),
        DispMethod(3, u"SetXScale", &IKvToolTips::SetXScale, {u"XMax", u"XMin"}),
        DispMethod(4, u"SetYScale", &IKvToolTips::SetYScale, {u"YMax", u"YMin"}),
        DispMethod(5, u"Add", &IKvToolTips::Add, {u"XValue", u"YValue", u"ToolTip"}),
        DispMethod(6, u"Reset", &IKvToolTips::Reset),
        DispGet(7, u"HotSpotSize", &IKvToolTips::get_HotSpotSize),
        DispPut(7, u"HotSpotSize", &IKvToolTips::put_HotSpotSize),
    });

// Hosts create tool tips by programmatic identifier; such tool tips belong to no chart.
KvAutomationFactory kvToolTipsFactory(CLSID_KvToolTips, u"Norvane.ToolTips.1", u"KvToolTips Object",
                                      [] { return static_cast<CCmdTarget*>(new KvToolTips); });

// A position inside the pixel range, or false for one that is not a number or beyond it.
bool ToPixel(double v, LONG& out) {
    // An entry on a range of no width divides 0 by 0, which gives a value that is not finite. The
    // limit keeps the cast within a 32-bit LONG, as converting a double beyond its range is
    // undefined.
    if (!std::isfinite(v) || std::fabs(v) > 1e9)
        return false;
    out = static_cast<LONG>(v);
    return true;
}

} // namespace

// ---- construction ----------------------------------------------------------------------------

KvToolTips::KvToolTips() {
    AddInterface<IKvToolTips>(&m_xToolTips);
    // One part answers for both interfaces, so early and late bound callers reach the same
    // methods.
    AddInterface<IDispatch>(&m_xToolTips);
    EnableAutomation();
    AfxOleLockApp();
}

KvToolTips::~KvToolTips() {
    m_xValues.clear();
    m_yValues.clear();
    m_texts.clear();
    m_chart = nullptr;
    // The popup is destroyed while the module is still locked, as its window needs the module's
    // code to close.
    m_popup.reset();
    AfxOleUnlockApp();
}

// ---- slots -----------------------------------------------------------------------------------

void KvToolTips::GetClassId(CLSID* clsid) const {
    if (clsid)
        *clsid = CLSID_KvToolTips;
}

HRESULT KvToolTips::QueryObjectInterface(REFIID iid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (void* p = FindObjectInterface(iid)) {
        *ppv = p;
        return S_OK;
    }
    return ExternalQueryInterface(&iid, ppv);
}

ULONG KvToolTips::AddRefObject() {
    return ExternalAddRef();
}
ULONG KvToolTips::ReleaseObject() {
    return ExternalRelease();
}
void* KvToolTips::FindObjectInterface(REFIID) {
    return nullptr;
}

// ---- for the chart ---------------------------------------------------------------------------

void KvToolTips::SetChart(KvChartServices* chart) {
    if (chart == nullptr)
        m_popup.reset();
    // No reference is taken, so the chart must set null here before it goes; GetChart would
    // otherwise use a dead pointer.
    m_chart = chart;
}

void KvToolTips::SetPlotRect(const RECT& rect) {
    // An unchanged rectangle keeps the popup, so repeated layouts do not close an open tip.
    if (!EqualRect(&rect, &m_plotRect))
        m_popup.reset();
    m_plotRect = rect;
}

void KvToolTips::TrackMouse(HWND window) {
    try {
        m_ownerWindow = window;
        if (window == nullptr)
            return;
        // A popup whose window is gone (the window system ended it) is made again.
        if (m_popup && m_popup->GetSafeHwnd() == nullptr)
            m_popup.reset();
        if (!m_popup && !MakePopup(window))
            return;
        m_popup->NoteMouseMove();
    } catch (...) {
        // The failure may have come halfway through adding hot spots; dropping the popup lets the
        // next move start with a full set.
        m_popup.reset();
    }
}

bool KvToolTips::MakePopup(HWND window) {
    m_popup.reset(new (std::nothrow) KvToolTipWindow(window));
    // The allocation can succeed and the window still fail, so both are tested. Without a window
    // the popup could get no timers.
    if (!m_popup || m_popup->GetSafeHwnd() == nullptr) {
        m_popup.reset();
        return false;
    }
    AddHotSpots();
    return true;
}

void KvToolTips::AddHotSpots() {
    const double plotWidth = m_plotRect.right - m_plotRect.left;
    const double plotHeight = m_plotRect.bottom - m_plotRect.top;
    // Half the size on each side of the point: 8 gives 4, a square of 8 pixels. An odd size rounds
    // down, so 9 gives the same square.
    const int h = m_hotSpotSize / 2;
    for (size_t i = 0; i < m_xValues.size(); ++i) {
        const double x = m_xValues[i], y = m_yValues[i];
        // Both ends of a range belong to it. The test is negated as a whole so that a value that
        // is not a number is skipped too.
        if (!(m_xLow <= x && x <= m_xHigh && m_yLow <= y && y <= m_yHigh))
            continue;
        // With a range of 0 to 100 and a plot from 50 to 450, x = 25 lands at 0.25 * 400 + 50 =
        // 150, and its spot spans 146 to 154.
        const double px = (x - m_xLow) / (m_xHigh - m_xLow) * plotWidth + m_plotRect.left;
        // Pixels count downwards while values grow upwards, so the distance is taken off the
        // bottom: a quarter of a 300 pixel height above 320 is 245.
        const double py = m_plotRect.bottom - (y - m_yLow) / (m_yHigh - m_yLow) * plotHeight;
        RECT spot{};
        if (!ToPixel(px - h, spot.left) || !ToPixel(py - h, spot.top) ||
            !ToPixel(px + h, spot.right) || !ToPixel(py + h, spot.bottom))
            continue; // a range of no width puts the entry nowhere
        // Entries that fall on the same pixel square replace one another, so the last one added
        // shows its text.
        m_popup->AddHotSpot(spot, std::make_unique<KvToolTipEntry>(m_texts[i]));
    }
}

// ---- automation members ----------------------------------------------------------------------

HRESULT KvToolTips::GetChart(IKvPlotvia** chart) {
    if (chart == nullptr)
        return E_POINTER;
    *chart = nullptr;
    IDispatch* dispatch = m_chart ? m_chart->GetChartDispatch() : nullptr;
    // Tool tips created by a host through the class factory have no chart and end here, with the
    // result already set to null.
    if (dispatch == nullptr)
        return E_NOINTERFACE;
    HRESULT hr = dispatch->QueryInterface(IID_IKvPlotvia, reinterpret_cast<void**>(chart));
    // Gives back the reference from GetChartDispatch; the caller's pointer has its own from
    // QueryInterface.
    dispatch->Release();
    return hr;
}

HRESULT KvToolTips::ClearData() {
    m_xValues.clear();
    m_yValues.clear();
    m_texts.clear();
    m_popup.reset();
    return S_OK;
}

HRESULT KvToolTips::SetXScale(double low, double high) {
    m_xLow = low;
    m_xHigh = high;
    return S_OK;
}

HRESULT KvToolTips::SetYScale(double low, double high) {
    m_yLow = low;
    m_yHigh = high;
    return S_OK;
}

HRESULT KvToolTips::Add(double x, double y, const std::u16string& text) {
    m_xValues.push_back(x);
    m_yValues.push_back(y);
    m_texts.push_back(text);
    return S_OK;
}

HRESULT KvToolTips::XToolTips::Add(double XValue, double YValue, BSTR ToolTip) {
    // The BSTR stays the caller's; Add stores its own copy of the text.
    return Outer()->Add(XValue, YValue, BstrToU16(ToolTip));
}

HRESULT KvToolTips::Reset() {
    // Add and the range setters leave a popup as it is; dropping it makes the next mouse move
    // build hot spots from the current values.
    m_popup.reset();
    return S_OK;
}

HRESULT KvToolTips::GetHotSpotSize(LONG* size) const {
    if (size == nullptr)
        return E_POINTER;
    *size = m_hotSpotSize;
    return S_OK;
}

HRESULT KvToolTips::PutHotSpotSize(LONG size) {
    // Zero and negative sizes are ignored without an error, and the previous size stays in force.
    if (size > 0)
        m_hotSpotSize = size;
    return S_OK;
}
