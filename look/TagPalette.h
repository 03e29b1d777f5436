// Line colours of the tags, in the order the tags come: twelve colours that stay apart on white
// and for readers with red-green or blue-yellow colour blindness, the most separable first (after
// Okabe and Ito, then Tol). From the thirteenth tag on the colours repeat with dashed lines.
#pragma once

#include "plotvia/WinTypes.h"

#include <cstddef>

class TagPalette {
public:
    static constexpr std::size_t Size = 12;
    // The device colour (0x00BBGGRR) of the index-th tag.
    static COLORREF Color(std::size_t index);
    // The line style (kvLineStyleEnum: 0 solid, 1 dash) of the index-th tag.
    static int LineStyle(std::size_t index);
};
