/*
 * Presents one decoded image through two COM interfaces of the same object: IPicture for direct
 * calls and IPictureDisp for automation. OleLoadPicture reads a stream into memory, lets
 * GdiPicture decode it, wraps the result in a CPicture and hands out the requested interface.
 * Automation property reads are routed to the IPicture getters, so both interfaces give the same
 * answers. An object without an image is valid: it reports type none and zero size, and draws
 * nothing.
 */
#include "platform/ole/CPicture.h"
#include "platform/gdi/GdiPicture.h"
#include "platform/ole/DispTable.h"

#include <new>
#include <vector>

namespace {

constexpr DWORD PICTURE_TRANSPARENT = 0x2;

} // namespace

CPicture::CPicture(std::unique_ptr<GdiPicture> picture) : m_picture(std::move(picture)) {
    AddInterface<IPicture>(&m_xPicture);
    AddInterface<IPictureDisp>(&m_xPictureDisp);
    // IDispatch is answered by the same member as IPictureDisp, so either request reaches the one
    // Invoke.
    AddInterface<IDispatch>(&m_xPictureDisp);
}

CPicture::~CPicture() = default;

// ---- IPicture ----------------------------------------------------------------------------------

HRESULT CPicture::XPicture::get_Handle(OLE_HANDLE* pHandle) {
    if (pHandle == nullptr)
        return E_POINTER;
    *pHandle = 0; // pictures are not device bitmaps here
    return S_OK;
}

HRESULT CPicture::XPicture::get_hPal(OLE_HANDLE* phPal) {
    if (phPal == nullptr)
        return E_POINTER;
    *phPal = 0;
    return S_OK;
}

HRESULT CPicture::XPicture::get_Type(SHORT* pType) {
    if (pType == nullptr)
        return E_POINTER;
    *pType = Outer()->m_picture ? PICTYPE_BITMAP : PICTYPE_NONE;
    return S_OK;
}

HRESULT CPicture::XPicture::get_Width(OLE_XSIZE_HIMETRIC* pWidth) {
    if (pWidth == nullptr)
        return E_POINTER;
    *pWidth = Outer()->m_picture ? Outer()->m_picture->WidthHimetric() : 0;
    return S_OK;
}

HRESULT CPicture::XPicture::get_Height(OLE_YSIZE_HIMETRIC* pHeight) {
    if (pHeight == nullptr)
        return E_POINTER;
    *pHeight = Outer()->m_picture ? Outer()->m_picture->HeightHimetric() : 0;
    return S_OK;
}

HRESULT CPicture::XPicture::Render(HDC hDC, LONG x, LONG y, LONG cx, LONG cy,
                                   OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                                   OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, LPCRECT) {
    if (hDC == nullptr)
        return E_INVALIDARG;
    // Tested after the device check, so a null device is refused even for an empty picture.
    if (!Outer()->m_picture)
        return S_OK; // an empty picture draws nothing
    return Outer()->m_picture->Render(hDC, x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc) ? S_OK : E_FAIL;
}

HRESULT CPicture::XPicture::set_hPal(OLE_HANDLE) {
    return E_NOTIMPL;
}

HRESULT CPicture::XPicture::get_CurDC(HDC* phDC) {
    if (phDC == nullptr)
        return E_POINTER;
    *phDC = nullptr;
    return S_OK;
}

HRESULT CPicture::XPicture::SelectPicture(HDC, HDC* phDCOut, OLE_HANDLE* phBmpOut) {
    // Both outputs are optional and are cleared before the refusal, so a caller that ignores the
    // status finds no stale handles.
    if (phDCOut != nullptr)
        *phDCOut = nullptr;
    if (phBmpOut != nullptr)
        *phBmpOut = 0;
    return E_NOTIMPL;
}

HRESULT CPicture::XPicture::get_KeepOriginalFormat(BOOL* pKeep) {
    if (pKeep == nullptr)
        return E_POINTER;
    *pKeep = Outer()->m_keepOriginalFormat;
    return S_OK;
}

HRESULT CPicture::XPicture::put_KeepOriginalFormat(BOOL keep) {
    Outer()->m_keepOriginalFormat = keep;
    return S_OK;
}

HRESULT CPicture::XPicture::PictureChanged() {
    return S_OK;
}

HRESULT CPicture::XPicture::SaveAsFile(IStream*, BOOL, LONG* pCbSize) {
    if (pCbSize != nullptr)
        *pCbSize = 0;
    return E_NOTIMPL;
}

HRESULT CPicture::XPicture::get_Attributes(DWORD* pDwAttr) {
    if (pDwAttr == nullptr)
        return E_POINTER;
    *pDwAttr = Outer()->m_picture && Outer()->m_picture->HasAlpha() ? PICTURE_TRANSPARENT : 0;
    return S_OK;
}

// ---- IPictureDisp
// --------------------------------------------------------------------------------

namespace {

struct PictureProperty {
    const char16_t* name;
    DISPID dispid;
};
// The names GetIDsOfNames can resolve; Invoke has a case for each identifier, so a new property
// needs an entry in both places.
constexpr PictureProperty kProperties[] = {
    {u"Handle", DISPID_PICT_HANDLE}, {u"hPal", DISPID_PICT_HPAL},     {u"Type", DISPID_PICT_TYPE},
    {u"Width", DISPID_PICT_WIDTH},   {u"Height", DISPID_PICT_HEIGHT},
};

} // namespace

