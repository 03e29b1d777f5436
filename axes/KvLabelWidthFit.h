// The rule that fits texts into a margin band: the left margin to the value axis's labels, the
// right margin to right-area annotations. A text wider than 15 % of the client width loses
// characters (never below six) and gains "..."; the margin becomes the widest text seen since the
// last Clear (a text of six characters or fewer counts as 60 pixels).
#pragma once

#include "plotvia/WinTypes.h"

#include <functional>
#include <string>

class KvLabelWidthFit {
public:
    // Pixels added to a text's width.
    static constexpr int kPadding = 3;
    // How wide a text is in the standard font, in pixels.
    using Measure = std::function<LONG(const std::u16string&)>;

    // Shortens text (when mayShorten) if it is wider than the share of span, and answers the
    // width it counts with.
    static int FitText(const Measure& measure, float span, std::u16string& text, bool mayShorten);

    // Fits text between client edges left and right; width holds the current margin on entry and
    // the margin the texts need on return. A text that already fits the current margin and the
    // last ratio is kept whole.
    void Fit(int left, int right, std::u16string& text, int& width);
    void Clear() { m_widest = kNoWidth; }

private:
    static constexpr int kNoWidth = -2147483647 - 1;
    float m_ratio = 0;
    int m_widest = kNoWidth;
};
