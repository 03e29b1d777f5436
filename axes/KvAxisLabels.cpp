/*
 * Turns a range, a label count and a mode into axis texts, for doubles and for 64-bit time ticks.
 * The constructor and the setters that affect texts store their value and run Compute, which takes
 * a new revision, empties both text lists and refills them. Doubles go through ValueText to a
 * trend, a dataset or a printf format; ticks go to the elapsed formatter in relative mode and to
 * the COM time converter otherwise. ReplaceLabel may later overwrite the shown texts, while the
 * second list keeps what Compute produced.
 */
#include "axes/KvAxisLabels.h"

#include "axes/KvLabelFormat.h"
#include "datasets/KvDataset.h"
#include "kvtime/IKvTimeConverter.h"
#include "kvtime/IKvTimeSettings.h"
#include "platform/gdi/GdiApi.h"
#include "platform/sys/Locale.h"
#include "plotvia/ComApi.h"
#include "plotvia/OleAuto.h"
#include "trends/KvTrend.h"

#include <limits>
#include <type_traits>

namespace {

// Used when m_format holds no usable conversion; 1000000 then prints as 1E+06.
constexpr const char* kValueFormat = "%1G";
constexpr int kMaxSeparator = 9;

// The user's time separator, at most nine characters.
std::u16string TimeSeparator() {
    WCHAR buffer[kMaxSeparator + 1] = {};
    // The call answers 0 on failure, which includes a separator too long for the buffer; a colon
    // then stands in.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, buffer, kMaxSeparator + 1) <= 0)
        return u":";
    return std::u16string(buffer);
}

// Time values come from the host unchecked; sums and differences near the ends of the 64-bit range
// are computed wider and held at those ends instead of overflowing.
__extension__ using Wide = __int128;

// The comparison has to happen in the wide type, before the cast: one past the largest 64-bit
// value comes back as that largest value instead of wrapping to a negative one.
__int64 Saturate(Wide v) {
    constexpr __int64 kMax = std::numeric_limits<__int64>::max();
    constexpr __int64 kMin = std::numeric_limits<__int64>::min();
    return v > kMax ? kMax : (v < kMin ? kMin : static_cast<__int64>(v));
}

// Revisions come from one counter, so no two label sets ever share one.
std::uint64_t NextRevision() {
    // Shared by both instantiations because this function is not a template. The first revision
    // handed out is 1, so the field's initial 0 never matches a computed set.
    static std::uint64_t counter = 0;
    return ++counter;
}

// The caller owns the reference in the returned pointer and must release it; null means creation
// failed.
template <typename I> I* CreatePrivate(REFCLSID clsid, REFIID iid) {
    void* instance = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &instance)))
        return nullptr;
    return static_cast<I*>(instance);
}

// Takes the pointer by reference to null it, so the destructor can safely repeat a release that
// Reset has already done.
template <typename I> void Release(I*& instance) {
    if (instance)
        instance->Release();
    instance = nullptr;
}

} // namespace

// ---- construction ----------------------------------------------------------------------------

template <typename T>
KvAxisLabels<T>::KvAxisLabels(T minimum, T maximum, int count)
    : m_minimum(minimum), m_maximum(maximum), m_base(minimum), m_count(count) {
    // Must come before Compute, which already asks the time service for texts.
    if constexpr (std::is_same_v<T, __int64>)
        CreateTimeService();
    Compute();
}

template <typename T> KvAxisLabels<T>::~KvAxisLabels() {
    ReleaseTimeService();
}

// Time axes use private instances of the time service; a failure leaves them null, and absolute
// labels then stay empty.
template <typename T> void KvAxisLabels<T>::CreateTimeService() {
    m_timeConverter = CreatePrivate<IKvTimeConverter>(CLSID_KvTimeConverter, IID_IKvTimeConverter);
    m_timeSettings = CreatePrivate<IKvTimeSettings>(CLSID_KvTimeSettings, IID_IKvTimeSettings);
}

