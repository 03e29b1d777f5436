// A linear mapping between a device range and a logical range of one axis. Low and high name the
// two ends, not an order: a reversed axis has low > high on one side. Results truncate toward zero
// and values outside the ranges extrapolate.
#pragma once

#include "platform/ole/CObject.h"
#include "plotvia/WinTypes.h"

template <typename TDevice, typename TLogical> class KvValueScale : public CObject {
public:
    // ---- construction: all four ends start at 0 -------------------------------------------
    KvValueScale() = default;
    ~KvValueScale() override = default;

    // ---- device range -------------------------------------------------------------------
    virtual void SetDeviceLow(TDevice v);
    virtual void SetDeviceHigh(TDevice v);
    virtual void SetDeviceRange(TDevice low, TDevice high);
    virtual TDevice GetDeviceLow() const;
    virtual TDevice GetDeviceHigh() const;
    virtual void GetDeviceRange(TDevice& low, TDevice& high) const;

    // ---- logical range ------------------------------------------------------------------
    virtual void SetLogicalLow(TLogical v);
    virtual void SetLogicalHigh(TLogical v);
    virtual void SetLogicalRange(TLogical low, TLogical high);
    virtual TLogical GetLogicalLow() const;
    virtual TLogical GetLogicalHigh() const;
    virtual void GetLogicalRange(TLogical& low, TLogical& high) const;

    // ---- conversions; the ranges are read through the getters above, so a derived scale
    // may supply its own ranges. A degenerate source range yields the other range's low end.
    virtual TLogical DeviceToLogical(TDevice d) const;
    virtual bool TryDeviceToLogical(TDevice d, TLogical& out) const;
    virtual TDevice LogicalToDevice(TLogical v) const;
    virtual bool TryLogicalToDevice(TLogical v, TDevice& out) const;

private:
    TDevice m_deviceLow{};
    TDevice m_deviceHigh{};
    TLogical m_logicalLow{};
    TLogical m_logicalHigh{};
};

extern template class KvValueScale<int, int>;
