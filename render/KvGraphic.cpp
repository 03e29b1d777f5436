/*
 * Groups primitives in a list whose order is the painting order, so later entries paint over
 * earlier ones. Colour and undrawn state live in the children and are forwarded to them, while tag
 * and visibility belong to the group itself. The list owns its entries until they are unlinked,
 * and the destructor deletes what is left. Null entries are tolerated and skipped, though they
 * still count as positions.
 */
#include "render/KvGraphic.h"

#include <iterator>

KvGraphic::KvGraphic() : m_graphicTag(reinterpret_cast<INT_PTR>(this)) {}

KvGraphic::KvGraphic(INT_PTR tag) : KvDrawPrimitive(tag), m_graphicTag(tag) {}

KvGraphic::~KvGraphic() {
    DeleteAll();
}

INT_PTR KvGraphic::GetTag() const {
    return m_graphicTag;
}
void KvGraphic::SetTag(INT_PTR tag) {
    m_graphicTag = tag;
}

void KvGraphic::SetColor(COLORREF color) {
    for (KvDrawPrimitive* p : m_children)
        if (p)
            p->SetColor(color);
}

// An empty graphic is never undrawn, and SetUndrawn has no effect on it, since the state exists
// only in the children.
bool KvGraphic::IsUndrawn() const {
    for (KvDrawPrimitive* p : m_children)
        if (p && p->IsUndrawn())
            return true;
    return false;
}

void KvGraphic::SetUndrawn(bool undrawn) {
    for (KvDrawPrimitive* p : m_children)
        if (p)
            p->SetUndrawn(undrawn);
}

void KvGraphic::SetVisible(bool visible) {
    // The children's own flags are untouched, so a child hidden by itself stays hidden when the
    // group is shown again.
    m_graphicVisible = visible ? 1 : 0;
}
bool KvGraphic::IsVisible() const {
    return m_graphicVisible != 0;
}

void KvGraphic::Draw(CDC* pDC, const RECT& clip) {
    if (!IsVisible())
        return;
    for (KvDrawPrimitive* p : m_children)
        if (p)
            p->Draw(pDC, clip);
}

bool KvGraphic::HitTest(int, int, int) {
    return false;
}

KvGraphic::List::iterator KvGraphic::FindIt(INT_PTR tag) {
    // Tags need not be unique: the first match from the head wins, and later ones are reached only
    // after it is removed.
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
        if (*it && (*it)->GetTag() == tag)
            return it;
    return m_children.end();
}

KvDrawPrimitive* KvGraphic::FindByTag(INT_PTR tag) const {
    for (KvDrawPrimitive* p : m_children)
        if (p && p->GetTag() == tag)
            return p;
    return nullptr;
}

KvDrawPrimitive* KvGraphic::RemoveByTag(INT_PTR tag) {
    auto it = FindIt(tag);
    if (it == m_children.end())
        return nullptr;
    KvDrawPrimitive* p = *it;
    m_children.erase(it);
    return p;
}

void KvGraphic::DeleteByTag(INT_PTR tag) {
    // An unknown tag yields null, and deleting null does nothing.
    delete RemoveByTag(tag);
}

void KvGraphic::DeleteAll() {
    // Each child is unlinked before it is deleted, so its destructor never finds itself in the
    // list. The starting count bounds the loop even if the list grows meanwhile.
    for (size_t n = m_children.size(); n > 0 && !m_children.empty(); --n) {
        KvDrawPrimitive* p = m_children.front();
        m_children.pop_front();
        delete p;
    }
}

void KvGraphic::DrawByTag(INT_PTR tag, CDC* pDC, const RECT& clip) {
    if (!IsVisible())
        return;
    if (KvDrawPrimitive* p = FindByTag(tag))
        p->Draw(pDC, clip);
}

void KvGraphic::DrawAt(int index, CDC* pDC, const RECT& clip) {
    if (!IsVisible())
        return;
    if (KvDrawPrimitive* p = GetAt(index))
        p->Draw(pDC, clip);
}

void KvGraphic::AddPrimitive(KvDrawPrimitive* p) {
    // Add a pointer only once: DeleteAll deletes entry by entry and does not look for duplicates.
    m_children.push_back(p);
}
void KvGraphic::AddPrimitiveHead(KvDrawPrimitive* p) {
    m_children.push_front(p);
}

bool KvGraphic::RemovePrimitive(KvDrawPrimitive* p) {
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
        if (*it == p) {
            m_children.erase(it);
            return true;
        }
    return false;
}

void KvGraphic::RemoveAll() {
    // The caller must already hold the pointers, because ownership of the children passes out of
    // the list here.
    m_children.clear();
}
int KvGraphic::GetCount() const {
    return static_cast<int>(m_children.size());
}

KvDrawPrimitive* KvGraphic::GetAt(int index) const {
    // A null result can also mean a null entry at a valid index. The lookup walks the list from
    // the head, so its cost grows with the index.
    if (index < 0 || index >= GetCount())
        return nullptr;
    return *std::next(m_children.begin(), index);
}