HRESULT CPicture::XPictureDisp::GetTypeInfoCount(UINT* pctinfo) {
    if (pctinfo == nullptr)
        return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

HRESULT CPicture::XPictureDisp::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (ppTInfo != nullptr)
        *ppTInfo = nullptr;
    // GetTypeInfoCount answers 0, so no index is valid.
    return DISP_E_BADINDEX;
}

HRESULT CPicture::XPictureDisp::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                                              DISPID* rgDispId) {
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (rgszNames == nullptr || rgDispId == nullptr || cNames == 0)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    for (UINT k = 0; k < cNames; ++k) {
        rgDispId[k] = DISPID_UNKNOWN;
        // Only the first name is a member; later ones name arguments, which these properties do
        // not have. For "Width" and "x" the result is DISPID_PICT_WIDTH, DISPID_UNKNOWN and the
        // status DISP_E_UNKNOWNNAME, with the first identifier still filled in.
        for (const PictureProperty& p : kProperties)
            if (k == 0 && rgszNames[k] != nullptr && DispNamesEqual(p.name, rgszNames[k]))
                rgDispId[k] = p.dispid;
        if (rgDispId[k] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT CPicture::XPictureDisp::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags,
                                       DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO*,
                                       UINT*) {
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    // The flags are a bit mask, so a call that combines method and property get is accepted; a
    // pure property put or method call is not.
    if ((wFlags & DISPATCH_PROPERTYGET) == 0)
        return DISP_E_MEMBERNOTFOUND;
    if (pDispParams != nullptr && pDispParams->cArgs != 0)
        return DISP_E_BADPARAMCOUNT;
    IPicture* pict = &Outer()->m_xPicture;
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = S_OK;
    switch (dispIdMember) {
    case DISPID_PICT_HANDLE:
    case DISPID_PICT_HPAL: {
        OLE_HANDLE h = 0;
        // Both handles share this case because they have the same type; the identifier picks the
        // getter.
        hr = dispIdMember == DISPID_PICT_HANDLE ? pict->get_Handle(&h) : pict->get_hPal(&h);
        value.vt = VT_I4;
        value.lVal = static_cast<LONG>(h);
        break;
    }
    case DISPID_PICT_TYPE:
        // VT_I2 matches the SHORT that get_Type writes into iVal; the sizes below are LONG and use
        // VT_I4.
        value.vt = VT_I2;
        hr = pict->get_Type(&value.iVal);
        break;
    case DISPID_PICT_WIDTH:
        value.vt = VT_I4;
        hr = pict->get_Width(&value.lVal);
        break;
    case DISPID_PICT_HEIGHT:
        value.vt = VT_I4;
        hr = pict->get_Height(&value.lVal);
        break;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    // A caller may pass no result and learn only the status. Otherwise the result must be an
    // initialised variant, because its old contents are cleared before being replaced. The value
    // holds a plain integer, so copying its bits transfers no ownership.
    if (SUCCEEDED(hr) && pVarResult != nullptr) {
        VariantClear(pVarResult);
        *pVarResult = value;
    }
    return hr;
}

// ---- loading
// ---------------------------------------------------------------------------------------

HRESULT OleLoadPicture(IStream* lpstream, LONG lSize, BOOL, REFIID riid, void** lplpvObj) {
    if (lplpvObj == nullptr)
        return E_POINTER;
    *lplpvObj = nullptr;
    if (lpstream == nullptr || lSize < 0)
        return E_INVALIDARG;
    std::vector<BYTE> bytes;
    BYTE chunk[4096];
    // A size of 0 means read until the stream ends; the largest ULONG then serves as the limit.
    ULONG want = lSize > 0 ? static_cast<ULONG>(lSize) : 0xFFFFFFFFu;
    while (bytes.size() < want) {
        ULONG n = 0;
        // Caps each request at the chunk buffer and at what is still wanted: for a size of 5000
        // the loop asks for 4096 bytes, then 904.
        ULONG ask = static_cast<ULONG>(std::min<size_t>(sizeof chunk, want - bytes.size()));
        HRESULT hr = lpstream->Read(chunk, ask, &n);
        if (FAILED(hr))
            return hr;
        bytes.insert(bytes.end(), chunk, chunk + n);
        // A short read is taken as the end of the stream. It is no error in itself, even when
        // fewer than lSize bytes arrived; the decoder judges what was read.
        if (n < ask)
            break;
    }
    std::unique_ptr<GdiPicture> loaded = GdiPicture::LoadFromMemory(bytes.data(), bytes.size());
    if (!loaded)
        return CTL_E_INVALIDPICTURE;
    // The non-throwing form lets a failed allocation of the object be returned as a status.
    auto* picture = new (std::nothrow) CPicture(std::move(loaded));
    if (picture == nullptr)
        return E_OUTOFMEMORY;
    // On success the caller's reference keeps the picture alive after the creator's is released.
    // If riid is not supported, that release destroys the picture and the query's failure code is
    // returned.
    HRESULT hr = picture->ExternalQueryInterface(&riid, lplpvObj);
    picture->ExternalRelease();
    return hr;
}
