#include "axes/KvLabelWidthFit.h"

#include "axes/KvMeasuringDevice.h"

#include <algorithm>

namespace {
constexpr double kFitShare = 0.15;  // texts wider than this share of the client get shortened
constexpr size_t kShortText = 6;    // texts of at most this many characters are never shortened
constexpr int kShortTextWidth = 60; // and count as this wide
} // namespace

int KvLabelWidthFit::FitText(const Measure& measure, float span, std::u16string& text,
                             bool mayShorten) {
    const int e = static_cast<int>(measure(text)) + kPadding;
    if (mayShorten && span > 0 && e / span > kFitShare && text.size() > kShortText) {
        while (text.size() > kShortText && (measure(text) + kPadding) / span > kFitShare)
            text.pop_back();
        text += u"...";
    }
    return text.size() > kShortText ? static_cast<int>(measure(text)) + kPadding : kShortTextWidth;
}

void KvLabelWidthFit::Fit(int left, int right, std::u16string& text, int& width) {
    KvMeasuringDevice device;
    const Measure measure = [&device](const std::u16string& t) { return device.Extent(t).cx; };
    float span = static_cast<float>(right - left);
    int e = static_cast<int>(measure(text)) + kPadding;
    bool unchanged = e == width && span != 0 && width / span == m_ratio;
    m_widest = std::max(m_widest, FitText(measure, span, text, !unchanged));
    width = m_widest;
    m_ratio = span != 0 ? width / span : 0;
}