template <typename T> void KvAxisLabels<T>::ReleaseTimeService() {
    Release(m_timeConverter);
    Release(m_timeSettings);
}

// ---- settings --------------------------------------------------------------------------------

template <typename T> void KvAxisLabels<T>::GetRange(T& minimum, T& maximum) const {
    minimum = m_minimum;
    maximum = m_maximum;
}

// The base stays where it was. With base 0, relative mode and three labels, a new range of 50 to
// 150 reads 50, 100, 150 until SetBase is called.
template <typename T> void KvAxisLabels<T>::SetRange(T minimum, T maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
    Compute();
}

template <typename T> void KvAxisLabels<T>::GetBase(T& base) const {
    base = m_base;
}

template <typename T> void KvAxisLabels<T>::SetBase(T base) {
    m_base = base;
    Compute();
}

template <typename T> int KvAxisLabels<T>::GetLabelCount() const {
    return m_count;
}

template <typename T> void KvAxisLabels<T>::SetLabelCount(int count) {
    m_count = count;
    Compute();
}

template <typename T> COLORREF KvAxisLabels<T>::GetColor() const {
    return m_color;
}

template <typename T> void KvAxisLabels<T>::SetColor(OLE_COLOR color) {
    COLORREF translated = 0;
    // A colour that cannot be translated leaves the previous one in place.
    if (SUCCEEDED(OleTranslateColor(color, nullptr, &translated)))
        m_color = translated;
}

template <typename T> std::u16string KvAxisLabels<T>::GetFormat() const {
    return m_format;
}

template <typename T> void KvAxisLabels<T>::SetFormat(const std::u16string& format) {
    m_format = format;
    Compute();
}

template <typename T> bool KvAxisLabels<T>::IsRelative() const {
    return m_relative;
}

template <typename T> void KvAxisLabels<T>::SetRelative(bool relative) {
    m_relative = relative;
    Compute();
}

template <typename T> const std::vector<std::u16string>& KvAxisLabels<T>::GetLabels() const {
    return m_labels;
}

template <typename T> void KvAxisLabels<T>::SetValueFormatter(KvTrend* trend) {
    // Held without ownership; the trend must outlive its use here or be replaced first.
    m_valueFormatter = trend;
}

template <typename T> void KvAxisLabels<T>::SetNumberFormatSource(KvDataset* dataset) {
    m_numberFormatSource = dataset;
    Compute();
}

// The old texts and their revision remain until the next Compute, and the colour is kept.
template <typename T> void KvAxisLabels<T>::Reset(T minimum, T maximum, int count) {
    m_minimum = minimum;
    m_maximum = maximum;
    m_base = minimum;
    m_count = count;
    m_format.clear();
    m_relative = false;
    ReleaseTimeService();
    m_valueFormatter = nullptr;
    m_numberFormatSource = nullptr;
}

// ---- texts -----------------------------------------------------------------------------------

template <typename T> void KvAxisLabels<T>::FormatValue(T value, std::u16string& text) const {
    double x = static_cast<double>(value);
    if (m_valueFormatter) {
        text = m_valueFormatter->FormatAxisValue(x);
        // An empty answer means the trend declines, and the value falls through to the dataset or
        // plain text. m_format plays no part here.
        if (!text.empty())
            return;
    }
    text = SourceText(x, "%g");
}

template <typename T> void KvAxisLabels<T>::ReplaceLabel(int index, const std::u16string& text) {
    // An identical text keeps the revision, so measurements stored with it stay valid.
    if (index >= 0 && index < static_cast<int>(m_labels.size()) && m_labels[index] != text) {
        m_labels[index] = text;
        Relabelled();
    }
}

template <typename T> const std::u16string& KvAxisLabels<T>::ComputedLabel(int index) const {
    const auto i = static_cast<std::size_t>(index);
    return i < m_computed.size() && m_computed.size() == m_labels.size() ? m_computed[i]
                                                                         : m_labels[i];
}

