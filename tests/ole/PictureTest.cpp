// Pictures: loading from a stream, sizes, late-bound properties, rendering, and bad data.
#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiApi.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/ole/CCmdTarget.h"
#include "platform/ole/COleVariant.h"
#include "platform/ole/CPictureHolder.h"
#include "platform/ole/IPicture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Writes the lowest byte first, as the bitmap format requires: 62 becomes 3E 00 00 00.
void Put32(std::vector<BYTE>& b, DWORD v) {
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<BYTE>(v >> (8 * k)));
}

// A 2 x 1 bitmap file: red, then blue.
std::vector<BYTE> TwoPixelBmp() {
    std::vector<BYTE> b = {'B', 'M'};
    // The file size: 14 bytes of file header, 40 of image header and 8 of pixels, 62 in total. The
    // pixel offset below is the same sum without the pixels, 54.
    Put32(b, 14 + 40 + 8);
    Put32(b, 0);
    Put32(b, 14 + 40);
    Put32(b, 40);
    Put32(b, 2);               // width
    Put32(b, 1);               // height (bottom-up)
    // Two 16-bit fields written as one number. The low half goes out first, giving the bytes 01 00
    // 18 00.
    Put32(b, 1 | (24u << 16)); // one plane, 24 bits
    // The six remaining fields fill the image header: 16 bytes written so far plus 24 make the 40
    // announced. Zero means no compression and default values.
    for (int k = 0; k < 6; ++k)
        Put32(b, 0);
    const BYTE row[8] = {0, 0, 255, 255, 0, 0, 0, 0}; // BGR red, BGR blue, padding
    b.insert(b.end(), row, row + 8);
    return b;
}

// The caller owns the picture returned, which stays null when loading fails. The result code goes
// out through hr so that tests of bad data can inspect it.
IPicture* Load(const std::vector<BYTE>& bytes, HRESULT* hr) {
    IStream* stream = nullptr;
    EXPECT_EQ(CreateStreamOnMemory(bytes.data(), static_cast<ULONG>(bytes.size()), &stream), S_OK);
    IPicture* pict = nullptr;
    *hr = OleLoadPicture(stream, 0, FALSE, IID_IPicture, reinterpret_cast<void**>(&pict));
    // Released before the picture is used, so the picture must not need the stream once it is
    // loaded.
    stream->Release();
    return pict;
}

TEST(PictureTest, LoadsFromAStreamAndRendersScaled) {
    const long live = CCmdTarget::GetLiveObjectCount();
    HRESULT hr = S_OK;
    IPicture* pict = Load(TwoPixelBmp(), &hr);
    ASSERT_EQ(hr, S_OK);
    OLE_XSIZE_HIMETRIC w = 0;
    OLE_YSIZE_HIMETRIC h = 0;
    pict->get_Width(&w);
    pict->get_Height(&h);
    // 2 * 2540 / 96 is 52.9 and rounds to 53; the single row gives 26.5 before rounding, just
    // below the half (26.46), and becomes 26.
    EXPECT_EQ(w, 53); // 2 pixels at 96 dots per inch in hundredths of a millimetre
    EXPECT_EQ(h, 26);

    IPictureDisp* disp = nullptr;
    ASSERT_EQ(pict->QueryInterface(IID_IPictureDisp, reinterpret_cast<void**>(&disp)), S_OK);
    COleVariant width;
    DISPPARAMS none;
    EXPECT_EQ(disp->Invoke(DISPID_PICT_WIDTH, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &width,
                           nullptr, nullptr),
              S_OK);
    EXPECT_EQ(width.lVal, 53);

    CPictureHolder holder;
    holder.SetPictureDispatch(disp);
    // The holder keeps its own reference, so this one can go while the holder still draws the
    // picture.
    disp->Release();
    EXPECT_EQ(holder.GetType(), PICTYPE_BITMAP);
    // Twice the size of the picture in both directions, so each source pixel covers a block of 2 x
    // 2: columns 0 and 1 are red, columns 2 and 3 are blue.
    PixelSurface surface(4, 2, 0x00FFFFFF);
    HDC hdc = CreateSurfaceDC(&surface, nullptr, POINT{0, 0}, nullptr);
    CDC dc;
    dc.Attach(hdc);
    holder.Render(&dc, CRect(0, 0, 4, 2), CRect(0, 0, 4, 2));
    // Detached first so that the wrapper no longer owns the handle. Otherwise its destructor would
    // delete the same device context a second time.
    dc.Detach();
    DeleteDC(hdc);
    // The surface keeps red in the high colour byte, 0x00RRGGBB, the reverse of a COLORREF.
    EXPECT_EQ(surface.Pixel(0, 0), 0x00FF0000u);
    EXPECT_EQ(surface.Pixel(1, 1), 0x00FF0000u);
    EXPECT_EQ(surface.Pixel(2, 0), 0x000000FFu);
    EXPECT_EQ(surface.Pixel(3, 1), 0x000000FFu);

    pict->Release();
    holder.CreateEmpty();
    EXPECT_EQ(holder.GetType(), PICTYPE_NONE);
    holder.SetPictureDispatch(nullptr);
    EXPECT_EQ(holder.GetType(), PICTYPE_NONE);
    // The holder would let go only at the end of the scope, after the count below. Its reference
    // is therefore dropped here, and the pointer is cleared so that the destructor does not
    // release it again.
    holder.m_pPict->Release();
    holder.m_pPict = nullptr;
    EXPECT_EQ(CCmdTarget::GetLiveObjectCount(), live);
}

