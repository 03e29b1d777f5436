// Colour and size helpers shared by the primitives.
#pragma once

#include "platform/sys/WinTypes.h"

class CDC;

// The device's nearest colour, except that white comes out black on a printer.
COLORREF NearestDeviceColor(CDC* pDC, COLORREF color);
// A screen pixel height in tenths of a point (for point-size printer fonts).
int PixelsToDecipoints(int pixels);
