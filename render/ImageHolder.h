// One picture of an image annotation: loaded from a file or a stream, or a picture object handed
// over by the host, with its size in device pixels, rendered into a rectangle. The chart keeps one
// holder per image key, so a picture shown by several annotations is loaded once.
#pragma once

#include "platform/ole/CPictureHolder.h"
#include "platform/ole/IPicture.h"
#include "plotvia/WinTypes.h"

#include <memory>
#include <string>

class CDC;

class ImageHolder {
public:
    ImageHolder() = default;
    virtual ~ImageHolder(); // Clear
    ImageHolder(const ImageHolder&) = delete;
    ImageHolder& operator=(const ImageHolder&) = delete;

    // ---- loading: each first clears what was held ---------------------------------------------
    // S_OK with a picture; the opening error (STG_E_FILENOTFOUND ...) or CTL_E_INVALIDPICTURE
    // (no image, or a damaged one) with none.
    HRESULT LoadFromFileName(const std::u16string& path);
    HRESULT LoadFromStream(IStream* stream);
    // The host's picture object; false (and nothing held) when it is no picture.
    bool SetPictureObject(IDispatch* picture);
    void Clear();
    bool HasPicture() const;

    // ---- size and drawing ---------------------------------------------------------------------
    // The picture's size in pixels of the device (of the screen when null); 0 x 0 without one.
    SIZE GetSizePixels(CDC* pDC) const;
    // Draws the whole picture into rect (logical units; an all-zero rect: its own size from the
    // device origin). A rect whose top is below its bottom draws from its top edge downward on
    // screen, so pictures stay upright under mappings whose y axis grows upward. False without a
    // picture.
    bool Render(CDC* pDC, RECT rect) const;

private:
    // The held picture, whichever way it came.
    IPicture* Picture() const;

    std::unique_ptr<CPictureHolder> m_pictureObject;
    IPicture* m_picture = nullptr; // one reference held
};
