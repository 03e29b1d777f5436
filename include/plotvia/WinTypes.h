// Basic value types shared by the whole platform layer and the chart: integer widths, handles,
// points and rectangles, colours, status codes and identifiers. Names and widths follow the desktop
// API the chart is written against; wide strings are UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- integer types -------------------------------------------------------------------------
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
// The 64-bit integers are `long long`, a type of their own beside `long` (also 64 bits here),
// so that automation sends them as VT_I8 / VT_UI8 while interfaces written with `long` keep
// their 32-bit VT_I4.
using LONGLONG = long long;
using ULONGLONG = unsigned long long;
using __int64 = long long;
using BOOL = int;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// ---- characters and strings (UTF-16) ----------------------------------------------------------
using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPCSTR = const char*;

// ---- handles: opaque pointers, each backend defines the structure behind them ------------------
#define PLOTVIA_DECLARE_HANDLE(name)                                                               \
    struct name##__;                                                                               \
    using name = name##__*
// Each handle gets a structure type of its own, so the compiler rejects a brush passed where a pen
// is expected. That also holds for HGDIOBJ, which a pen, brush or font reaches only through a
// cast.
PLOTVIA_DECLARE_HANDLE(HWND);
PLOTVIA_DECLARE_HANDLE(HDC);
PLOTVIA_DECLARE_HANDLE(HGDIOBJ);
PLOTVIA_DECLARE_HANDLE(HPEN);
PLOTVIA_DECLARE_HANDLE(HBRUSH);
PLOTVIA_DECLARE_HANDLE(HFONT);
PLOTVIA_DECLARE_HANDLE(HRGN);
PLOTVIA_DECLARE_HANDLE(HBITMAP);
PLOTVIA_DECLARE_HANDLE(HPALETTE);
PLOTVIA_DECLARE_HANDLE(HCURSOR);
PLOTVIA_DECLARE_HANDLE(HICON);
PLOTVIA_DECLARE_HANDLE(HINSTANCE);
PLOTVIA_DECLARE_HANDLE(HMENU);
PLOTVIA_DECLARE_HANDLE(HKEY);
#undef PLOTVIA_DECLARE_HANDLE
using HMODULE = HINSTANCE;

// ---- geometry -------------------------------------------------------------------------------
struct POINT {
    LONG x = 0;
    LONG y = 0;
};
struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};
using LPPOINT = POINT*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPSIZE = SIZE*;

// ---- word packing ---------------------------------------------------------------------------
constexpr WORD LOWORD(DWORD_PTR v) {
    // The mask keeps bits 0 to 15, so whatever a 64-bit argument holds above them is dropped.
    return static_cast<WORD>(v & 0xFFFF);
}
// Takes bits 16 to 31, not the top of a 64-bit value: the sign bits that MAKELPARAM may spread
// above bit 31 do not show here.
constexpr WORD HIWORD(DWORD_PTR v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
constexpr LONG MAKELONG(WORD lo, WORD hi) {
    // Both halves are widened to unsigned 32 bits first; a WORD would otherwise be promoted to
    // int, and shifting 0x8000 or more by 16 would leave its range. MAKELONG(1, 0xFFFF) has the
    // bits 0xFFFF0001, which read as -65535.
    return static_cast<LONG>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
    // The LONG is sign-extended where LPARAM has 64 bits, so a high word of 0x8000 or more gives a
    // negative value. LOWORD and HIWORD still return the two words unchanged.
    return static_cast<LPARAM>(MAKELONG(lo, hi));
}
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) {
    // The step through DWORD keeps the upper half of a 64-bit WPARAM zero: a high word of 0x8000
    // gives 0x80000000, not a sign-extended value.
    return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(lo, hi)));
}
constexpr int GET_X_LPARAM(LPARAM lp) {
    // The cast to SHORT restores the sign of a coordinate packed as a word: 0xFFFB becomes -5,
    // where LOWORD alone would give 65531.
    return static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp)));
}
constexpr int GET_Y_LPARAM(LPARAM lp) {
    // Signed for the same reason as the x coordinate.
    return static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lp)));
}

// ---- colours: COLORREF is 0x00BBGGRR; OLE_COLOR may name a system colour (high byte 0x80) -----
using COLORREF = DWORD;
using OLE_COLOR = DWORD;
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    // Red goes into the lowest byte: RGB(0x12, 0x34, 0x56) is 0x563412, the reverse of the usual
    // web notation.
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) {
    // The high byte sets this value apart from the plain RGB of the same channels, so the two
    // compare unequal although GetRValue, GetGValue and GetBValue agree on both.
    return 0x02000000u | RGB(r, g, b);
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}
// RGB leaves the high byte zero, so no colour it makes can equal this marker.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

// ---- time -----------------------------------------------------------------------------------
// File time: 100-nanosecond ticks since 1 January 1601, as two 32-bit halves, low half first.
struct FILETIME {
    // To compute with the time, join the halves as (high << 32) | low in 64 bits.
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};
// Automation date: days since 30 December 1899.
using DATE = double;

// ---- automation scalars ---------------------------------------------------------------------
using VARIANT_BOOL = SHORT;
// True has all bits set, so it differs from TRUE, which is 1. Test against VARIANT_FALSE rather
// than comparing with TRUE.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;
using DISPID = LONG;
using MEMBERID = DISPID;
using LCID = DWORD;
using VARTYPE = USHORT;
using SCODE = LONG;
using HRESULT = LONG;

// ---- identifiers ----------------------------------------------------------------------------
struct GUID {
    DWORD Data1 = 0;
    WORD Data2 = 0;
    WORD Data3 = 0;
    BYTE Data4[8] = {};
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
// Compares field by field; two identifiers are equal only when all 16 bytes agree.
inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}
inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    return a == b;
}
inline bool IsEqualIID(REFIID a, REFIID b) {
    return a == b;
}
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) {
    return a == b;
}