template <typename T> void KvAxisLabels<T>::Relabelled() {
    m_revision = NextRevision();
}

// Text of a value: the number-format source's, when the axis has one; otherwise printed plainly.
template <typename T>
std::u16string KvAxisLabels<T>::SourceText(double x, const char* plain) const {
    if (m_numberFormatSource)
        return m_numberFormatSource->FormatNumber(x);
    return KvLabelFormat::Number(x, u"", plain);
}

template <> void KvAxisLabels<double>::Compute() {
    Relabelled();
    m_labels.clear();
    m_computed.clear();
    if (m_count <= 0)
        return;
    // One label has no step; it shows the minimum.
    double step = m_count > 1 ? (m_maximum - m_minimum) / (m_count - 1) : 0.0;
    for (int i = 0; i < m_count; ++i) {
        // Multiplying from the minimum avoids the rounding error that repeated addition would
        // build up. For 0 to 100 with five labels the step is 25, giving 0, 25, 50, 75, 100.
        double x = m_minimum + i * step;
        if (m_relative)
            x -= m_base;
        m_labels.push_back(ValueText(x));
    }
    m_computed = m_labels;
}

template <> std::u16string KvAxisLabels<double>::ValueText(double x) const {
    // With a trend set, the dataset is never consulted: an empty answer goes straight to m_format.
    // Without a trend, a dataset takes precedence over m_format.
    if (m_valueFormatter) {
        std::u16string text = m_valueFormatter->FormatAxisValue(x);
        if (!text.empty())
            return text;
        return KvLabelFormat::Number(x, m_format, kValueFormat);
    }
    if (m_numberFormatSource)
        return SourceText(x, "%g");
    return KvLabelFormat::Number(x, m_format, kValueFormat);
}

template <> void KvAxisLabels<__int64>::Compute() {
    Relabelled();
    m_labels.clear();
    m_computed.clear();
    if (m_count <= 0)
        return;
    // The difference of two 64-bit ticks may not fit in 64 bits, hence the wide type. The division
    // truncates, so the last label can fall short of the maximum: 0 to 10 ticks with four labels
    // gives step 3 and values 0, 3, 6, 9.
    Wide step = m_count > 1 ? (Wide(m_maximum) - m_minimum) / (m_count - 1) : 0;
    // Stays true when there is no settings object or its call fails; matters only for relative
    // labels.
    bool elapsedAsHours = true;
    if (m_timeSettings) {
        VARIANT_BOOL answer = VARIANT_TRUE;
        if (SUCCEEDED(m_timeSettings->GetElapsedAsHours(&answer)))
            elapsedAsHours = answer != VARIANT_FALSE;
    }
    std::u16string separator = TimeSeparator();
    for (int i = 0; i < m_count; ++i) {
        __int64 v = Saturate(m_minimum + i * step);
        // The distance from the base can overflow even though v is in range, so it is held at the
        // limits too. A label 900,000,000 ticks after the base is 90 seconds and reads 01:30 with
        // a colon separator.
        if (m_relative)
            m_labels.push_back(
                KvLabelFormat::Elapsed(Saturate(Wide(v) - m_base), separator, elapsedAsHours));
        else
            m_labels.push_back(AbsoluteTime(v));
    }
    m_computed = m_labels;
}

template <> std::u16string KvAxisLabels<__int64>::AbsoluteTime(__int64 v) const {
    if (!m_timeConverter)
        return {};
    BSTR text = nullptr;
    if (FAILED(m_timeConverter->FormatFileTime(v, &text)))
        return {};
    // The length comes from the BSTR itself, and is 0 for null. The text is copied before the
    // string, which this caller owns, is freed.
    std::u16string out(text ? text : u"", SysStringLen(text));
    SysFreeString(text);
    return out;
}

// The member bodies live only in this source file, so these two instantiations are what other
// files link against. They must follow the specializations above.
template class KvAxisLabels<double>;
template class KvAxisLabels<__int64>;
