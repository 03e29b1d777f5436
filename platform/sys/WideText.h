// Conversions between UTF-8 and the UTF-16 wide strings of the desktop API. Unpaired surrogates
// survive a round trip (they are written as three-byte sequences); invalid UTF-8 bytes become
// U+FFFD.
#pragma once

#include "plotvia/WinTypes.h"

#include <string>
#include <string_view>

std::u16string WideFromUtf8(std::string_view text);
// Appends one code point as UTF-8 (a lone surrogate as its three bytes).
void AppendUtf8(std::string& out, char32_t c);
std::string Utf8FromWide(std::u16string_view text);
// Length of a null-terminated wide string (0 for null).
std::size_t WideLength(LPCWSTR text);
// The text of a null-terminated wide string ("" for null).
std::u16string WideString(LPCWSTR text);
