/*
 * Keeps the tag, the visibility and the undrawn flag for derived primitives and counts the live
 * instances. A new primitive starts visible and undrawn, and stays undrawn until a draw whose clip
 * covers it.
 */
#include "render/KvDrawPrimitive.h"

long KvDrawPrimitive::s_liveCount = 0;

KvDrawPrimitive::KvDrawPrimitive() : m_tag(reinterpret_cast<INT_PTR>(this)) {
    // Both constructors count and copying is deleted, so the destructor's decrement balances
    // exactly one increment.
    ++s_liveCount;
}

KvDrawPrimitive::KvDrawPrimitive(INT_PTR tag) : m_tag(tag) {
    ++s_liveCount;
}

KvDrawPrimitive::~KvDrawPrimitive() {
    --s_liveCount;
}

INT_PTR KvDrawPrimitive::GetTag() const {
    return m_tag;
}
void KvDrawPrimitive::SetTag(INT_PTR tag) {
    m_tag = tag;
}
COLORREF KvDrawPrimitive::GetColor() const {
    return 0x02000000u;
}
void KvDrawPrimitive::SetColor(COLORREF) {}
bool KvDrawPrimitive::IsUndrawn() const {
    return m_undrawn;
}
void KvDrawPrimitive::SetUndrawn(bool undrawn) {
    m_undrawn = undrawn;
}
void KvDrawPrimitive::Reset() {}
bool KvDrawPrimitive::IsCoveredBy(const RECT&) const {
    return true;
}
void KvDrawPrimitive::SetVisible(bool visible) {
    m_visible = visible;
}
bool KvDrawPrimitive::IsVisible() const {
    return m_visible;
}

void KvDrawPrimitive::Draw(CDC*, const RECT& clip) {
    // A clip that covers only part leaves the flag set, since the rest has not been painted yet.
    if (IsUndrawn() && IsCoveredBy(clip))
        SetUndrawn(false);
}

bool KvDrawPrimitive::HitTest(int, int, int) {
    return false;
}

long KvDrawPrimitive::GetLiveCount() {
    return s_liveCount;
}
