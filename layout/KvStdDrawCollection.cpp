/*
 * Keeps an ordered array of child pointers and forwards painting, input and state changes to them.
 * Painting runs from the first index to the last, while mouse input runs from the last to the
 * first, so the child painted on top is asked first. Colour, window and flatten changes apply the
 * base class behaviour to the collection as well as reaching the children. Array slots may be
 * null, so each loop that calls into children tests the pointer first. Adding and removing touch
 * only the array; a child's window and owner are the caller's business.
 */
#include "layout/KvStdDrawCollection.h"

#include "platform/gdi/CDC.h"
#include "platform/win/CWnd.h"
#include "render/KvStdDCHelper.h"

#include <stdexcept>

KvStdDrawCollection::KvStdDrawCollection() = default;

KvStdDrawCollection::KvStdDrawCollection(CWnd* window) : KvStdDrawObject(window) {}

KvStdDrawCollection::~KvStdDrawCollection() {
    // An exception leaving a destructor would end the program, so it stops here. Virtual calls
    // made at this point run this class's versions, since the derived part is already gone.
    try {
        DeleteAllChildren();
    } catch (...) {
    }
}

// ---- children ---------------------------------------------------------------------------------

void KvStdDrawCollection::CheckIndex(int index) {
    if (index < 0 || index >= GetChildCount())
        throw std::invalid_argument("child index out of range");
}

KvStdDrawCollection::ChildArray& KvStdDrawCollection::GetChildArray() {
    // Hands out the live array, so edits through the reference change the collection directly and
    // skip CheckIndex.
    return m_children;
}

KvStdDrawObject* KvStdDrawCollection::GetChild(int index) {
    CheckIndex(index);
    return m_children[index];
}

void KvStdDrawCollection::AddChild(KvStdDrawObject* child) {
    m_children.push_back(child);
}

void KvStdDrawCollection::SetChild(int index, KvStdDrawObject* child) {
    CheckIndex(index);
    m_children[index] = child;
}

void KvStdDrawCollection::SetChildCount(int count) {
    // A negative count is treated as 0. Dropped entries are only forgotten, so the caller must
    // still hold any object it wants to delete.
    m_children.resize(count < 0 ? 0 : static_cast<size_t>(count), nullptr);
}

int KvStdDrawCollection::GetChildCount() {
    return static_cast<int>(m_children.size());
}

void KvStdDrawCollection::RemoveChildAt(int index) {
    CheckIndex(index);
    // Later children move down one index: removing index 1 of 4 makes the old 2 and 3 the new 1
    // and 2.
    m_children.erase(m_children.begin() + index);
}

void KvStdDrawCollection::RemoveAllChildren() {
    m_children.clear();
}

// The count is re-read at each step: a child's destructor may change the array.
void KvStdDrawCollection::DeleteAllChildren() {
    for (int i = 0; i < GetChildCount(); ++i) {
        KvStdDrawObject* child = m_children[i];
        // The slot is cleared before the delete, so code run by the child's destructor finds null
        // here and not a pointer to a half-destroyed object.
        m_children[i] = nullptr;
        delete child;
    }
}

// ---- colours, flatten, window -------------------------------------------------------------------

void KvStdDrawCollection::SetColorScheme(int scheme, bool propagate) {
    KvStdDrawObject::SetColorScheme(scheme, propagate);
    if (!propagate)
        return;
    for (KvStdDrawObject* child : m_children)
        if (child)
            child->SetColorScheme(scheme, propagate);
}

void KvStdDrawCollection::SetForeColor(COLORREF color, bool propagate) {
    KvStdDrawObject::SetForeColor(color, propagate);
    if (!propagate)
        return;
    for (KvStdDrawObject* child : m_children)
        if (child)
            child->SetForeColor(color, propagate);
}

void KvStdDrawCollection::SetBackColor(COLORREF color, bool propagate) {
    KvStdDrawObject::SetBackColor(color, propagate);
    if (!propagate)
        return;
    for (KvStdDrawObject* child : m_children)
        if (child)
            child->SetBackColor(color, propagate);
}

void KvStdDrawCollection::BeginFlatten() {
    for (KvStdDrawObject* child : m_children)
        if (child)
            child->BeginFlatten();
    KvStdDrawObject::BeginFlatten();
}

void KvStdDrawCollection::EndFlatten() {
    for (KvStdDrawObject* child : m_children)
        if (child)
            child->EndFlatten();
    KvStdDrawObject::EndFlatten();
}

// Children sharing the old window follow the collection; children with windows of their own are
// re-parented under the new one.
void KvStdDrawCollection::SetWindow(CWnd* window) {
    // Read before the base call replaces it, because the loop needs the old window to tell which
    // children shared it. If it was null, children without a window count as sharing and receive
    // the new one.
    CWnd* old = GetWindow();
    KvStdDrawObject::SetWindow(window);
    for (KvStdDrawObject* child : m_children) {
        if (!child)
            continue;
        CWnd* own = child->GetWindow();
        if (own == old)
            child->SetWindow(window);
        else if (!own || !own->m_hWnd)
            child->SetWindow(nullptr);
        else if (window && window->m_hWnd)
            ::SetParent(own->m_hWnd, window->m_hWnd);
    }
}

void KvStdDrawCollection::Invalidate(bool erase) {
    // Without a live window nothing is passed down, even to children that have windows of their
    // own.
    if (!HasLiveWindow())
        return;
    KvStdDrawObject::Invalidate(erase);
    for (int i = GetChildCount() - 1; i >= 0; --i) {
        KvStdDrawObject* child = m_children[i];
        if (child && child->IsVisible())
            child->Invalidate(erase);
    }
}

// ---- drawing ------------------------------------------------------------------------------------

