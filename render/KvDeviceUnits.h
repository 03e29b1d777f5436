// The device-unit conventions every primitive follows: pixel sizes converted to logical units,
// the axis-flip test, and the one-pixel extension of rectangles on their on-screen right and
// bottom edges.
#pragma once

#include "plotvia/WinTypes.h"

class CDC;

class KvDeviceUnits {
public:
    // One device pixel in logical units (never negative).
    static SIZE OnePixel(CDC* pDC);
    // A horizontal pixel length in logical units (pen widths).
    static int PixelsToLogicalX(CDC* pDC, int pixels);
    // An axis is flipped when its viewport and window extents have different signs.
    static bool IsFlippedX(CDC* pDC);
    static bool IsFlippedY(CDC* pDC);
    // Grows rect by one pixel on its on-screen right and bottom edges.
    static void ExtendByOnePixel(CDC* pDC, RECT& rect);
    // Hundredths of an inch to device pixels along x / y (LOGPIXELSX / LOGPIXELSY).
    static int HundredthsToPixelsX(CDC* pDC, int hundredths);
    static int HundredthsToPixelsY(CDC* pDC, int hundredths);
    // A capability of the screen (LOGPIXELSX, LOGPIXELSY ...), for scaling to a printer.
    static int ScreenCaps(int index);
};
