// Holds one picture (IPicture) for a control: made empty, given a host's picture object, and
// rendered into a rectangle of a device.
#pragma once

#include "platform/ole/IPicture.h"
#include "platform/sys/CRect.h"

class CDC;

class CPictureHolder {
public:
    CPictureHolder() = default;
    ~CPictureHolder();
    CPictureHolder(const CPictureHolder&) = delete;
    CPictureHolder& operator=(const CPictureHolder&) = delete;

    // An empty picture (type PICTYPE_NONE, size 0). FALSE when it cannot be made.
    BOOL CreateEmpty();
    // Takes the host's picture object (queried for IPicture); null leaves an empty picture.
    void SetPictureDispatch(LPPICTUREDISP pDisp);
    // The held picture's dispatch face with one reference added, or null.
    LPPICTUREDISP GetPictureDispatch();
    SHORT GetType();
    // Draws the whole picture into rcRender (logical units of the device).
    void Render(CDC* pDC, const CRect& rcRender, const CRect& rcWBounds);

    LPPICTURE m_pPict = nullptr; // one reference held

private:
    void Release();
};
