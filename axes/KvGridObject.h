// The grid of the plot area: vertical and horizontal grid lines and tick marks along one
// horizontal and one vertical edge, each kept in its own composite primitive. Lines and ticks are
// rebuilt in logical coordinates whenever a setting or the logical rectangle changes and are
// painted by the base Draw. Counts of n lines divide the area into n + 1 equal intervals; the
// edges themselves get no line.
#pragma once

#include "layout/KvStdDrawObject.h"
#include "platform/gdi/GdiDefs.h"

#include <vector>

class KvGridObject : public KvStdDrawObject {
public:
    using Positions = std::vector<int>;
    // Pen colours follow a system colour unless set explicitly.
    enum PenColorMode : int { kExplicitColors = 0, kWindowText = 1, kButtonText = 2 };
    // Tick placement: x ticks along the top (0x01) and/or bottom (0x04) edge, y ticks along the
    // left (0x10) and/or right (0x40) edge; 0x08 marks ticks along a stored inner line.
    enum Placement : DWORD {
        kTopEdge = 0x01,
        kInnerLine = 0x08,
        kBottomEdge = 0x04,
        kLeftEdge = 0x10,
        kRightEdge = 0x40
    };

    // ---- construction -------------------------------------------------------------------
    KvGridObject();
    ~KvGridObject() override;

    // ---- pens: setting a pen or tick colour makes the colours explicit ---------------------
    virtual void SetVLinePen(UINT style, int widthX, int widthY, COLORREF color);
    virtual void GetVLinePen(LOGPEN& pen);
    virtual void SetHLinePen(UINT style, int widthX, int widthY, COLORREF color);
    virtual void GetHLinePen(LOGPEN& pen);
    virtual void SetXTickColor(COLORREF color);
    virtual COLORREF GetXTickColor();
    virtual void SetYTickColor(COLORREF color);
    virtual COLORREF GetYTickColor();

    // ---- counts: negative counts are ignored; a count switches custom positions off ----------
    virtual void SetVLineCount(int n);
    virtual int GetVLineCount();
    virtual void SetHLineCount(int n);
    virtual int GetHLineCount();
    virtual void SetXTickCount(int n);
    virtual int GetXTickCount();
    virtual void SetYTickCount(int n);
    virtual int GetYTickCount();

    // ---- visibility and custom positions (logical coordinates) -----------------------------
    virtual void ShowVLines(bool show);
    virtual bool AreVLinesShown();
    virtual void SetVLinePositions(const Positions& positions);
    virtual void ShowHLines(bool show);
    virtual bool AreHLinesShown();
    virtual void SetHLinePositions(const Positions& positions);
    virtual void ShowXTicks(bool show);
    virtual bool AreXTicksShown();
    virtual void SetXTickPositions(const Positions& positions);
    virtual void ShowYTicks(bool show);
    virtual bool AreYTicksShown();
    virtual void SetYTickPositions(const Positions& positions);

    // ---- ticks: lengths in hundredths of an inch (non-positive ignored), placement flags -----
    virtual void SetXTickLength(int n);
    virtual int GetXTickLength();
    virtual void SetYTickLength(int n);
    virtual int GetYTickLength();
    virtual void SetXTickPlacement(DWORD flags);
    virtual DWORD GetXTickPlacement();
    virtual void SetYTickPlacement(DWORD flags);
    virtual DWORD GetYTickPlacement();
    virtual void SetXTickLine(int y);
    virtual int GetXTickLine();
    virtual void SetYTickLine(int x);
    virtual int GetYTickLine();

    // ---- draw object overrides: rebuild lines and ticks after the base -----------------------
    void SetLogicalRect(const RECT& rect) override;
    void SetOrigin(DWORD origin) override;
    // Re-reads the system pen colours (unless explicit) and pushes them to the primitives.
    void UpdateSysColors() override;

    // ---- the four composites, for inspection ----------------------------------------------
    KvGraphic& VLines() { return *m_vLines; }
    KvGraphic& HLines() { return *m_hLines; }
    KvGraphic& XTicks() { return *m_xTicks; }
    KvGraphic& YTicks() { return *m_yTicks; }

private:
    void RebuildLines();
    void RebuildTicks();
    void AddLines(KvGraphic& graphic, const LOGPEN& pen, bool custom, const Positions& positions,
                  int count, bool vertical, const RECT& l);
    void AddTickRow(KvGraphic& graphic, const LOGPEN& pen, bool custom, const Positions& positions,
                    int count, int length, bool alongX, int line, int direction, const RECT& l);
    void ApplyColorMode();
    void LinesChanged();
    void TicksChanged();

    // The composites live in the object's own primitive list (painted in this order).
    KvGraphic* m_vLines;
    KvGraphic* m_hLines;
    KvGraphic* m_xTicks;
    KvGraphic* m_yTicks;
    LOGPEN m_vLinePen{PS_SOLID, {1, 1}, 0};
    LOGPEN m_xTickPen{PS_SOLID, {1, 1}, 0};
    LOGPEN m_hLinePen{PS_SOLID, {1, 1}, 0};
    LOGPEN m_yTickPen{PS_SOLID, {1, 1}, 0};
    int m_penColorMode = kWindowText;
    bool m_vLinesShown = true, m_vLinesCustom = false;
    Positions m_vLinePositions;
    bool m_xTicksShown = true, m_xTicksCustom = false;
    Positions m_xTickPositions;
    bool m_hLinesShown = true, m_hLinesCustom = false;
    Positions m_hLinePositions;
    bool m_yTicksShown = true, m_yTicksCustom = false;
    Positions m_yTickPositions;
    int m_vLineCount = 9;
    int m_xTickCount = 19;
    int m_hLineCount = 9;
    int m_yTickCount = 19;
    int m_xTickLength = 5;
    int m_yTickLength = 5;
    DWORD m_xTickPlacement = kBottomEdge;
    DWORD m_yTickPlacement = kLeftEdge;
    int m_xTickLine = 0;
    int m_yTickLine = 0;
};
