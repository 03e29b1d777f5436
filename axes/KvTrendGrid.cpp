/*
 * Turns a host's automation calls into settings on one embedded grid draw object and passes label
 * counts on to the chart it is attached to. Division and sub-division counts are kept in members
 * here, range-checked before they are stored, and the Apply and SetLabels helpers read those
 * members, so storing comes first. Line styles, widths and visibility have no copy here: they are
 * read from and written to m_grid. Positions placed by the chart override the x divisions for
 * vertical lines and x ticks until they are withdrawn. The control pointer may be null, in which
 * case grid settings still take effect and the chart calls are skipped.
 */
#include "axes/KvTrendGrid.h"

#include "layout/KvChartServices.h"
#include "layout/KvOverlayCollection.h"
#include "platform/gdi/GdiApi.h"
#include "platform/ole/AfxOle.h"
#include "platform/ole/DispTable.h"
#include "render/KvControlPainter.h"

#include <algorithm>

namespace {

// Each property's get and put share one dispid, and late-bound clients may hold on to these
// numbers, so they must stay as they are. VARIANT_BOOL is a plain short in C++, which is why the
// boolean members name VT_BOOL explicitly.
const CDispInterface kTrendGridTable(
    IID_IKvTrendGrid, u"IKvTrendGrid",
    {
        DispGet(-513, u"GridColor", &IKvTrendGrid::get_GridColor),
        DispPut(-513, u"GridColor", &IKvTrendGrid::put_GridColor),
        DispGet(-501, u"BackColor", &IKvTrendGrid::get_BackColor),
        DispPut(-501, u"BackColor", &IKvTrendGrid::put_BackColor),
        DispGet(1, u"DivisionsX", &IKvTrendGrid::get_DivisionsX),
        DispPut(1, u"DivisionsX", &IKvTrendGrid::put_DivisionsX),
        DispGet(2, u"LinesXVisible", &IKvTrendGrid::get_LinesXVisible).Type(VT_BOOL),
        DispPut(2, u"LinesXVisible", &IKvTrendGrid::put_LinesXVisible).Type(VT_BOOL),
        DispGet(3, u"LineStyleX", &IKvTrendGrid::get_LineStyleX),
        DispPut(3, u"LineStyleX", &IKvTrendGrid::put_LineStyleX),
        DispGet(4, u"LineWidthX", &IKvTrendGrid::get_LineWidthX),
        DispPut(4, u"LineWidthX", &IKvTrendGrid::put_LineWidthX),
        DispGet(5, u"SubDivisionsX", &IKvTrendGrid::get_SubDivisionsX),
        DispPut(5, u"SubDivisionsX", &IKvTrendGrid::put_SubDivisionsX),
        DispGet(6, u"SubDivsXVisible", &IKvTrendGrid::get_SubDivsXVisible).Type(VT_BOOL),
        DispPut(6, u"SubDivsXVisible", &IKvTrendGrid::put_SubDivsXVisible).Type(VT_BOOL),
        DispGet(11, u"DivisionsY", &IKvTrendGrid::get_DivisionsY),
        DispPut(11, u"DivisionsY", &IKvTrendGrid::put_DivisionsY),
        DispGet(12, u"LinesYVisible", &IKvTrendGrid::get_LinesYVisible).Type(VT_BOOL),
        DispPut(12, u"LinesYVisible", &IKvTrendGrid::put_LinesYVisible).Type(VT_BOOL),
        DispGet(13, u"LineStyleY", &IKvTrendGrid::get_LineStyleY),
        DispPut(13, u"LineStyleY", &IKvTrendGrid::put_LineStyleY),
        DispGet(14, u"LineWidthY", &IKvTrendGrid::get_LineWidthY),
        DispPut(14, u"LineWidthY", &IKvTrendGrid::put_LineWidthY),
        DispGet(15, u"SubDivisionsY", &IKvTrendGrid::get_SubDivisionsY),
        DispPut(15, u"SubDivisionsY", &IKvTrendGrid::put_SubDivisionsY),
        DispGet(16, u"SubDivsYVisible", &IKvTrendGrid::get_SubDivsYVisible).Type(VT_BOOL),
        DispPut(16, u"SubDivsYVisible", &IKvTrendGrid::put_SubDivsYVisible).Type(VT_BOOL),
        DispMethod(20, u"SetAllDivisions", &IKvTrendGrid::SetAllDivisions,
                   {u"NumX", u"NumY", u"NumSubX", u"NumSubY"}),
        DispMethod(21, u"SetAllStyles", &IKvTrendGrid::SetAllStyles,
                   {u"XStyle", u"XWidth", DispArg(u"XLinesVisible").Type(VT_BOOL),
                    DispArg(u"XSubDivsVisible").Type(VT_BOOL), u"YStyle", u"YWidth",
                    DispArg(u"YLinesVisible").Type(VT_BOOL),
                    DispArg(u"YSubDivsVisible").Type(VT_BOOL)}),
        DispMethod(22, u"Show", &IKvTrendGrid::Show,
                   {DispOptional(u"Visible", true).Type(VT_BOOL)}),
    });

// More lines or ticks than logical units along an axis cannot be told apart; counts from the host
// beyond that are refused rather than built.
constexpr long long kMaxLines = 5000;

// sub tick intervals per division as a tick count (every sub-th tick lies on a grid line);
// negative for no sub-divisions.
long long Ticks(LONG divisions, LONG sub) {
    // 8 divisions with 4 sub-divisions give 4 * 8 - 1 = 31 ticks, the two edges not counted.
    // Widening before the multiplication keeps a huge count from the host from overflowing ahead
    // of the range check.
    return static_cast<long long>(sub) * divisions - 1;
}

// With 8 divisions, 625 sub-divisions pass (4999 ticks) and 626 do not (5007). A sub count of 0 or
// less yields a negative tick count and so passes.
bool Fits(LONG divisions, LONG sub) {
    return divisions >= 1 && divisions <= kMaxLines && Ticks(divisions, sub) <= kMaxLines;
}

// The sub-division properties give no ticks for a count of 0 or less.
int TickCount(LONG divisions, LONG sub) {
    // The narrowing to int relies on the stored counts having passed Fits, which caps the ticks at
    // 5000.
    return sub > 0 ? static_cast<int>(Ticks(divisions, sub)) : 0;
}

// Resolves system colour indexes to actual colours; a value OLE does not accept comes back as a
// failed HRESULT, which callers return before changing anything.
HRESULT Translate(OLE_COLOR color, COLORREF& out) {
    return OleTranslateColor(color, nullptr, &out);
}

} // namespace

