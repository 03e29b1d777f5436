/*
 * Keeps a single counted reference to a picture object and swaps it whenever a new picture comes
 * in. A source that does not yield IPicture is replaced by an empty picture, and the getters and
 * drawing tolerate having no picture.
 */
#include "platform/ole/CPictureHolder.h"
#include "platform/gdi/CDC.h"
#include "platform/ole/CPicture.h"

#include <new>

CPictureHolder::~CPictureHolder() {
    Release();
}

void CPictureHolder::Release() {
    if (m_pPict != nullptr)
        m_pPict->Release();
    m_pPict = nullptr;
}

BOOL CPictureHolder::CreateEmpty() {
    Release();
    auto* empty = new (std::nothrow) CPicture(nullptr);
    if (empty == nullptr)
        return FALSE;
    HRESULT hr = empty->ExternalQueryInterface(&IID_IPicture, reinterpret_cast<void**>(&m_pPict));
    // Gives up the creation reference, leaving the queried one as the holder's own.
    empty->ExternalRelease();
    return SUCCEEDED(hr) ? TRUE : FALSE;
}

void CPictureHolder::SetPictureDispatch(LPPICTUREDISP pDisp) {
    LPPICTURE fresh = nullptr;
    if (pDisp != nullptr &&
        FAILED(pDisp->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&fresh))))
        fresh = nullptr;
    if (fresh == nullptr) {
        CreateEmpty();
        return;
    }
    // The new reference is already taken, so passing in the picture held now does not destroy it.
    Release();
    m_pPict = fresh;
}

LPPICTUREDISP CPictureHolder::GetPictureDispatch() {
    LPPICTUREDISP disp = nullptr;
    if (m_pPict != nullptr &&
        FAILED(m_pPict->QueryInterface(IID_IPictureDisp, reinterpret_cast<void**>(&disp))))
        disp = nullptr;
    return disp;
}

SHORT CPictureHolder::GetType() {
    SHORT type = PICTYPE_UNINITIALIZED;
    if (m_pPict != nullptr)
        m_pPict->get_Type(&type);
    return type;
}

void CPictureHolder::Render(CDC* pDC, const CRect& rcRender, const CRect& rcWBounds) {
    if (pDC == nullptr || m_pPict == nullptr)
        return;
    OLE_XSIZE_HIMETRIC w = 0;
    OLE_YSIZE_HIMETRIC h = 0;
    m_pPict->get_Width(&w);
    m_pPict->get_Height(&h);
    RECT bounds = rcWBounds;
    // HIMETRIC y grows upwards, so the source starts at the top edge h and runs down by -h.
    m_pPict->Render(pDC->GetSafeHdc(), rcRender.left, rcRender.top, rcRender.Width(),
                    rcRender.Height(), 0, h, w, -h, &bounds);
}
