// The rule that fits texts into a margin band: the left margin to the value axis's labels, the
// right margin to right-area annotations. A text wider than 15 % of the client width loses
// characters (never below six) and gains "..."; the margin becomes the widest text seen since the
// last Clear (a text of six characters or fewer counts as 60 pixels).
#pragma once

#include <list>
#include <string>

class KvLabelWidthFit {
public:
    // Fits text between client edges left and right; width holds the current margin on entry and
    // the margin the texts need on return. A text that already fits the current margin and the
    // last ratio is kept whole.
    void Fit(int left, int right, std::u16string& text, int& width);
    void Clear() { m_widths.clear(); }

private:
    float m_ratio = 0;
    std::list<int> m_widths;
};