// ---- construction ----------------------------------------------------------------------------

KvTrendGrid::KvTrendGrid() {
    // Both interface ids are answered by the same part, so early-bound and late-bound callers
    // reach the same members.
    AddInterface<IKvTrendGrid>(&m_xTrendGrid);
    AddInterface<IDispatch>(&m_xTrendGrid);
    EnableAutomation();
    AfxOleLockApp();
    ApplyGridColor(kDefaultGridColor);
}

KvTrendGrid::~KvTrendGrid() {
    // Takes m_grid out of the plot area's layers while it still exists; otherwise the plot area
    // would be left with a pointer to a destroyed member.
    AttachToControl(nullptr);
    AfxOleUnlockApp();
}

// ---- for the chart ---------------------------------------------------------------------------

void KvTrendGrid::AttachToControl(KvChartServices* control) {
    // Returning early for the same control keeps the grid from being added as a layer twice.
    if (control == m_control)
        return;
    // The old control is called here, so it must still be alive when the grid is moved or
    // detached. Attaching sends no label counts; those go out with the next SetAllDivisions or
    // change of divisions.
    if (m_control)
        m_control->GetPlotArea()->RemoveLayer(&m_grid);
    m_control = control;
    if (m_control)
        m_control->GetPlotArea()->AddLayer(&m_grid);
}

HRESULT KvTrendGrid::SetAllDivisions(LONG x, LONG y, LONG subX, LONG subY) {
    // Both axes are checked before the first store, so a bad y cannot leave a new x behind.
    if (!Fits(x, subX) || !Fits(y, subY))
        return E_INVALIDARG;
    m_divisionsX = x;
    m_divisionsY = y;
    m_subDivisionsX = subX;
    m_subDivisionsY = subY;
    ApplyXLines();
    // n divisions need n - 1 inner lines: 10 divisions along y draw 9 horizontal lines.
    m_grid.SetHLineCount(y - 1);
    // Unlike the sub-division properties a count of 0 passes -1 here, which the grid ignores:
    // the previous ticks stay.
    if (m_xLinesAt)
        ApplyXTicks();
    else
        m_grid.SetXTickCount(static_cast<int>(std::max(Ticks(x, subX), -1LL)));
    // The clamp comes before the cast, so a very negative sub count also ends up as -1 rather than
    // outside the range of int.
    m_grid.SetYTickCount(static_cast<int>(std::max(Ticks(y, subY), -1LL)));
    SetXLabels();
    SetYLabels();
    return S_OK;
}

void KvTrendGrid::SwapAxes() {
    // The arguments are passed by value, so overwriting the members inside the call does not
    // disturb the exchange: 8 x 10 with 4 and 5 becomes 10 x 8 with 5 and 4. Lines placed by the
    // chart stay on x.
    SetAllDivisions(m_divisionsY, m_divisionsX, m_subDivisionsY, m_subDivisionsX);
}

