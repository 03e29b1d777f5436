#include "look/TagPalette.h"

namespace {

constexpr COLORREF Rgb(unsigned rgb) {
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

constexpr COLORREF kColors[TagPalette::Size] = {
    Rgb(0x0072B2), // blue
    Rgb(0xD55E00), // vermilion
    Rgb(0x009E73), // bluish green
    Rgb(0xCC79A7), // reddish purple
    Rgb(0xE69F00), // orange
    Rgb(0x56B4E9), // sky blue
    Rgb(0x332288), // indigo
    Rgb(0x999933), // olive
    Rgb(0x882255), // wine
    Rgb(0x8C510A), // brown
    Rgb(0xA50026), // dark red
    Rgb(0x1B7837), // forest green
};

} // namespace

COLORREF TagPalette::Color(std::size_t index) {
    return kColors[index % Size];
}

int TagPalette::LineStyle(std::size_t index) {
    return index / Size % 2 == 0 ? 0 : 1;
}
