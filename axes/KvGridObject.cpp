/*
 * Keeps the grid lines and ticks of a chart area as four composites, one each for vertical lines,
 * horizontal lines, x ticks and y ticks. The composites stay for the object's lifetime while their
 * contents are thrown away and built afresh whenever a pen, count, position, rectangle or origin
 * changes. Setters store the value and then call LinesChanged or TicksChanged, which rebuild and
 * repaint. The rebuild reads the stored settings and the current logical rectangle, so those must
 * be up to date first. Lines and ticks can be spaced evenly by count or placed at custom
 * positions.
 */
#include "axes/KvGridObject.h"

#include "platform/gdi/GdiApi.h"
#include "render/KvFixedLenSegmentPrimitive.h"
#include "render/KvPolylinePrimitive.h"

namespace {

// Only the rectangle with four zeros counts; one that is merely empty, such as left = right = 5,
// is still built on.
bool IsZero(const RECT& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// Position i of count evenly spaced inside [low, high], edges excluded.
int Even(int low, int high, int i, int count) {
    // With low 0, high 100 and count 4, i from 1 to 4 gives 20, 40, 60, 80. Dividing by count + 1
    // keeps both edges free, and the double keeps the product from overflowing an int.
    return static_cast<int>(low + static_cast<double>(high - low) * i / (count + 1));
}

} // namespace

// ---- construction ----------------------------------------------------------------------------

KvGridObject::KvGridObject()
    : m_vLines(new KvGraphic), m_hLines(new KvGraphic), m_xTicks(new KvGraphic),
      m_yTicks(new KvGraphic) {
    // The object's own list owns the composites from here on; the members are plain pointers into
    // it, and must not be deleted separately.
    GetGraphic()->AddPrimitive(m_vLines);
    GetGraphic()->AddPrimitive(m_hLines);
    GetGraphic()->AddPrimitive(m_xTicks);
    GetGraphic()->AddPrimitive(m_yTicks);
    // Colours come before the rebuilds because each primitive is given its pen when it is built.
    ApplyColorMode();
    RebuildLines();
    RebuildTicks();
}

// The composites are deleted with the object's own primitive list.
KvGridObject::~KvGridObject() = default;

// Vertical and horizontal lines are rebuilt together, even when only one kind has changed.
void KvGridObject::LinesChanged() {
    RebuildLines();
    Invalidate(true);
}

void KvGridObject::TicksChanged() {
    RebuildTicks();
    Invalidate(true);
}

// ---- pens ------------------------------------------------------------------------------------

void KvGridObject::SetVLinePen(UINT style, int widthX, int widthY, COLORREF color) {
    m_vLinePen = {style, {widthX, widthY}, color};
    // The mode is shared by all four pens: setting the colour of one stops the others, too, from
    // following the system colours, and they keep the colour they last had.
    m_penColorMode = kExplicitColors;
    LinesChanged();
}

void KvGridObject::GetVLinePen(LOGPEN& pen) {
    pen = m_vLinePen;
}

void KvGridObject::SetHLinePen(UINT style, int widthX, int widthY, COLORREF color) {
    m_hLinePen = {style, {widthX, widthY}, color};
    m_penColorMode = kExplicitColors;
    LinesChanged();
}

void KvGridObject::GetHLinePen(LOGPEN& pen) {
    pen = m_hLinePen;
}

void KvGridObject::SetXTickColor(COLORREF color) {
    // Only the colour of a tick pen can be set; its style and width stay as they are.
    m_xTickPen.lopnColor = color;
    m_penColorMode = kExplicitColors;
    TicksChanged();
}

COLORREF KvGridObject::GetXTickColor() {
    return m_xTickPen.lopnColor;
}

void KvGridObject::SetYTickColor(COLORREF color) {
    m_yTickPen.lopnColor = color;
    m_penColorMode = kExplicitColors;
    TicksChanged();
}

COLORREF KvGridObject::GetYTickColor() {
    return m_yTickPen.lopnColor;
}

// ---- counts ----------------------------------------------------------------------------------

void KvGridObject::SetVLineCount(int n) {
    // A negative count is ignored without a repaint, while 0 is valid and leaves no lines.
    if (n < 0)
        return;
    m_vLineCount = n;
    // Setting a count returns to even spacing. Earlier custom positions stay stored but are no
    // longer used.
    m_vLinesCustom = false;
    LinesChanged();
}

int KvGridObject::GetVLineCount() {
    return m_vLineCount;
}

void KvGridObject::SetHLineCount(int n) {
    if (n < 0)
        return;
    m_hLineCount = n;
    m_hLinesCustom = false;
    LinesChanged();
}

int KvGridObject::GetHLineCount() {
    return m_hLineCount;
}

void KvGridObject::SetXTickCount(int n) {
    if (n < 0)
        return;
    m_xTickCount = n;
    m_xTicksCustom = false;
    TicksChanged();
}

int KvGridObject::GetXTickCount() {
    return m_xTickCount;
}

void KvGridObject::SetYTickCount(int n) {
    if (n < 0)
        return;
    m_yTickCount = n;
    m_yTicksCustom = false;
    TicksChanged();
}

int KvGridObject::GetYTickCount() {
    return m_yTickCount;
}

// ---- visibility and custom positions ---------------------------------------------------------

void KvGridObject::ShowVLines(bool show) {
    m_vLinesShown = show;
    // Visibility is switched on the composite as a whole. Its lines are still rebuilt while
    // hidden, so they are current when shown again.
    m_vLines->SetVisible(show);
    LinesChanged();
}

bool KvGridObject::AreVLinesShown() {
    return m_vLinesShown;
}

void KvGridObject::SetVLinePositions(const Positions& positions) {
    m_vLinePositions = positions;
    // Custom positions win until a count is set again. They are logical x coordinates used as
    // given, neither sorted nor checked against the area, and an empty list means no lines.
    // GetVLineCount goes on answering the stored count.
    m_vLinesCustom = true;
    LinesChanged();
}

void KvGridObject::ShowHLines(bool show) {
    m_hLinesShown = show;
    m_hLines->SetVisible(show);
    LinesChanged();
}

bool KvGridObject::AreHLinesShown() {
    return m_hLinesShown;
}

void KvGridObject::SetHLinePositions(const Positions& positions) {
    m_hLinePositions = positions;
    m_hLinesCustom = true;
    LinesChanged();
}

void KvGridObject::ShowXTicks(bool show) {
    m_xTicksShown = show;
    m_xTicks->SetVisible(show);
    TicksChanged();
}

bool KvGridObject::AreXTicksShown() {
    return m_xTicksShown;
}

void KvGridObject::SetXTickPositions(const Positions& positions) {
    m_xTickPositions = positions;
    // As with the lines, these positions replace even spacing until SetXTickCount is called.
    m_xTicksCustom = true;
    TicksChanged();
}

void KvGridObject::ShowYTicks(bool show) {
    m_yTicksShown = show;
    m_yTicks->SetVisible(show);
    TicksChanged();
}

bool KvGridObject::AreYTicksShown() {
    return m_yTicksShown;
}

void KvGridObject::SetYTickPositions(const Positions& positions) {
    m_yTickPositions = positions;
    m_yTicksCustom = true;
    TicksChanged();
}

// ---- ticks -----------------------------------------------------------------------------------

void KvGridObject::SetXTickLength(int n) {
    // A length must be at least 1; unlike a count, 0 is refused here and the old length stays.
    if (n <= 0)
        return;
    m_xTickLength = n;
    TicksChanged();
}

int KvGridObject::GetXTickLength() {
    return m_xTickLength;
}

void KvGridObject::SetYTickLength(int n) {
    if (n <= 0)
        return;
    m_yTickLength = n;
    TicksChanged();
}

int KvGridObject::GetYTickLength() {
    return m_yTickLength;
}

void KvGridObject::SetXTickPlacement(DWORD flags) {
    // The flags are separate bits, so ticks can stand on the top and the bottom edge at once.
    m_xTickPlacement = flags;
    TicksChanged();
}

DWORD KvGridObject::GetXTickPlacement() {
    return m_xTickPlacement;
}

void KvGridObject::SetYTickPlacement(DWORD flags) {
    m_yTickPlacement = flags;
    TicksChanged();
}

DWORD KvGridObject::GetYTickPlacement() {
    return m_yTickPlacement;
}

void KvGridObject::SetXTickLine(int y) {
    m_xTickLine = y;
    if (m_xTickPlacement & kInnerLine)
        TicksChanged();
}

int KvGridObject::GetXTickLine() {
    return m_xTickLine;
}

void KvGridObject::SetYTickLine(int x) {
    m_yTickLine = x;
    if (m_yTickPlacement & kInnerLine)
        TicksChanged();
}

int KvGridObject::GetYTickLine() {
    return m_yTickLine;
}

// ---- draw object overrides -------------------------------------------------------------------

void KvGridObject::SetLogicalRect(const RECT& rect) {
    // The base class must store the rectangle first, because both rebuilds read it back through
    // GetLogicalRect.
    KvStdDrawObject::SetLogicalRect(rect);
    RebuildLines();
    RebuildTicks();
}

void KvGridObject::SetOrigin(DWORD origin) {
    // The base class goes first here as well: RebuildTicks asks GetOrigin which logical edge is
    // which on screen.
    KvStdDrawObject::SetOrigin(origin);
    RebuildLines();
    RebuildTicks();
}

void KvGridObject::UpdateSysColors() {
    KvStdDrawObject::UpdateSysColors();
    // The pens are refreshed first and then passed to the composites, so existing lines and ticks
    // change colour without a rebuild and later rebuilds use the same colours. With explicit
    // colours the pens are unchanged and the same colours are set again.
    ApplyColorMode();
    m_vLines->SetColor(m_vLinePen.lopnColor);
    m_hLines->SetColor(m_hLinePen.lopnColor);
    m_xTicks->SetColor(m_xTickPen.lopnColor);
    m_yTicks->SetColor(m_yTickPen.lopnColor);
}

void KvGridObject::ApplyColorMode() {
    // Any other mode, explicit colours among them, leaves the pens alone.
    if (m_penColorMode != kWindowText && m_penColorMode != kButtonText)
        return;
    COLORREF c = GetSysColor(m_penColorMode == kWindowText ? COLOR_WINDOWTEXT : COLOR_BTNTEXT);
    m_vLinePen.lopnColor = m_hLinePen.lopnColor = c;
    m_xTickPen.lopnColor = m_yTickPen.lopnColor = c;
}

// ---- rebuilding ------------------------------------------------------------------------------

void KvGridObject::AddLines(KvGraphic& graphic, const LOGPEN& pen, bool custom,
                            const Positions& positions, int count, bool vertical, const RECT& l) {
    // Each line gets the pen and runs across the whole rectangle: a vertical one at x = at from
    // top to bottom, a horizontal one at y = at from left to right. The composite then holds it,
    // and DeleteAll removes it at the next rebuild.
    auto add = [&](int at) {
        auto* line = new KvPolylinePrimitive;
        line->SetPen(pen);
        if (vertical)
            line->SetPoints({{at, l.top}, {at, l.bottom}});
        else
            line->SetPoints({{l.left, at}, {l.right, at}});
        graphic.AddPrimitive(line);
    };
    // Custom positions bypass the count entirely, so the two are never mixed.
    if (custom) {
        for (int at : positions)
            add(at);
        return;
    }
    for (int i = 1; i <= count; ++i)
        add(vertical ? Even(l.left, l.right, i, count) : Even(l.top, l.bottom, i, count));
}

void KvGridObject::RebuildLines() {
    // The old lines go before the rectangle is tested, so an all-zero rectangle leaves the grid
    // empty rather than showing outdated lines.
    m_vLines->DeleteAll();
    m_hLines->DeleteAll();
    RECT l{};
    GetLogicalRect(l);
    if (IsZero(l))
        return;
    AddLines(*m_vLines, m_vLinePen, m_vLinesCustom, m_vLinePositions, m_vLineCount, true, l);
    AddLines(*m_hLines, m_hLinePen, m_hLinesCustom, m_hLinePositions, m_hLineCount, false, l);
}

// One row of ticks along x at logical y = line (alongX), or one column along y at x = line.
void KvGridObject::AddTickRow(KvGraphic& graphic, const LOGPEN& pen, bool custom,
                              const Positions& positions, int count, int length, bool alongX,
                              int line, int direction, const RECT& l) {
    // A tick is given by its starting point, length and direction. Along x the positions vary and
    // line is the fixed y; along y it is the other way round.
    auto add = [&](int at) {
        auto* tick = new KvFixedLenSegmentPrimitive;
        tick->SetPen(pen);
        tick->SetGeometry(alongX ? POINT{at, line} : POINT{line, at}, length, direction);
        graphic.AddPrimitive(tick);
    };
    if (custom) {
        for (int at : positions)
            add(at);
        return;
    }
    // The same spacing rule as for the lines, so equal counts put ticks and grid lines at the same
    // places: left 0, right 300 and count 2 give 100 and 200.
    for (int i = 1; i <= count; ++i)
        add(alongX ? Even(l.left, l.right, i, count) : Even(l.top, l.bottom, i, count));
}

// Ticks always point into the area: the on-screen top edge is the logical bottom when the
// origin is at the bottom, and the on-screen left edge the logical right when it is at the right.
void KvGridObject::RebuildTicks() {
    // Cleared before the test for the same reason as the lines. Rows for several edges then
    // collect in one composite.
    m_xTicks->DeleteAll();
    m_yTicks->DeleteAll();
    RECT l{};
    GetLogicalRect(l);
    if (IsZero(l))
        return;
    DWORD origin = GetOrigin();
    bool bottomUp = (origin & 0x04) != 0;
    bool rightToLeft = (origin & 0x40) != 0;
    // The two helpers fix everything except the edge and the direction, the only things that
    // differ between the cases below.
    auto xRow = [&](int y, int direction) {
        AddTickRow(*m_xTicks, m_xTickPen, m_xTicksCustom, m_xTickPositions, m_xTickCount,
                   m_xTickLength, true, y, direction, l);
    };
    auto yColumn = [&](int x, int direction) {
        AddTickRow(*m_yTicks, m_yTickPen, m_yTicksCustom, m_yTickPositions, m_yTickCount,
                   m_yTickLength, false, x, direction, l);
    };
    // With top 0, bottom 200 and the origin at the bottom, ticks on the screen's top edge start at
    // y = 200 and point up, back into the area; otherwise they start at y = 0 and point down.
    if (m_xTickPlacement & kTopEdge)
        bottomUp ? xRow(l.bottom, KvFixedLenSegmentPrimitive::kUp)
                 : xRow(l.top, KvFixedLenSegmentPrimitive::kDown);
    if (m_xTickPlacement & kBottomEdge)
        bottomUp ? xRow(l.top, KvFixedLenSegmentPrimitive::kDown)
                 : xRow(l.bottom, KvFixedLenSegmentPrimitive::kUp);
    // The same mirroring for x: with left 0, right 300 and the origin at the right, ticks on the
    // screen's left edge start at x = 300 and point left.
    if (m_yTickPlacement & kLeftEdge)
        rightToLeft ? yColumn(l.right, KvFixedLenSegmentPrimitive::kLeft)
                    : yColumn(l.left, KvFixedLenSegmentPrimitive::kRight);
    if (m_yTickPlacement & kRightEdge)
        rightToLeft ? yColumn(l.left, KvFixedLenSegmentPrimitive::kRight)
                    : yColumn(l.right, KvFixedLenSegmentPrimitive::kLeft);
}
