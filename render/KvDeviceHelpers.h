// Colour and size helpers shared by the primitives and the model objects that feed them.
#pragma once

#include "plotvia/WinTypes.h"

class CDC;
class CFont;
struct LOGFONTW;

// An automation colour as the palette-relative device colour (flag 0x02000000) that trends,
// datasets, bars and markers store; an untranslatable colour gives black.
COLORREF PaletteDeviceColor(OLE_COLOR color);
// The device's nearest colour, except that white comes out black on a printer.
COLORREF NearestDeviceColor(CDC* pDC, COLORREF color);
// A screen pixel height in tenths of a point (for point-size printer fonts).
int PixelsToDecipoints(int pixels);
// Creates the font lf describes in device pixels at the same size in the device's logical units
// (its width and height converted as a size); false when it cannot be made.
bool CreateLogicalFont(CDC* pDC, LOGFONTW lf, CFont& font);