HRESULT KvTrendGrid::SetGridColor(OLE_COLOR color) {
    COLORREF translated = 0;
    HRESULT hr = Translate(color, translated);
    if (FAILED(hr))
        return hr;
    // The high byte 0x02 marks a palette-relative RGB, as in the default colour: 0x00FF0000
    // becomes 0x02FF0000.
    ApplyGridColor(translated | 0x02000000);
    if (m_control) {
        RECT area{};
        m_control->GetPlotArea()->GetWindowRect(area);
        m_control->InvalidateChart(&area);
        m_control->MarkChartModified();
    }
    return S_OK;
}

// The look decides the final colour; setting it resets both line styles to solid, width 0.
void KvTrendGrid::ApplyGridColor(COLORREF color) {
    // The mapped colour is what is kept, so GridColor may read back differently from what was put.
    // Because the pens are rebuilt below, a host that wants its own line style or width must set
    // it after the colour.
    m_gridColor = KvControlPainter::GetShared().MapGridColor(color);
    m_grid.SetVLinePen(PS_SOLID, 0, 0, m_gridColor);
    m_grid.SetHLinePen(PS_SOLID, 0, 0, m_gridColor);
    m_grid.SetXTickColor(m_gridColor);
    m_grid.SetYTickColor(m_gridColor);
}

void KvTrendGrid::SetXLabels() {
    if (m_control)
        m_control->SetXDivisions(m_divisionsX + 1);
}

void KvTrendGrid::SetYLabels() {
    if (m_control)
        m_control->SetYDivisions(m_divisionsY + 1);
}

void KvTrendGrid::PlaceXLines(const KvGridObject::Positions* positions) {
    // Null with nothing placed changes nothing. An empty list is not the same as null: it counts
    // as placed and replaces the divided lines.
    if (positions == nullptr && !m_xLinesAt)
        return;
    if (positions != nullptr)
        m_xLinesAt = *positions;
    else
        m_xLinesAt.reset();
    // After a reset this goes back to the current m_divisionsX, including any change made while
    // placed lines were in force.
    ApplyXLines();
    ApplyXTicks();
}

void KvTrendGrid::ApplyXLines() {
    if (m_xLinesAt)
        m_grid.SetVLinePositions(*m_xLinesAt);
    else
        m_grid.SetVLineCount(m_divisionsX - 1);
}

void KvTrendGrid::ApplyXTicks() {
    // Placed ticks use the same positions as the lines, so sub-divisions have no effect on x while
    // they are in force.
    if (m_xLinesAt)
        m_grid.SetXTickPositions(*m_xLinesAt);
    else
        m_grid.SetXTickCount(TickCount(m_divisionsX, m_subDivisionsX));
}
void KvTrendGrid::ApplyYTicks() {
    m_grid.SetYTickCount(TickCount(m_divisionsY, m_subDivisionsY));
}

// ---- automation members ----------------------------------------------------------------------

