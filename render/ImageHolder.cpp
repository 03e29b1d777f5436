/*
 * Holds one picture in either of two forms: an IPicture loaded from a stream, or a CPictureHolder
 * around the host's object. Each way of loading clears both first, so at most one is set, and
 * Picture() gives the size and type queries a common view of them. A file is opened as a stream
 * and takes the stream path. Drawing treats the two forms separately.
 */
#include "render/ImageHolder.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiApi.h"
#include "platform/ole/IStream.h"
#include "platform/sys/RectOps.h"
#include "platform/win/WinUser.h"

#include <new>

ImageHolder::~ImageHolder() {
    Clear();
}

// ---- loading ---------------------------------------------------------------------------------

HRESULT ImageHolder::LoadFromFileName(const std::u16string& path) {
    Clear();
    IStream* stream = nullptr;
    HRESULT hr = SHCreateStreamOnFileW(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, &stream);
    if (FAILED(hr))
        return hr;
    hr = LoadFromStream(stream);
    // The stream is needed just for the load; this drops the reference that opening it gave.
    stream->Release();
    return hr;
}

HRESULT ImageHolder::LoadFromStream(IStream* stream) {
    Clear();
    if (stream == nullptr)
        return E_POINTER;
    void* loaded = nullptr;
    // Size 0 lets the loader read the whole stream. The interface asked for must stay
    // IID_IPicture, since the void pointer is cast straight to IPicture below.
    HRESULT hr = OleLoadPicture(stream, 0, FALSE, IID_IPicture, &loaded);
    if (FAILED(hr) || loaded == nullptr)
        return FAILED(hr) ? hr : CTL_E_INVALIDPICTURE;
    m_picture = static_cast<IPicture*>(loaded);
    return S_OK;
}

bool ImageHolder::SetPictureObject(IDispatch* picture) {
    Clear();
    IPictureDisp* disp = nullptr;
    if (picture == nullptr ||
        FAILED(picture->QueryInterface(IID_IPictureDisp, reinterpret_cast<void**>(&disp))))
        return false;
    // The allocation does not throw, so a failure leaves nothing held and the result false, and
    // disp is still released below.
    auto holder = std::unique_ptr<CPictureHolder>(new (std::nothrow) CPictureHolder);
    if (holder && holder->CreateEmpty()) {
        holder->SetPictureDispatch(disp);
        m_pictureObject = std::move(holder);
    }
    disp->Release();
    return HasPicture();
}

// Releases the one reference to the loaded picture and nulls the pointer, so repeated calls, as
// when a file load goes on to the stream load, release it once.
void ImageHolder::Clear() {
    if (m_picture != nullptr)
        m_picture->Release();
    m_picture = nullptr;
    m_pictureObject.reset();
}

IPicture* ImageHolder::Picture() const {
    if (m_picture != nullptr)
        return m_picture;
    return m_pictureObject ? m_pictureObject->m_pPict : nullptr;
}

bool ImageHolder::HasPicture() const {
    IPicture* picture = Picture();
    if (picture == nullptr)
        return false;
    // Starting from PICTYPE_NONE makes a failed type query count as no picture.
    SHORT type = PICTYPE_NONE;
    picture->get_Type(&type);
    return type != PICTYPE_NONE && type != PICTYPE_UNINITIALIZED;
}

// ---- size and drawing ------------------------------------------------------------------------

SIZE ImageHolder::GetSizePixels(CDC* pDC) const {
    IPicture* picture = Picture();
    if (picture == nullptr)
        return SIZE{0, 0};
    OLE_XSIZE_HIMETRIC w = 0;
    OLE_YSIZE_HIMETRIC h = 0;
    picture->get_Width(&w);
    picture->get_Height(&h);
    HDC device = pDC ? pDC->GetSafeHdc() : ::GetDC(nullptr);
    // HIMETRIC units are hundredths of a millimetre, 2540 to the inch. At 96 dots per inch a width
    // of 1000 gives 37.8, which MulDiv rounds to 38.
    SIZE size{MulDiv(w, GetDeviceCaps(device, LOGPIXELSX), 2540),
              MulDiv(h, GetDeviceCaps(device, LOGPIXELSY), 2540)};
    if (pDC == nullptr)
        ::ReleaseDC(nullptr, device);
    return size;
}

bool ImageHolder::Render(CDC* pDC, RECT rect) const {
    if (pDC == nullptr)
        return false;
    if (m_picture != nullptr) {
        if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0) {
            SIZE own = GetSizePixels(pDC);
            rect.right = own.cx;
            rect.bottom = own.cy;
        }
        OLE_XSIZE_HIMETRIC w = 0;
        OLE_YSIZE_HIMETRIC h = 0;
        m_picture->get_Width(&w);
        m_picture->get_Height(&h);
        // HIMETRIC y grows upward, so the source starts at its top, h, and runs down by -h; a
        // positive source height would turn the picture over. The target extents keep their sign.
        m_picture->Render(pDC->GetSafeHdc(), rect.left, rect.top, rect.right - rect.left,
                          rect.bottom - rect.top, 0, h, w, -h, &rect);
        return true;
    }
    if (m_pictureObject) {
        CRect r(rect);
        m_pictureObject->Render(pDC, r, r);
        return true;
    }
    return false;
}
