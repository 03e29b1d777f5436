// A device of the desktop window with the standard font selected, for measuring label and
// annotation texts before anything is drawn.
#pragma once

#include "plotvia/WinTypes.h"

#include <string>

class CDC;
class CWnd;
class KvStdDCHelper;

class KvMeasuringDevice {
public:
    KvMeasuringDevice();
    ~KvMeasuringDevice();
    KvMeasuringDevice(const KvMeasuringDevice&) = delete;
    KvMeasuringDevice& operator=(const KvMeasuringDevice&) = delete;

    // Whether a device could be had.
    bool Valid() const { return m_dc != nullptr; }
    // 0 x 0 when no device could be had.
    SIZE Extent(const std::u16string& text) const;

private:
    CWnd* m_window;
    CDC* m_dc;
    KvStdDCHelper* m_helper = nullptr;
};
