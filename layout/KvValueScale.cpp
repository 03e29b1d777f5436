/*
 * Converts a coordinate linearly between the two ranges of one axis: its distance from the low end
 * of the source range becomes a ratio, which is then applied to the span of the target range. The
 * pair setters, pair getters and conversions all go through the virtual single-end accessors, so
 * overriding one of those changes them too. All ends start at zero, so a conversion returns the
 * target's low end until both ranges are set.
 */
#include "layout/KvValueScale.h"

#include <exception>
#include <limits>
#include <type_traits>

template <typename D, typename L> void KvValueScale<D, L>::SetDeviceLow(D v) {
    m_deviceLow = v;
}
template <typename D, typename L> void KvValueScale<D, L>::SetDeviceHigh(D v) {
    m_deviceHigh = v;
}
template <typename D, typename L> void KvValueScale<D, L>::SetDeviceRange(D low, D high) {
    SetDeviceLow(low);
    SetDeviceHigh(high);
}
template <typename D, typename L> D KvValueScale<D, L>::GetDeviceLow() const {
    return m_deviceLow;
}
template <typename D, typename L> D KvValueScale<D, L>::GetDeviceHigh() const {
    return m_deviceHigh;
}
template <typename D, typename L> void KvValueScale<D, L>::GetDeviceRange(D& low, D& high) const {
    low = GetDeviceLow();
    high = GetDeviceHigh();
}

template <typename D, typename L> void KvValueScale<D, L>::SetLogicalLow(L v) {
    m_logicalLow = v;
}
template <typename D, typename L> void KvValueScale<D, L>::SetLogicalHigh(L v) {
    m_logicalHigh = v;
}
template <typename D, typename L> void KvValueScale<D, L>::SetLogicalRange(L low, L high) {
    SetLogicalLow(low);
    SetLogicalHigh(high);
}
template <typename D, typename L> L KvValueScale<D, L>::GetLogicalLow() const {
    return m_logicalLow;
}
template <typename D, typename L> L KvValueScale<D, L>::GetLogicalHigh() const {
    return m_logicalHigh;
}
template <typename D, typename L> void KvValueScale<D, L>::GetLogicalRange(L& low, L& high) const {
    low = GetLogicalLow();
    high = GetLogicalHigh();
}

namespace {

// A result beyond an integer type's range saturates at its ends (not a number: the low end).
template <typename T> T Converted(double v) {
    if constexpr (std::is_integral_v<T>) {
        // The negated comparison also catches NaN, which fails every comparison. Casting NaN or an
        // out-of-range double to an integer is undefined behaviour, so both ends must be dealt
        // with before the cast.
        if (!(v > static_cast<double>(std::numeric_limits<T>::min())))
            return std::numeric_limits<T>::min();
        if (v >= static_cast<double>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
    }
    return static_cast<T>(v);
}

} // namespace

// Everything is computed in double precision (exact for 32-bit ends, so no intermediate can
// overflow) and the result is truncated toward zero by the conversion back, saturating at the
// ends of the type.
template <typename D, typename L> L KvValueScale<D, L>::DeviceToLogical(D d) const {
    D dLow = GetDeviceLow();
    D dHigh = GetDeviceHigh();
    L lLow = GetLogicalLow();
    // Prevents a division by zero, for example when a client area one pixel wide gives the device
    // range 0..0.
    if (dLow == dHigh)
        return lLow;
    // With device 0..499 and logical 0..5000, d = 250 gives 250 / 499 * 5000 = 2505.01, hence
    // 2505.
    double ratio = (static_cast<double>(d) - dLow) / (static_cast<double>(dHigh) - dLow);
    double result = lLow + (static_cast<double>(GetLogicalHigh()) - lLow) * ratio;
    return Converted<L>(result);
}

template <typename D, typename L> D KvValueScale<D, L>::LogicalToDevice(L v) const {
    L lLow = GetLogicalLow();
    L lHigh = GetLogicalHigh();
    D dLow = GetDeviceLow();
    if (lLow == lHigh)
        return dLow;
    // A round trip can lose a unit because both directions truncate: on the ranges 0..499 and
    // 0..5000, device 250 becomes logical 2505, which comes back as 249.999 and so 249.
    double ratio = (static_cast<double>(v) - lLow) / (static_cast<double>(lHigh) - lLow);
    double result = dLow + (static_cast<double>(GetDeviceHigh()) - dLow) * ratio;
    return Converted<D>(result);
}

template <typename D, typename L> bool KvValueScale<D, L>::TryDeviceToLogical(D d, L& out) const {
    try {
        // The assignment happens only after the conversion has returned, so out keeps its old
        // value when an overridden getter or conversion throws.
        out = DeviceToLogical(d);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

template <typename D, typename L> bool KvValueScale<D, L>::TryLogicalToDevice(L v, D& out) const {
    try {
        out = LogicalToDevice(v);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The header declares this instantiation extern and the member bodies are visible only here, so
// using another pair of types needs its own instantiation in this file.
template class KvValueScale<int, int>;
