#include "axes/KvLabelWidthFit.h"

#include "axes/KvMeasuringDevice.h"

#include <algorithm>

namespace {
constexpr double kFitShare = 0.15;  // texts wider than this share of the client get shortened
constexpr size_t kShortText = 6;    // texts of at most this many characters are never shortened
constexpr int kShortTextWidth = 60; // and count as this wide
constexpr int kPadding = 3;
} // namespace

void KvLabelWidthFit::Fit(int left, int right, std::u16string& text, int& width) {
    KvMeasuringDevice device;
    float span = static_cast<float>(right - left);
    int e = static_cast<int>(device.Extent(text).cx) + kPadding;
    bool unchanged = e == width && span != 0 && width / span == m_ratio;
    if (!unchanged && span > 0 && e / span > kFitShare && text.size() > kShortText) {
        while (text.size() > kShortText && (device.Extent(text).cx + kPadding) / span > kFitShare)
            text.pop_back();
        text += u"...";
    }
    width = text.size() > kShortText ? static_cast<int>(device.Extent(text).cx) + kPadding
                                     : kShortTextWidth;
    m_widths.push_back(width);
    width = *std::max_element(m_widths.begin(), m_widths.end());
    m_ratio = span != 0 ? width / span : 0;
}
