// A ready-made draw object that shows one line of text inside its extent rectangle, running left
// to right or upward (turned by 90 degrees), optionally turned a further 180 degrees, aligned to a
// side or centred, and shortened with "..." when it does not fit. The chart's own layout does not
// use one; hosts of the layout framework place it like any draw object.
//
// Alignment flags: vertical 0x01 top, 0x02 centre, 0x04 bottom; horizontal 0x08 left, 0x10
// centre, 0x20 right. Centre wins within its group; top and left are the fall-back. The default
// is 9 (top left).
#pragma once

#include "layout/KvStdDrawObject.h"

#include <string>

class KvStaticTextObject : public KvStdDrawObject {
public:
    // ---- construction -------------------------------------------------------------------
    KvStaticTextObject();
    ~KvStaticTextObject() override;

    // ---- the text (each setter stores and invalidates) ---------------------------------------
    virtual std::u16string GetText();
    virtual void SetText(const std::u16string& text);
    virtual DWORD GetTextAlignment();
    virtual void SetTextAlignment(DWORD flags);
    // Non-zero: left to right; 0: upward.
    virtual int IsHorizontal();
    virtual void SetHorizontal(int horizontal);
    // 1: turned a further 180 degrees.
    virtual int IsFlipped();
    virtual void SetFlipped(int flipped);
    // (0, 0, width, height) of the text in the standard font on a device of the desktop window,
    // width and height exchanged for an upward text; all zero without a desktop window.
    virtual void GetPreferredRect(RECT& rect);

    // ---- painting (overrides call the base) ---------------------------------------------------
    // The primitive list, then the text over it.
    void Draw(CDC* pDC, const RECT& clip) override;

    // The longest form of text that fits length: the text itself, else ever shorter beginnings
    // of it followed by "...", else empty. width measures a candidate along its line.
    template <class Measure>
    static std::u16string Shorten(const std::u16string& text, int length, Measure width);

private:
    // The start point of a text of size along x cross within extent (the bottom end for an
    // upward text).
    POINT StartPoint(const RECT& extent, SIZE size);

    std::u16string m_text;
    DWORD m_alignment = 9;
    int m_horizontal = 1;
    int m_flipped = 0;
};

template <class Measure>
std::u16string KvStaticTextObject::Shorten(const std::u16string& text, int length, Measure width) {
    std::u16string shown = text;
    for (size_t dropped = 1; width(shown) > length; ++dropped) {
        if (dropped >= text.size())
            return std::u16string();
        shown = text.substr(0, text.size() - dropped) + u"...";
    }
    return shown;
}