void KvStdDrawCollection::Draw(CDC* pDC, const RECT& clip) {
    KvStdDCHelper helper(pDC);
    if (!IsVisible())
        return;
    KvStdDrawObject::Draw(pDC, clip);
    for (int i = 0; i < GetChildCount(); ++i) {
        KvStdDrawObject* child = m_children[i];
        if (!child || !child->IsVisible())
            continue;
        // Outside flattened mode a child in another window is not painted into this device
        // context. When flattened, visible children are drawn here whatever their window.
        if (!IsFlattened() && child->GetWindow() != GetWindow())
            continue;
        // Each child starts from the same clip region. Without the save and restore, the rectangle
        // of one windowless child would also cut off the siblings painted after it.
        helper.SaveClip();
        if (child->IsWindowless()) {
            RECT r;
            child->GetWindowRect(r);
            pDC->IntersectClipRect(&r);
        }
        child->Draw(pDC, clip);
        helper.RestoreClip();
    }
}

// ---- input routing
// --------------------------------------------------------------------------------

bool KvStdDrawCollection::HitsChild(KvStdDrawObject* child, int x, int y) {
    if (!child || !child->IsVisible() || child->GetWindow() != GetWindow())
        return false;
    RECT r;
    child->GetClientRect(r);
    // With left 10 and right 20, x = 19 hits and x = 20 misses, so children placed edge to edge
    // never both claim a pixel.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A child that returns false lets the search go on to the next one below it, so two overlapping
// children can both see the event. The first true ends the search and becomes the result; false
// means nobody took it.
template <typename Hook> bool KvStdDrawCollection::RouteMouse(int x, int y, Hook hook) {
    for (int i = GetChildCount() - 1; i >= 0; --i) {
        KvStdDrawObject* child = m_children[i];
        if (HitsChild(child, x, y) && hook(child))
            return true;
    }
    return false;
}

// Each use defines one override that passes flags, x and y on unchanged. Coordinates are not
// shifted to the child's corner, because a child that passes HitsChild shares the collection's
// window.
#define KV_ROUTE_MOUSE(name)                                                                       \
    bool KvStdDrawCollection::name(UINT flags, int x, int y) {                                     \
        return RouteMouse(x, y, [&](KvStdDrawObject* c) { return c->name(flags, x, y); });         \
    }
KV_ROUTE_MOUSE(OnLButtonDown)
KV_ROUTE_MOUSE(OnLButtonUp)
KV_ROUTE_MOUSE(OnLButtonDblClk)
KV_ROUTE_MOUSE(OnMButtonDown)
KV_ROUTE_MOUSE(OnMButtonUp)
KV_ROUTE_MOUSE(OnMButtonDblClk)
KV_ROUTE_MOUSE(OnRButtonDown)
KV_ROUTE_MOUSE(OnRButtonUp)
KV_ROUTE_MOUSE(OnRButtonDblClk)
KV_ROUTE_MOUSE(OnMouseMove)
#undef KV_ROUTE_MOUSE

bool KvStdDrawCollection::OnContextMenu(CWnd* window, int x, int y) {
    return RouteMouse(x, y, [&](KvStdDrawObject* c) { return c->OnContextMenu(window, x, y); });
}

bool KvStdDrawCollection::OnSetCursor(CWnd* window, int x, int y, UINT message) {
    return RouteMouse(x, y,
                      [&](KvStdDrawObject* c) { return c->OnSetCursor(window, x, y, message); });
}

// Commands have no position, so the test is visibility alone: children in other windows are asked
// too, last index first, until one accepts.
bool KvStdDrawCollection::OnCommand(UINT id) {
    for (int i = GetChildCount() - 1; i >= 0; --i) {
        KvStdDrawObject* child = m_children[i];
        if (child && child->IsVisible() && child->OnCommand(id))
            return true;
    }
    return false;
}

bool KvStdDrawCollection::OnChar(UINT ch, UINT repeat, UINT flags) {
    for (int i = GetChildCount() - 1; i >= 0; --i) {
        KvStdDrawObject* child = m_children[i];
        if (child && child->IsVisible() && child->OnChar(ch, repeat, flags))
            return true;
    }
    return false;
}

// Focus changes are broadcast in index order to the visible children; no child can stop them.
void KvStdDrawCollection::OnFocusChange(bool gained) {
    for (int i = 0; i < GetChildCount(); ++i) {
        KvStdDrawObject* child = m_children[i];
        if (child && child->IsVisible())
            child->OnFocusChange(gained);
    }
}

// Unlike the mouse hooks this does not stop at the first true: each visible child gets to paint,
// and the result says whether at least one did.
bool KvStdDrawCollection::PaintBackground(CDC* pDC) {
    bool painted = false;
    for (int i = GetChildCount() - 1; i >= 0; --i) {
        KvStdDrawObject* child = m_children[i];
        if (child && child->IsVisible() && child->PaintBackground(pDC))
            painted = true;
    }
    return painted;
}

// Timer and session hooks reach hidden children too.
void KvStdDrawCollection::OnTimer(UINT_PTR id) {
    for (int i = GetChildCount() - 1; i >= 0; --i)
        if (KvStdDrawObject* child = m_children[i])
            child->OnTimer(id);
}

bool KvStdDrawCollection::OnQueryEndSession() {
    for (int i = GetChildCount() - 1; i >= 0; --i) {
        KvStdDrawObject* child = m_children[i];
        // One refusal is enough to veto the end of the session, and the remaining children are not
        // asked. With no children the answer is true.
        if (child && !child->OnQueryEndSession())
            return false;
    }
    return true;
}

void KvStdDrawCollection::OnEndSession(bool ending) {
    for (int i = GetChildCount() - 1; i >= 0; --i)
        if (KvStdDrawObject* child = m_children[i])
            child->OnEndSession(ending);
}
