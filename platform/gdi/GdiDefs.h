// Constants and plain records of the drawing device. Values keep their published numbers so that
// code written against the desktop drawing interface reads and behaves the same here.
#pragma once

#include "plotvia/WinTypes.h"

// ---- pens ---------------------------------------------------------------------------------------
constexpr int PS_SOLID = 0;
// Line styles are consecutive numbers, not flags: PS_DASHDOT equals PS_DASH | PS_DOT. Mask the
// style out, then compare for equality.
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
// Separates the line style from the pen type above it: PS_GEOMETRIC | PS_DOT is 0x00010002, and
// masking leaves 2.
constexpr int PS_STYLE_MASK = 0x0000000F;
// Zero, so it cannot be tested with a bitwise and; a pen is cosmetic when the PS_GEOMETRIC bit is
// absent.
constexpr int PS_COSMETIC = 0x00000000;
constexpr int PS_GEOMETRIC = 0x00010000;

// ---- brushes ------------------------------------------------------------------------------------
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
// Another name for the same value, so a switch may list only one of the two; both would be
// duplicate cases.
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;

// Hatch numbers go into lbHatch and have meaning only with BS_HATCHED.
constexpr int HS_HORIZONTAL = 0; // -----
constexpr int HS_VERTICAL = 1;   // |||||
constexpr int HS_FDIAGONAL = 2;  // \\\\\ (falls left to right)
constexpr int HS_BDIAGONAL = 3;  // ///// (rises left to right)
constexpr int HS_CROSS = 4;      // +++++
constexpr int HS_DIAGCROSS = 5;  // xxxxx

// ---- raster operations of pens and brushes (binary)
// -----------------------------------------------
constexpr int R2_BLACK = 1;
// Each code is one more than a four-bit truth table whose bit number is 2 * pen + destination.
// R2_COPYPEN is 13, and 12 is binary 1100: set exactly where the pen bit is 1. R2_XORPEN is 7, and
// 6 is 0110: set where the two differ. The codes must therefore keep their order.
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// ---- raster operations of block transfers (ternary)
// ----------------------------------------------
constexpr DWORD SRCCOPY = 0x00CC0020;
// Bits 16 to 23 hold the truth table, which follows from combining pattern F0, source CC and
// destination AA. SRCPAINT is CC | AA = EE, SRCAND is CC & AA = 88 and SRCINVERT is CC ^ AA = 66.
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD NOTSRCCOPY = 0x00330008;
// The inverse of AA is 55, so the result does not depend on the source. The same holds for the
// four codes below, which makes them usable where there is no source device, as in PatBlt.
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// ---- mapping modes ------------------------------------------------------------------------------
constexpr int MM_TEXT = 1;
// From here to MM_TWIPS a logical unit has a fixed physical size, so the scale depends on the
// device resolution. A twip is 1/1440 inch: at 96 dots per inch, 15 twips make one pixel.
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
// In this mode and the next the program chooses the extents; MM_ISOTROPIC keeps both axes at the
// same scale, MM_ANISOTROPIC lets them differ.
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;

// ---- background modes, fill modes ---------------------------------------------------------------
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
// The two differ where an outline overlaps itself: in a five-pointed star drawn in one stroke,
// ALTERNATE leaves the centre empty and WINDING fills it.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// ---- text alignment -----------------------------------------------------------------------------
constexpr UINT TA_NOUPDATECP = 0;
// Alignment packs three fields into one value: this bit, the horizontal choice in bits 1 and 2,
// and the vertical choice in bits 3 and 4. The zero names are the defaults and cannot be tested as
// bits.
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
// Contains the TA_RIGHT bit, so mask with TA_CENTER and compare; testing value & TA_RIGHT alone
// would also accept centred text.
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
// Contains the TA_BOTTOM bit (24 is 16 + 8), so the vertical field needs the same mask and
// compare.
constexpr UINT TA_BASELINE = 24;

// ---- text output options ------------------------------------------------------------------------
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

// ---- formatted text -----------------------------------------------------------------------------
constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
// Unlike the TA_ values, the nonzero DT_ values are separate bits; left and top are what remains
// when no other alignment bit is set.
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_NOCLIP = 0x00000100;
// Asks DrawTextW to measure into the rectangle instead of drawing.
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;

// ---- stock objects ------------------------------------------------------------------------------
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
// Number 9 is not assigned, so a table indexed by stock number needs a gap there.
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;

// ---- object types (GetObjectType) ---------------------------------------------------------------
constexpr DWORD OBJ_PEN = 1;
// Types start at 1, which leaves 0 free to mean every kind in GdiLiveObjectCount. The numbers have
// gaps at 4 and 9.
constexpr DWORD OBJ_BRUSH = 2;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_PAL = 5;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_REGION = 8;
constexpr DWORD OBJ_MEMDC = 10;