TEST(PictureTest, BadBytesAreNoPicture) {
    // No data at all, a right signature with the header cut off, and enough bytes but with a wrong
    // signature.
    for (std::vector<BYTE> bytes : {std::vector<BYTE>{}, std::vector<BYTE>{'B', 'M', 1, 2, 3},
                                    std::vector<BYTE>(100, 0x5A)}) {
        HRESULT hr = S_OK;
        IPicture* pict = Load(bytes, &hr);
        EXPECT_EQ(hr, CTL_E_INVALIDPICTURE);
        EXPECT_EQ(pict, nullptr);
    }
    std::vector<BYTE> truncated = TwoPixelBmp();
    // 57 of 62 bytes remain: both headers are whole, but only 3 of the 8 bytes of the pixel row
    // are left.
    truncated.resize(truncated.size() - 5);
    HRESULT hr = S_OK;
    IPicture* pict = Load(truncated, &hr);
    EXPECT_EQ(hr, CTL_E_INVALIDPICTURE);
    if (pict != nullptr)
        pict->Release();
}

TEST(PictureTest, LoadsFromAFileStream) {
    const std::string path = std::string(PLOTVIA_BINARY_DIR) + "/ole-picture.bmp";
    // Widens byte by byte, which keeps the path intact only as long as it is plain ASCII.
    std::u16string wide(path.begin(), path.end());
    IStream* out = nullptr;
    ASSERT_EQ(SHCreateStreamOnFileW(wide.c_str(), STGM_WRITE | STGM_CREATE, &out), S_OK);
    const std::vector<BYTE> bytes = TwoPixelBmp();
    EXPECT_EQ(out->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr), S_OK);
    out->Release(); // writes the file

    IStream* in = nullptr;
    ASSERT_EQ(SHCreateStreamOnFileW(wide.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, &in), S_OK);
    IPicture* pict = nullptr;
    EXPECT_EQ(OleLoadPicture(in, 0, FALSE, IID_IPicture, reinterpret_cast<void**>(&pict)), S_OK);
    in->Release();
    ASSERT_NE(pict, nullptr);
    pict->Release();
    // Deletes the file before the last call, which then has to report it as not found.
    std::remove(path.c_str());
    EXPECT_EQ(SHCreateStreamOnFileW(wide.c_str(), STGM_READ, &in), STG_E_FILENOTFOUND);
}

} // namespace
