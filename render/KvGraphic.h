// A primitive that owns an ordered list of primitives and draws them head to tail. Every draw
// object holds one as its drawing list. Primitives added are owned and deleted with the graphic;
// RemoveByTag / RemovePrimitive hand ownership back to the caller.
#pragma once

#include "render/KvDrawPrimitive.h"

#include <list>

class KvGraphic : public KvDrawPrimitive {
public:
    using List = std::list<KvDrawPrimitive*>;

    // ---- construction -------------------------------------------------------------------
    KvGraphic();
    explicit KvGraphic(INT_PTR tag);
    ~KvGraphic() override; // DeleteAll

    // ---- primitive slots: the composite keeps its own tag and visibility ---------------------
    INT_PTR GetTag() const override;
    void SetTag(INT_PTR tag) override;
    void SetColor(COLORREF color) override; // on every child
    bool IsUndrawn() const override;        // any child undrawn
    void SetUndrawn(bool undrawn) override; // on every child
    void SetVisible(bool visible) override;
    bool IsVisible() const override;
    void Draw(CDC* pDC, const RECT& clip) override; // every non-null child, head to tail
    bool HitTest(int x, int y, int tolerance) override;

    // ---- composite operations; each acts on the first child with the tag -------------------
    virtual KvDrawPrimitive* FindByTag(INT_PTR tag) const;
    virtual KvDrawPrimitive* RemoveByTag(INT_PTR tag);
    virtual void DeleteByTag(INT_PTR tag);
    virtual void DeleteAll();
    virtual void DrawByTag(INT_PTR tag, CDC* pDC, const RECT& clip);
    // Index 0 is the head; an index outside the list draws nothing.
    virtual void DrawAt(int index, CDC* pDC, const RECT& clip);

    // ---- list access (non-virtual) ------------------------------------------------------
    void AddPrimitive(KvDrawPrimitive* p);     // append at the tail; takes ownership
    void AddPrimitiveHead(KvDrawPrimitive* p); // insert at the head; takes ownership
    // Unlinks p (first occurrence) without deleting it; false when not held.
    bool RemovePrimitive(KvDrawPrimitive* p);
    // Unlinks every child without deleting any.
    void RemoveAll();
    int GetCount() const;
    KvDrawPrimitive* GetAt(int index) const; // null outside the list
    const List& GetList() const { return m_children; }

private:
    List::iterator FindIt(INT_PTR tag);

    List m_children;
    INT_PTR m_graphicTag;
    int m_graphicVisible = 1;
};