// ---- regions ------------------------------------------------------------------------------------
constexpr int RGN_ERROR = 0;
// An empty region is still a success: only RGN_ERROR is zero, so a plain truth test detects
// failure, not emptiness.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
// Combine modes are arguments, while the values above are results; the numbers overlap, so the two
// sets must not be mixed.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// ---- device capabilities ------------------------------------------------------------------------
constexpr int TECHNOLOGY = 2;
// Sizes are in millimetres, whereas HORZRES and VERTRES are in pixels.
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
// This and DT_RASPRINTER are answers to the TECHNOLOGY query, not indices, and have nothing to do
// with the DT_ text flags despite the prefix. RC_PALETTE is likewise a bit within the RASTERCAPS
// answer.
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
constexpr int RC_PALETTE = 0x0100;

// ---- system colours -----------------------------------------------------------------------------
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_DESKTOP = COLOR_BACKGROUND;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
// As an automation colour this is 0x8000000F: 0x80 in the high byte marks a system colour and the
// low part is the index, 15.
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
// Index 25 is skipped, so a table covering the indices up to COLOR_MENUBAR needs 31 slots, one of
// them without a name here.
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;

// ---- fonts --------------------------------------------------------------------------------------
constexpr int LF_FACESIZE = 32;
// FontEngine::Get treats this as FW_NORMAL.
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_MEDIUM = 500;
// The lowest weight at which FontEngine::Get thickens a face that has no bold style of its own.
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_STRING_PRECIS = 1;
constexpr BYTE OUT_CHARACTER_PRECIS = 2;
constexpr BYTE OUT_STROKE_PRECIS = 3;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_CHARACTER_PRECIS = 1;
constexpr BYTE CLIP_STROKE_PRECIS = 2;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
// The one quality value FontEngine::Get distinguishes: it selects one-bit rendering and a separate
// cache entry.
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
// Families occupy the high four bits and pitch the low two, so one byte carries both: FF_SWISS |
// VARIABLE_PITCH is 0x22.
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;

// ---- records ------------------------------------------------------------------------------------
struct LOGPEN {
    UINT lopnStyle = PS_SOLID;
    POINT lopnWidth{}; // x is the width; y is ignored
    COLORREF lopnColor = 0;
};
using LPLOGPEN = LOGPEN*;

// The style decides how the other fields are read. lbHatch is pointer-sized because it holds an
// HS_ number for a hatched brush but a bitmap handle for a pattern brush.
struct LOGBRUSH {
    UINT lbStyle = BS_SOLID;
    COLORREF lbColor = 0;
    ULONG_PTR lbHatch = 0;
};
using LPLOGBRUSH = LOGBRUSH*;

struct LOGFONTW {
    // The sign convention is the one SetMetrics applies to deviceHeight, which FontEngine::Get
    // takes as a separate argument in device pixels instead of reading this field.
    LONG lfHeight = 0; // < 0: character height, > 0: cell height, 0: default
    LONG lfWidth = 0;
    LONG lfEscapement = 0; // tenths of a degree, counter-clockwise
    LONG lfOrientation = 0;
    LONG lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = DEFAULT_CHARSET;
    BYTE lfOutPrecision = OUT_DEFAULT_PRECIS;
    BYTE lfClipPrecision = CLIP_DEFAULT_PRECIS;
    BYTE lfQuality = DEFAULT_QUALITY;
    BYTE lfPitchAndFamily = DEFAULT_PITCH;
    // The size counts the terminator, leaving 31 units for the name itself.
    WCHAR lfFaceName[LF_FACESIZE] = {};
};
using LPLOGFONTW = LOGFONTW*;

// Red comes first here, as in the low byte of a COLORREF, while surface pixels are 0x00RRGGBB:
// pure red is 0x000000FF as a COLORREF but 0x00FF0000 as a pixel.
struct PALETTEENTRY {
    BYTE peRed = 0;
    BYTE peGreen = 0;
    BYTE peBlue = 0;
    BYTE peFlags = 0;
};

// A logical palette; callers allocate room for palNumEntries entries after the header.
struct LOGPALETTE {
    WORD palVersion = 0x300;
    WORD palNumEntries = 0;
    // The one element declared is already part of sizeof(LOGPALETTE), so 256 entries take 8 + 255
    // * 4 = 1028 bytes.
    PALETTEENTRY palPalEntry[1];
};
using LPLOGPALETTE = LOGPALETTE*;

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    // Bytes from one row to the next; at 32 bits a pixel, a row 10 pixels wide takes 40.
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 32;
    void* bmBits = nullptr;
};

struct TEXTMETRICW {
    // Equals ascent plus descent; internal leading lies within it, external leading is extra space
    // between lines.
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 96;
    LONG tmDigitizedAspectY = 96;
    WCHAR tmFirstChar = 0x20;
    WCHAR tmLastChar = 0xFFFC;
    WCHAR tmDefaultChar = 0x1F;
    WCHAR tmBreakChar = 0x20;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};

struct DRAWTEXTPARAMS {
    // Records the structure's own size; sizeof works here because a default member initialiser is
    // evaluated with the type complete.
    UINT cbSize = sizeof(DRAWTEXTPARAMS);
    int iTabLength = 0;
    int iLeftMargin = 0;
    int iRightMargin = 0;
    UINT uiLengthDrawn = 0;
};
using LPINT = int*;
