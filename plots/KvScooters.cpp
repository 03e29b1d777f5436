/*
 * Lets a host add, move, query and remove the cursor lines of one chart through automation. The
 * dispatch table names the members for scripts, and the XScooters part at the end passes calls to
 * the outer object or its manager. Positions arrive as dates, file times, percentages or window x
 * and become the manager's logical x; new scooters then go through AddAt, existing ones through
 * Find and Place. The getters convert the other way. SetChart has to attach a chart first: until
 * then AddAt and Find answer E_FAIL.
 */
#include "plots/KvScooters.h"

#include "kvtime/IKvTimeConverter.h"
#include "layout/KvChartServices.h"
#include "layout/KvOverlayCollection.h"
#include "platform/gdi/GdiApi.h"
#include "platform/ole/DispTable.h"
#include "plotvia/KvSampleRecord.h"
#include "plotvia/OleAuto.h"
#include "scales/KvTimeScale.h"

#include <algorithm>
#include <cmath>

namespace {

// The system colour "button text" as an automation colour, as a script passes it.
constexpr double kButtonTextColour = static_cast<LONG>(0x80000012u);

// The number is the member's id, so the get and put of SnapToData share 21, and the rows need not
// follow it. Arguments are listed in the order of the C++ parameters. A script that leaves out
// colours in SetColors gets the button text colour for them, and AddAtLocation without a position
// uses 50, the middle of the plot.
const CDispInterface kvScootersTable(
    IID_IKvScooters, u"IKvScooters",
    {
        DispGet(20, u"Count", &IKvScooters::get_Count),
        DispGet(21, u"SnapToData", &IKvScooters::get_SnapToData).Type(VT_BOOL),
        DispPut(21, u"SnapToData", &IKvScooters::put_SnapToData).Type(VT_BOOL),
        DispMethod(1, u"Add", &IKvScooters::Add, {DispArg(u"Time").Type(VT_DATE)}),
        DispMethod(2, u"ClearAll", &IKvScooters::ClearAll).Hidden(),
        DispMethod(3, u"SetColors", &IKvScooters::SetColors,
                   {u"Color", DispOptionalWith(u"BubbleColor", VT_I4, kButtonTextColour),
                    DispOptionalWith(u"ShadowColor", VT_I4, kButtonTextColour),
                    DispOptionalWith(u"HiLightColor", VT_I4, kButtonTextColour)}),
        DispMethod(4, u"GetHandle", &IKvScooters::GetHandle, {u"Index"}),
        DispMethod(5, u"GetLocation", &IKvScooters::GetLocation, {u"Handle"}),
        DispMethod(6, u"SetLocation", &IKvScooters::SetLocation, {u"Handle", u"Position"}),
        DispMethod(7, u"GetFileTime", &IKvScooters::GetFileTime, {u"Handle"}).Hidden(),
        DispMethod(17, u"SetFileTime", &IKvScooters::SetFileTime, {u"Handle", u"Time"}).Hidden(),
        DispMethod(23, u"GetTime", &IKvScooters::GetTime, {u"Handle"}).Type(VT_DATE),
        DispMethod(24, u"SetTime", &IKvScooters::SetTime,
                   {u"Handle", DispArg(u"Time").Type(VT_DATE)}),
        DispMethod(18, u"SetScooterLabel", &IKvScooters::SetScooterLabel, {u"Handle", u"Label"}),
        DispMethod(8, u"AddAtLocation", &IKvScooters::AddAtLocation,
                   {DispOptional(u"Position", 50.0)}),
        DispMethod(9, u"AddAtWindowLocation", &IKvScooters::AddAtWindowLocation, {u"WndCoord"})
            .Hidden(),
        DispMethod(19, u"AddAtFileTime", &IKvScooters::AddAtFileTime, {u"Time"}).Hidden(),
        DispMethod(10, u"RemoveByHandle", &IKvScooters::RemoveByHandle, {u"Handle"}),
        DispMethod(11, u"RemoveAll", &IKvScooters::RemoveAll),
    });

// A host's double as a logical coordinate: truncated, and held well inside the integer range
// (not a number gives 0), so that no arithmetic on it overflows.
int ToLogical(double v) {
    // Two values at this limit add up to 2e9, still below the int maximum of 2147483647.
    constexpr double kLimit = 1e9;
    // Tested before the clamp, whose comparisons would let a NaN through to the cast, where the
    // result is undefined.
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

LONGLONG ToTicks(double v) {
    // Just under 2^63 (about 9.223e18). The largest LONGLONG itself rounds up to 2^63 as a double,
    // and casting that back would be out of range.
    constexpr double kLimit = 9.2e18;
    if (std::isnan(v))
        return 0;
    return static_cast<LONGLONG>(std::clamp(v, -kLimit, kLimit));
}

// Resolves system colour indexes (high bit set) to real RGB values; plain RGB values pass through.
// The status is not looked at, so black stands when nothing is written.
COLORREF Translate(OLE_COLOR color) {
    COLORREF device = 0;
    OleTranslateColor(color, nullptr, &device);
    return device;
}

// T is deduced from both arguments, so their types must agree exactly; that is why get_Count casts
// to LONG.
template <class T> HRESULT Answer(T* out, T value) {
    if (out == nullptr)
        return E_POINTER;
    *out = value;
    return S_OK;
}

} // namespace

KvScooters::KvScooters(KvTimeScale* chartTimeScale)
    : m_timeScale(chartTimeScale), m_highlightColor(::GetSysColor(COLOR_BTNHIGHLIGHT)),
      m_shadowColor(::GetSysColor(COLOR_BTNSHADOW)) {
    // One part answers for both IKvScooters and IDispatch.
    AddInterface<IKvScooters>(&m_xScooters);
    AddInterface<IDispatch>(&m_xScooters);
    AddInterface<ISupportErrorInfo>(&m_xErrorInfo);
    EnableAutomation();
    if (m_timeScale != nullptr)
        m_timeScale->ExternalAddRef();
    // The manager starts with the colours held here. SetColors later goes to the manager alone and
    // leaves these members as they were.
    m_manager.SetLineColor(m_lineColor);
    m_manager.SetHighlightColor(m_highlightColor);
    m_manager.SetShadowColor(m_shadowColor);
    m_manager.SetBackColor(m_bubbleColor, false);
}

KvScooters::~KvScooters() {
    // Takes the manager out of the plot area's layers before it is destroyed as a member, so the
    // chart keeps no pointer to it. Already detached, this returns at once.
    SetChart(nullptr, nullptr);
    if (m_timeScale != nullptr)
        m_timeScale->ExternalRelease();
}

// ---- operations for the chart -------------------------------------------------------------

// Detached, the manager forgets the band too: it belongs to the chart, which may go first.
void KvScooters::SetChart(KvChartServices* chart, KvStdDrawObject* labelBand) {
    // Only the chart is compared: the same chart with another label band keeps the old band.
    if (chart == m_chart)
        return;
    // Scooters go first, while the manager still has the plot area and label band they are shown
    // in.
    m_manager.RemoveAllScooters();
    if (m_chart != nullptr)
        m_chart->GetPlotArea()->RemoveLayer(&m_manager);
    m_manager.SetLabelBand(nullptr);
    if (chart != nullptr) {
        chart->GetPlotArea()->AddLayer(&m_manager);
        m_manager.SetLabelBand(labelBand);
    }
    m_chart = chart;
}

void KvScooters::SetBubbleColor(COLORREF color) {
    m_bubbleColor = color;
    m_manager.SetBackColor(color, false);
}

void KvScooters::RefreshAll() {
    // The -1 stands for all scooters instead of one handle.
    if (m_chart != nullptr)
        m_manager.RefreshScooters(-1);
}

// ---- conversions --------------------------------------------------------------------------

RECT KvScooters::Logical() {
    // Read anew for each conversion, so a changed logical rectangle counts at once; nothing is
    // cached.
    RECT L;
    m_manager.GetLogicalRect(L);
    return L;
}

int KvScooters::TimeToX(LONGLONG time) {
    const RECT L = Logical();
    const LONGLONG S = m_timeScale->GetStartFileTime(), E = m_timeScale->GetStopFileTime();
    // Times outside the range are pinned to the plot's edges. Past both tests S < time < E holds,
    // so the division below never has a zero span.
    if (time <= S)
        return L.left;
    if (time >= E)
        return L.right;
    // Measured back from the right edge, with the fraction cut off. For L 0..1000 and a span of
    // 4000 ticks, time S + 1001 is 2999 ticks before E: 749.75 becomes 749, so x is 251.
    const double perTick = static_cast<double>(L.right - L.left) / static_cast<double>(E - S);
    return L.right - ToLogical(perTick * static_cast<double>(E - time));
}

LONGLONG KvScooters::XToTime(int x) {
    const RECT L = Logical();
    const LONGLONG S = m_timeScale->GetStartFileTime(), E = m_timeScale->GetStopFileTime();
    // A plot without width would make perTick 0 and the division below meaningless; the stop time
    // is the answer then.
    if (L.right == L.left)
        return E;
    const double perTick = static_cast<double>(L.right - L.left) / static_cast<double>(E - S);
    // The inverse of TimeToX, but not pinned: an x outside the plot gives a time outside the
    // range. For L 0..1000 and 4000 ticks, x 250 is 750 / 0.25 = 3000 ticks before E.
    return E - ToTicks(static_cast<double>(L.right - x) / perTick);
}

int KvScooters::DateToX(DATE date) {
    IKvTimeConverter* converter = m_chart != nullptr ? m_chart->GetTimeConverter() : nullptr;
    LONGLONG time = 0;
    // Without a converter, or with a date it refuses, the start time is used, which TimeToX places
    // on the left edge.
    if (converter == nullptr || FAILED(converter->DateToFileTime(date, &time)))
        return TimeToX(m_timeScale->GetStartFileTime());
    return TimeToX(time);
}

int KvScooters::PercentToX(double percent) {
    const RECT L = Logical();
    // Not limited to 0..100. For L 0..5000, 50 gives 2500 and 150 gives 7500.
    return ToLogical(static_cast<double>(L.right - L.left) / 100.0 * percent + L.left);
}

double KvScooters::XToPercent(int x) {
    const RECT L = Logical();
    if (L.right == L.left)
        return 0.0;
    return static_cast<double>(x - L.left) * 100.0 / static_cast<double>(L.right - L.left);
}

// ---- members ------------------------------------------------------------------------------

HRESULT KvScooters::Find(LONG handle, KvScooterPrimitive*& scooter) {
    // Cleared first, so the caller has a null pointer with every failure. E_FAIL means detached,
    // E_HANDLE an unknown handle.
    scooter = nullptr;
    if (m_chart == nullptr)
        return E_FAIL;
    scooter = m_manager.FindScooter(handle);
    return scooter != nullptr ? S_OK : E_HANDLE;
}

// A scooter the host moves is painted at its new place, its label with it.
void KvScooters::Place(KvScooterPrimitive* scooter, int x) {
    // The position comes before the refresh, because the texts are asked for by x. The null
    // arguments empty the old texts, and the refresh then covers all scooters, not just this one.
    scooter->SetPositionAndTexts(x, nullptr, nullptr);
    RefreshAll();
    m_manager.Invalidate(true);
}

HRESULT KvScooters::AddAt(int x, LONG* handle) {
    // The handle is set to 0 before the chart is tested, so a detached collection hands back 0
    // with E_FAIL.
    if (handle == nullptr)
        return E_POINTER;
    *handle = 0;
    if (m_chart == nullptr)
        return E_FAIL;
    *handle = m_manager.AddScooter(x);
    return S_OK;
}

HRESULT KvScooters::Add(DATE time, LONG* handle) {
    // Detached, the 0 is never used: AddAt fails before it looks at x.
    return AddAt(m_chart != nullptr ? DateToX(time) : 0, handle);
}

HRESULT KvScooters::AddAtLocation(double position, LONG* handle) {
    const RECT L = Logical();
    // Unlike SetLocation, positions outside 0..100 are pinned to the edges: for L 0..5000, -10
    // gives 0 and 120 gives 5000.
    const int x = position <= 0 ? L.left : position >= 100 ? L.right : PercentToX(position);
    return AddAt(x, handle);
}

HRESULT KvScooters::AddAtWindowLocation(LONG windowX, LONG* handle) {
    // Needed before the chart is used below; AddAt supplies the failure status and clears the
    // handle.
    if (m_chart == nullptr)
        return AddAt(0, handle);
    // -1 stands for the point where the context menu was opened.
    if (windowX == -1)
        windowX = m_chart->GetContextMenuPoint().x;
    RECT R;
    m_chart->GetPlotArea()->GetClientRect(R);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    const LONG c = std::clamp<LONG>(windowX, R.left, std::max(R.left, R.right));
    const RECT L = Logical();
    // The right edge is kept when the client area has no width. Otherwise, with R 0..400 and L
    // 0..5000, window x 100 gives 5000 - 12.5 * 300 = 1250.
    int x = L.right;
    if (R.right != R.left)
        x = L.right -
            ToLogical(static_cast<double>(L.right - L.left) /
                      static_cast<double>(R.right - R.left) * static_cast<double>(R.right - c));
    return AddAt(x, handle);
}

HRESULT KvScooters::SetColors(OLE_COLOR color, OLE_COLOR bubble, OLE_COLOR shadow,
                              OLE_COLOR highlight) {
    // Works detached too, as only the manager is touched. The bubble colour lasts until the next
    // SetBubbleColor, which sets the same manager colour.
    m_manager.SetLineColor(Translate(color));
    m_manager.SetShadowColor(Translate(shadow));
    m_manager.SetHighlightColor(Translate(highlight));
    m_manager.SetBackColor(Translate(bubble), false);
    m_manager.Invalidate(true);
    return S_OK;
}

HRESULT KvScooters::GetHandle(LONG index, LONG* handle) {
    if (handle == nullptr)
        return E_POINTER;
    // Index limits are the manager's to judge; no attached chart is asked for.
    return m_manager.GetScooterHandle(index, *handle) ? S_OK : E_INVALIDARG;
}

HRESULT KvScooters::GetLocation(LONG handle, double* location) {
    if (location == nullptr)
        return E_POINTER;
    KvScooterPrimitive* scooter = nullptr;
    HRESULT hr = Find(handle, scooter);
    // On failure the host's variable is left unwritten.
    if (SUCCEEDED(hr))
        *location = XToPercent(scooter->GetPosition());
    return hr;
}

HRESULT KvScooters::SetLocation(LONG handle, double position) {
    KvScooterPrimitive* scooter = nullptr;
    HRESULT hr = Find(handle, scooter);
    // The percentage is not pinned, so a scooter can be put beyond the plot's edges.
    if (SUCCEEDED(hr))
        Place(scooter, PercentToX(position));
    return hr;
}

HRESULT KvScooters::GetFileTime(LONG handle, FILETIME* time) {
    if (time == nullptr)
        return E_POINTER;
    KvScooterPrimitive* scooter = nullptr;
    HRESULT hr = Find(handle, scooter);
    // Computed from the whole logical x, so a time set earlier comes back only to the nearest
    // units: at 4 ticks per unit, S + 1001 is stored as x 251 and read back as S + 1004.
    if (SUCCEEDED(hr))
        *time = TicksToFileTime(XToTime(scooter->GetPosition()));
    return hr;
}

HRESULT KvScooters::SetFileTime(LONG handle, FILETIME time) {
    KvScooterPrimitive* scooter = nullptr;
    HRESULT hr = Find(handle, scooter);
    if (SUCCEEDED(hr))
        Place(scooter, TimeToX(FileTimeToTicks(time)));
    return hr;
}

HRESULT KvScooters::GetTime(LONG handle, DATE* time) {
    if (time == nullptr)
        return E_POINTER;
    // Tested before the handle, so a chart without a converter gives E_FAIL even for an unknown
    // handle.
    if (m_chart == nullptr || m_chart->GetTimeConverter() == nullptr)
        return E_FAIL;
    KvScooterPrimitive* scooter = nullptr;
    HRESULT hr = Find(handle, scooter);
    if (FAILED(hr))
        return hr;
    return m_chart->GetTimeConverter()->FileTimeToDate(XToTime(scooter->GetPosition()), time);
}

HRESULT KvScooters::SetTime(LONG handle, DATE time) {
    KvScooterPrimitive* scooter = nullptr;
    HRESULT hr = Find(handle, scooter);
    if (SUCCEEDED(hr))
        Place(scooter, DateToX(time));
    return hr;
}

HRESULT KvScooters::SetScooterLabel(LONG handle, BSTR label) {
    if (m_chart == nullptr)
        return E_FAIL;
    // The manager looks the handle up itself, so Find is not used, but the statuses match Find's.
    return m_manager.SetScooterLabel(handle, BstrToU16(label)) ? S_OK : E_HANDLE;
}

// ---- IKvScooters --------------------------------------------------------------------------

HRESULT KvScooters::XScooters::get_Count(LONG* pVal) {
    return Answer(pVal, static_cast<LONG>(Outer()->m_manager.GetCount()));
}
HRESULT KvScooters::XScooters::get_SnapToData(VARIANT_BOOL* pVal) {
    return Answer(pVal, Outer()->m_snapToData ? VARIANT_TRUE : VARIANT_FALSE);
}
HRESULT KvScooters::XScooters::put_SnapToData(VARIANT_BOOL newVal) {
    // Any nonzero value counts as true. The same switch also decides whether the manager discards
    // duplicates.
    Outer()->m_snapToData = newVal != 0;
    Outer()->m_manager.SetDiscardDuplicates(newVal != 0);
    return S_OK;
}
HRESULT KvScooters::XScooters::Add(DATE Time, LONG* pHandle) {
    return Outer()->Add(Time, pHandle);
}
HRESULT KvScooters::XScooters::ClearAll() {
    Outer()->m_manager.RemoveAllScooters();
    return S_OK;
}
HRESULT KvScooters::XScooters::SetColors(OLE_COLOR Color, OLE_COLOR BubbleColor,
                                         OLE_COLOR ShadowColor, OLE_COLOR HiLightColor) {
    return Outer()->SetColors(Color, BubbleColor, ShadowColor, HiLightColor);
}
HRESULT KvScooters::XScooters::GetHandle(LONG Index, LONG* pHandle) {
    return Outer()->GetHandle(Index, pHandle);
}
HRESULT KvScooters::XScooters::GetLocation(LONG Handle, double* pLocation) {
    return Outer()->GetLocation(Handle, pLocation);
}
HRESULT KvScooters::XScooters::SetLocation(LONG Handle, double Position) {
    return Outer()->SetLocation(Handle, Position);
}
HRESULT KvScooters::XScooters::GetFileTime(LONG Handle, FILETIME* pTime) {
    return Outer()->GetFileTime(Handle, pTime);
}
HRESULT KvScooters::XScooters::SetFileTime(LONG Handle, FILETIME Time) {
    return Outer()->SetFileTime(Handle, Time);
}
HRESULT KvScooters::XScooters::GetTime(LONG Handle, DATE* pTime) {
    return Outer()->GetTime(Handle, pTime);
}
HRESULT KvScooters::XScooters::SetTime(LONG Handle, DATE Time) {
    return Outer()->SetTime(Handle, Time);
}
HRESULT KvScooters::XScooters::SetScooterLabel(LONG Handle, BSTR Label) {
    return Outer()->SetScooterLabel(Handle, Label);
}
HRESULT KvScooters::XScooters::AddAtLocation(double Position, LONG* pHandle) {
    return Outer()->AddAtLocation(Position, pHandle);
}
HRESULT KvScooters::XScooters::AddAtWindowLocation(LONG WndCoord, LONG* pHandle) {
    return Outer()->AddAtWindowLocation(WndCoord, pHandle);
}
HRESULT KvScooters::XScooters::AddAtFileTime(FILETIME, LONG* pHandle) {
    // Not supported: the host gets a handle of 0 with E_NOTIMPL.
    if (pHandle != nullptr)
        *pHandle = 0;
    return E_NOTIMPL;
}
HRESULT KvScooters::XScooters::RemoveByHandle(LONG Handle) {
    // The host gets S_OK whether or not the handle was known.
    Outer()->m_manager.RemoveScooter(Handle);
    return S_OK;
}
HRESULT KvScooters::XScooters::RemoveAll() {
    // Does the same as the hidden ClearAll.
    Outer()->m_manager.RemoveAllScooters();
    return S_OK;
}
