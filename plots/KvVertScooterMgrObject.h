// The scooter manager: a draw object layered over the plot area whose graphic holds the scooter
// primitives (in creation order) and whose label band (a draw object above the plot, not owned)
// holds one boxed label per scooter, tagged with the scooter's handle. It handles the mouse:
// hovering within 2 pixels of a scooter, dragging it in a nested loop with an exclusive-or ghost
// (Escape cancels; releasing outside the plot removes it), adding one by double-click, and the
// context menu over one.
//
// It knows nothing of trends: the texts and colours of every scooter come from the chart window,
// which fills the manager's scooter information record when it receives the registered messages
// KVWM_NEEDSCOOTERINFO and KVWM_ALERTSCOOTERMOVED; KVWM_ALERTSCOOTERCONTEXT reports a context
// menu request (wParam the scooter's logical x, lParam its handle). Messages are sent only while
// the manager has a window.
#pragma once

#include "layout/KvStdDrawObject.h"
#include "plots/KvScooterInfo.h"
#include "plots/KvScooterPrimitive.h"
#include "render/KvLabelNeighbours.h"

class KvPointTextPrimitive;

class KvVertScooterMgrObject : public KvStdDrawObject, public KvLabelNeighbours {
public:
    // No scooter is added beyond this many.
    static constexpr int kMaxScooters = 10;
    // The mouse is over a scooter within this many pixels.
    static constexpr int kHoverDistance = 2;

    // ---- construction -------------------------------------------------------------------
    KvVertScooterMgrObject();
    ~KvVertScooterMgrObject() override; // the labels go with the band; the scooters with us

    // ---- scooters (handles are positive; -1 names none) ----------------------------------------
    // The new scooter's handle, or 0 when none was added (at most kMaxScooters; with
    // discardDuplicates none where another scooter stands after the chart's answer).
    LONG AddScooter(int x);
    bool MoveScooter(LONG handle, int x);
    bool RemoveScooter(LONG handle);
    void RemoveAllScooters();
    // Asks the chart for the texts of one scooter, or of all with -1.
    void RefreshScooters(LONG handle);
    // From now on labels are the host's: refreshing keeps every scooter's label.
    bool SetScooterLabel(LONG handle, const std::u16string& text);
    // The handle of the scooter at a 0-based index in creation order; false (and -1) outside.
    bool GetScooterHandle(int index, LONG& handle) const;
    int GetCount() const;
    KvScooterPrimitive* FindScooter(LONG handle) const;
    // Whether a scooter other than except stands within [a, b].
    bool HasScooterWithin(int a, int b, const KvScooterPrimitive* except) const;
    // Among the scooters other than except, the one whose label box has an edge within
    // [left, right] and whose left edge is nearest to left; null when none.
    KvScooterPrimitive* FindOverlappingLabel(int left, int right,
                                             const KvScooterPrimitive* except) const;

    // ---- settings -----------------------------------------------------------------------------
    void SetLineColor(COLORREF color);
    // Both make the colour scheme custom.
    void SetHighlightColor(COLORREF color);
    void SetShadowColor(COLORREF color);
    // The draw object whose graphic holds the labels; the old band's labels are deleted.
    void SetLabelBand(KvStdDrawObject* band);
    KvStdDrawObject* GetLabelBand() const { return m_labelBand; }
    void SetBubbleWidthInChars(int chars) { m_bubbleWidthInChars = chars; }
    void SetLabelWidthInChars(int chars) { m_labelWidthInChars = chars; }
    // A scooter that ends where another stands is removed.
    void SetDiscardDuplicates(bool discard) { m_discardDuplicates = discard; }
    bool GetDiscardDuplicates() const { return m_discardDuplicates; }
    // The next double-click adds no scooter.
    void SkipNextDoubleClick() { m_skipNextDoubleClick = true; }
    bool IsHovering() const { return m_hovering; }
    // The label text primitive of a scooter, or null.
    KvPointTextPrimitive* FindLabel(LONG handle) const;

    // ---- draw object slots --------------------------------------------------------------
    // Each calls the base first.
    void SetLogicalRect(const RECT& rect) override;
    void SetColorScheme(int scheme, bool propagate) override;
    void SetBackColor(COLORREF color, bool propagate) override;
    void UpdateSysColors() override;
    bool OnLButtonDown(UINT flags, int x, int y) override;
    bool OnLButtonDblClk(UINT flags, int x, int y) override;
    bool OnMouseMove(UINT flags, int x, int y) override;
    bool OnContextMenu(CWnd* window, int x, int y) override;
    bool OnSetCursor(CWnd* window, int x, int y, UINT message) override;

    // ---- label placement (KvLabelNeighbours) ----------------------------------------------
    bool FindNeighbourLabel(int left, int right, const KvDrawPrimitive* owner, RECT& neighbourBox,
                            bool& neighbourBefore) override;
    void StoreLabelBox(const KvDrawPrimitive* owner, const RECT& box) override;

private:
    static LONG Handle(const KvDrawPrimitive* p) { return static_cast<LONG>(p->GetTag()); }
    LONG NewHandle() const;
    HWND ChartWindow();
    void Send(UINT message, LONG handle);
    void CreateLabel(KvScooterPrimitive* scooter);
    void DeleteLabel(LONG handle);
    // Text colour and fill of a scooter's label: its label's, or the manager's defaults.
    void LabelColours(LONG handle, const KvScooterPrimitive* scooter, COLORREF& text,
                      LOGBRUSH& back) const;
    double RelativeX(int x);
    bool HasScooterAt(int x, const KvScooterPrimitive* except) const;
    bool DragLoop(CDC* dc, POINT& last);
    void UpdateDragTexts(CDC* dc, int x);
    void DrawLabelNow(KvPointTextPrimitive* label);
    void FinishDrag(bool moved, POINT last);
    void TakeChartsPosition(LONG handle, int x);

    int m_maxScooters = kMaxScooters;
    KvScooterPrimitive m_ghost;
    KvScooterInfo m_record;
    LONG m_hotScooter = -1;
    LONG m_currentScooter = -1;
    bool m_hovering = false;
    int m_bubbleWidthInChars = 0;
    int m_labelWidthInChars = 0;
    bool m_customLabels = false;
    KvStdDrawObject* m_labelBand = nullptr;
    UINT m_msgNeedScooterInfo = 0;
    UINT m_msgAlertScooterContext = 0;
    UINT m_msgAlertScooterMoved = 0;
    COLORREF m_shadowColor = 0;
    COLORREF m_highlightColor = 0;
    COLORREF m_lineColor = 0;
    bool m_skipNextDoubleClick = false;
    bool m_discardDuplicates = false;
};