namespace {

// The cast lets one helper serve the differing types, such as the pen's UINT style answered as a
// kvLineStyleEnum.
template <class T, class V> HRESULT Answer(T* out, V value) {
    if (!out)
        return E_POINTER;
    *out = static_cast<T>(value);
    return S_OK;
}

// VARIANT_TRUE is -1, so converting the bool directly would hand out 1 instead.
VARIANT_BOOL ToVariantBool(bool b) {
    return b ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace

LOGPEN KvTrendGrid::LinePen(bool vertical) {
    LOGPEN pen{};
    vertical ? m_grid.GetVLinePen(pen) : m_grid.GetHLinePen(pen);
    return pen;
}

void KvTrendGrid::SetLinePen(bool vertical, UINT style, LONG width) {
    // The current pen is read first so that the parts not being changed can be written back with
    // the new ones.
    LOGPEN pen = LinePen(vertical);
    if (vertical)
        m_grid.SetVLinePen(style, width, pen.lopnWidth.y, pen.lopnColor);
    else
        m_grid.SetHLinePen(style, width, pen.lopnWidth.y, pen.lopnColor);
}

HRESULT KvTrendGrid::GetGridColor(OLE_COLOR* value) {
    return Answer(value, m_gridColor);
}

HRESULT KvTrendGrid::GetBackColor(OLE_COLOR* value) {
    // Without a control the answer is palette-relative white.
    return Answer(value, m_control ? m_control->GetPlotBackColor() : 0x02FFFFFF);
}

HRESULT KvTrendGrid::PutBackColor(OLE_COLOR value) {
    COLORREF translated = 0;
    HRESULT hr = Translate(value, translated);
    if (FAILED(hr))
        return hr;
    // The colour lives in the chart, not here: when detached, a valid value is accepted but not
    // kept.
    if (m_control)
        m_control->SetPlotBackColor(translated);
    return S_OK;
}

HRESULT KvTrendGrid::GetDivisions(bool alongX, LONG* value) {
    return Answer(value, alongX ? m_divisionsX : m_divisionsY);
}

HRESULT KvTrendGrid::PutDivisions(bool alongX, LONG value) {
    LONG& divisions = alongX ? m_divisionsX : m_divisionsY;
    // The new count is checked against the stored sub-divisions: with 4 of them 1250 divisions
    // pass (4999 ticks) and 1251 do not (5003). To raise one and lower the other in a single step,
    // use SetAllDivisions.
    if (!Fits(value, alongX ? m_subDivisionsX : m_subDivisionsY))
        return E_INVALIDARG;
    if (value == divisions)
        return S_OK;
    divisions = value;
    if (alongX) {
        ApplyXLines();
        SetXLabels();
        // The tick count is a product of both numbers, so it has to follow a change of divisions
        // too.
        ApplyXTicks();
    } else {
        m_grid.SetHLineCount(value - 1);
        SetYLabels();
        ApplyYTicks();
    }
    return S_OK;
}

HRESULT KvTrendGrid::GetSubDivisions(bool alongX, LONG* value) {
    return Answer(value, alongX ? m_subDivisionsX : m_subDivisionsY);
}

HRESULT KvTrendGrid::PutSubDivisions(bool alongX, LONG value) {
    if (!Fits(alongX ? m_divisionsX : m_divisionsY, value))
        return E_INVALIDARG;
    (alongX ? m_subDivisionsX : m_subDivisionsY) = value;
    // Applied even when the value is unchanged: SetAllDivisions with a sub count of 0 leaves the
    // earlier ticks standing, and putting 0 here then removes them.
    alongX ? ApplyXTicks() : ApplyYTicks();
    return S_OK;
}

HRESULT KvTrendGrid::GetLinesVisible(bool vertical, VARIANT_BOOL* value) {
    return Answer(value,
                  ToVariantBool(vertical ? m_grid.AreVLinesShown() : m_grid.AreHLinesShown()));
}

HRESULT KvTrendGrid::PutLinesVisible(bool vertical, VARIANT_BOOL value) {
    // Any non-zero value counts as true, not just VARIANT_TRUE.
    vertical ? m_grid.ShowVLines(value != 0) : m_grid.ShowHLines(value != 0);
    return S_OK;
}

HRESULT KvTrendGrid::GetTicksVisible(bool alongX, VARIANT_BOOL* value) {
    return Answer(value, ToVariantBool(alongX ? m_grid.AreXTicksShown() : m_grid.AreYTicksShown()));
}

HRESULT KvTrendGrid::PutTicksVisible(bool alongX, VARIANT_BOOL value) {
    alongX ? m_grid.ShowXTicks(value != 0) : m_grid.ShowYTicks(value != 0);
    return S_OK;
}

HRESULT KvTrendGrid::GetLineStyle(bool vertical, kvLineStyleEnum* value) {
    return Answer(value, LinePen(vertical).lopnStyle);
}

// Styles are stored unchecked: they are the device's pen styles.
HRESULT KvTrendGrid::PutLineStyle(bool vertical, kvLineStyleEnum value) {
    // The width is read back from the pen and passed along, so only the style changes.
    SetLinePen(vertical, static_cast<UINT>(value), LinePen(vertical).lopnWidth.x);
    return S_OK;
}

HRESULT KvTrendGrid::GetLineWidth(bool vertical, LONG* value) {
    return Answer(value, LinePen(vertical).lopnWidth.x);
}

HRESULT KvTrendGrid::PutLineWidth(bool vertical, LONG value) {
    SetLinePen(vertical, LinePen(vertical).lopnStyle, value);
    return S_OK;
}

HRESULT KvTrendGrid::SetAllStyles(kvLineStyleEnum xStyle, LONG xWidth, VARIANT_BOOL xLines,
                                  VARIANT_BOOL xTicks, kvLineStyleEnum yStyle, LONG yWidth,
                                  VARIANT_BOOL yLines, VARIANT_BOOL yTicks) {
    // X here means the vertical lines, which divide the x axis. SetLinePen keeps the grid colour.
    SetLinePen(true, static_cast<UINT>(xStyle), xWidth);
    m_grid.ShowVLines(xLines != 0);
    m_grid.ShowXTicks(xTicks != 0);
    SetLinePen(false, static_cast<UINT>(yStyle), yWidth);
    m_grid.ShowHLines(yLines != 0);
    m_grid.ShowYTicks(yTicks != 0);
    return S_OK;
}

HRESULT KvTrendGrid::Show(VARIANT_BOOL visible) {
    // Switches the grid object as a whole instead of going through the separate line and tick
    // switches.
    m_grid.SetVisible(visible != 0);
    return S_OK;
}
