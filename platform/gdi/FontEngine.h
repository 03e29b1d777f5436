// Fonts for the device: a LOGFONTW description resolved through fontconfig to an installed face
// and rendered with FreeType at one device pixel size, with its glyphs cached. A face that cannot
// be found falls back to any sans face; with no usable face at all the font still measures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/GdiDefs.h"

struct FontGlyph {
    int left = 0; // from the pen position to the bitmap's left edge
    int top = 0;  // from the baseline up to the bitmap's top edge
    int width = 0;
    int height = 0;
    int advance = 0; // whole pixels
    std::vector<std::uint8_t> alpha;
};

class FontFace {
public:
    // ---- metrics, device pixels ----
    int ascent = 0;
    int descent = 0;
    int height = 0; // ascent + descent
    int internalLeading = 0;
    int averageWidth = 0;
    int maxWidth = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    // ---- the face behind it, for devices that draw outlines (empty file: none installed) ----
    std::string file;
    int faceIndex = 0;
    std::string family; // as fontconfig names the face found
    int em = 0;         // the em in device pixels the glyphs are made at
    bool syntheticBold = false;
    bool syntheticOblique = false;
    unsigned GlyphIndex(char32_t cp) const; // 0 when the face has no glyph for cp

    const FontGlyph& Glyph(char32_t cp);
    int Advance(char32_t cp) { return Glyph(cp).advance; }

    struct Impl;
    std::unique_ptr<Impl> impl;
    FontFace();
    ~FontFace();

private:
    std::unordered_map<char32_t, FontGlyph> glyphs_;
};

class FontEngine {
public:
    // deviceHeight < 0: character (em) height; > 0: cell height, both in device pixels.
    static FontFace* Get(const LOGFONTW& lf, int deviceHeight);
};
