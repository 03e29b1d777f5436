// A draw object holding child draw objects in z-order (index 0 painted first). It paints its
// children after its own primitives, routes input hooks to the child under the mouse (last index
// first), and passes colour, window and flatten changes down. Entries may be null. Children still
// held when the collection is destroyed are deleted; owners that embed children remove them first.
#pragma once

#include "layout/KvStdDrawObject.h"

#include <vector>

class KvStdDrawCollection : public KvStdDrawObject {
public:
    using ChildArray = std::vector<KvStdDrawObject*>;

    // ---- construction -------------------------------------------------------------------
    KvStdDrawCollection();
    explicit KvStdDrawCollection(CWnd* window);
    ~KvStdDrawCollection() override; // DeleteAllChildren

    // ---- children; bad indices throw std::invalid_argument ------------------------------------
    virtual ChildArray& GetChildArray();
    virtual KvStdDrawObject* GetChild(int index);
    virtual void AddChild(KvStdDrawObject* child);
    virtual void SetChild(int index, KvStdDrawObject* child);
    virtual void SetChildCount(int count); // new entries null; shrinking deletes nothing
    virtual int GetChildCount();
    virtual void RemoveChildAt(int index); // closes the gap; the object is not deleted
    virtual void RemoveAllChildren();
    virtual void DeleteAllChildren(); // deletes every object held; the length is kept

    // ---- overrides: collection behaviour ---------------------------------------------------
    void SetColorScheme(int scheme, bool propagate) override;
    void SetForeColor(COLORREF color, bool propagate) override;
    void SetBackColor(COLORREF color, bool propagate) override;
    void BeginFlatten() override;
    void EndFlatten() override;
    void SetWindow(CWnd* window) override;
    void Invalidate(bool erase) override;
    void Draw(CDC* pDC, const RECT& clip) override;
    bool OnCommand(UINT id) override;
    bool OnChar(UINT ch, UINT repeat, UINT flags) override;
    bool OnLButtonDown(UINT flags, int x, int y) override;
    bool OnLButtonUp(UINT flags, int x, int y) override;
    bool OnLButtonDblClk(UINT flags, int x, int y) override;
    bool OnMButtonDown(UINT flags, int x, int y) override;
    bool OnMButtonUp(UINT flags, int x, int y) override;
    bool OnMButtonDblClk(UINT flags, int x, int y) override;
    bool OnRButtonDown(UINT flags, int x, int y) override;
    bool OnRButtonUp(UINT flags, int x, int y) override;
    bool OnRButtonDblClk(UINT flags, int x, int y) override;
    bool OnMouseMove(UINT flags, int x, int y) override;
    bool OnContextMenu(CWnd* window, int x, int y) override;
    bool OnSetCursor(CWnd* window, int x, int y, UINT message) override;
    void OnFocusChange(bool gained) override;
    bool PaintBackground(CDC* pDC) override;
    void OnTimer(UINT_PTR id) override;
    bool OnQueryEndSession() override;
    void OnEndSession(bool ending) override;

protected:
    // Whether a child takes input at (x, y): non-null, visible, sharing the collection's window,
    // and the point inside its client rectangle (right and bottom exclusive).
    bool HitsChild(KvStdDrawObject* child, int x, int y);
    void CheckIndex(int index);

private:
    // Offers a mouse hook to the children under the point, topmost first.
    template <typename Hook> bool RouteMouse(int x, int y, Hook hook);

    ChildArray m_children;
};
