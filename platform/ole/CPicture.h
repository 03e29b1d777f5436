// A loaded picture as an automation object: IPicture for drawing and sizes, IPictureDisp for
// late binding (Handle, hPal, Type, Width, Height). Made by OleLoadPicture.
#pragma once

#include "platform/gdi/GdiPicture.h"
#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CInterfacePart.h"
#include "platform/ole/IPicture.h"

#include <memory>

// Callers hold one of the two interface parts, and both reach the same object and its one picture.
// The parts are declared before m_picture, so they are constructed while it does not exist yet and
// must not touch it in their constructors.
class CPicture : public CCmdTarget {
public:
    // Takes over the picture; the caller keeps no claim on it.
    explicit CPicture(std::unique_ptr<GdiPicture> picture); // null: an empty picture
    ~CPicture() override;

    // A borrowed pointer, null for an empty picture. It must not be deleted or kept beyond the
    // life of this object.
    const GdiPicture* Picture() const { return m_picture.get(); }

    class XPicture : public CInterfacePart<CPicture, IPicture> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_Handle(OLE_HANDLE* pHandle) override;
        HRESULT get_hPal(OLE_HANDLE* phPal) override;
        HRESULT get_Type(SHORT* pType) override;
        HRESULT get_Width(OLE_XSIZE_HIMETRIC* pWidth) override;
        HRESULT get_Height(OLE_YSIZE_HIMETRIC* pHeight) override;
        // The source rectangle is in HIMETRIC units (2540 to the inch), with y growing upwards.
        // Drawing a whole picture 1000 high therefore takes ySrc 1000 and cySrc -1000, as
        // CPictureHolder::Render passes them.
        HRESULT Render(HDC hDC, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc,
                       OLE_YPOS_HIMETRIC ySrc, OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc,
                       LPCRECT pRcWBounds) override;
        HRESULT set_hPal(OLE_HANDLE hPal) override;
        HRESULT get_CurDC(HDC* phDC) override;
        HRESULT SelectPicture(HDC hDCIn, HDC* phDCOut, OLE_HANDLE* phBmpOut) override;
        HRESULT get_KeepOriginalFormat(BOOL* pKeep) override;
        HRESULT put_KeepOriginalFormat(BOOL keep) override;
        HRESULT PictureChanged() override;
        HRESULT SaveAsFile(IStream* pStream, BOOL fSaveMemCopy, LONG* pCbSize) override;
        HRESULT get_Attributes(DWORD* pDwAttr) override;
    } m_xPicture{this};

    // The dispatch face answers its five properties itself (they live on IPicture).
    class XPictureDisp : public CInterfacePart<CPicture, IPictureDisp> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT GetTypeInfoCount(UINT* pctinfo) override;
        HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
        // Late-bound callers turn a property name into its DISPID here and pass that to Invoke.
        HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                              DISPID* rgDispId) override;
        HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                       DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                       UINT* puArgErr) override;
    } m_xPictureDisp{this};

private:
    std::unique_ptr<GdiPicture> m_picture;
    BOOL m_keepOriginalFormat = TRUE;
};
