/*
 * Turns a font description and a device pixel height into a cached face that can be measured and
 * rasterised. FontEngine::Get builds the cache key and, on a miss, has fontconfig pick a font
 * file, opens it with FreeType, notes which styles must be synthesised and computes the metrics.
 * Only then is the face handed out, because FontFace::Glyph relies on the pixel size and average
 * width set in that step. Glyphs are rendered on first request and kept with their face. If no
 * face opens, the same path still yields usable metrics and blank glyphs.
 */
#include "platform/gdi/FontEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

// Owns the FreeType face and closes it on destruction. FontFace keeps it behind a unique_ptr, so
// FreeType types stay out of the header.
struct FontFace::Impl {
    FT_Face face = nullptr;
    bool mono = false;
    bool emboldenNeeded = false;
    bool obliqueNeeded = false;
    int em = 0;
    ~Impl() {
        if (face)
            FT_Done_Face(face);
    }
};

// Constructor and destructor are defined here because unique_ptr needs the complete Impl to
// destroy it, and the header only declares that type.
FontFace::FontFace() : impl(std::make_unique<Impl>()) {}
FontFace::~FontFace() = default;

namespace {
// One FreeType library serves every face. It is not shut down, so faces still in Get's static
// cache can be closed at exit. A failed start is remembered as null and not retried.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            l = nullptr;
        return l;
    }();
    return lib;
}

// Stops at the terminator or after LF_FACESIZE units, so a name that fills the array needs no
// terminator. For example, U+00E9 becomes the bytes C3 A9.
std::string Utf8(const WCHAR* s) {
    std::string out;
    for (int i = 0; i < LF_FACESIZE && s[i]; ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The file and face index fontconfig matches for a family, weight and slant.
bool Match(const std::string& family, int weight, bool italic, std::string* file, int* index,
           std::string* foundFamily) {
    // Initialisation runs once; if it fails, every later match fails too.
    static bool ready = [] {
        bool ok = FcInit() == FcTrue;
        if (ok)
            std::atexit([] { FcFini(); }); // lets leak checkers see fontconfig's caches freed
        return ok;
    }();
    if (!ready)
        return false;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Fontconfig has its own weight scale, so 400 must be converted (it becomes 80) before the
    // comparison. The clamp keeps odd LOGFONTW weights within the OpenType range.
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Both substitutions must precede FcFontMatch: the first applies the configured aliases and
    // rules, the second fills in properties the pattern leaves unset.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    // The match is the nearest font, not necessarily the requested family or style, which is why
    // the family found is reported back and Get checks the style flags afterwards.
    FcPattern* found = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    bool ok = false;
    if (found) {
        // The path and name point into the matched pattern, so they are copied out before it is
        // destroyed. A missing index leaves 0.
        FcChar8* path = nullptr;
        int idx = 0;
        if (FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch) {
            FcPatternGetInteger(found, FC_INDEX, 0, &idx);
            *file = reinterpret_cast<const char*>(path);
            *index = idx;
            FcChar8* name = nullptr;
            if (FcPatternGetString(found, FC_FAMILY, 0, &name) == FcResultMatch)
                *foundFamily = reinterpret_cast<const char*>(name);
            ok = true;
        }
        FcPatternDestroy(found);
    }
    return ok;
}

FT_Face OpenFace(const std::string& family, int weight, bool italic, FontFace* f) {
    if (!Library())
        return nullptr;
    // A second attempt with the generic family covers a first match that cannot be opened or is
    // not scalable. The fields of f are written only for the face that is returned.
    for (const std::string& name : {family, std::string("sans-serif")}) {
        std::string file, found;
        int index = 0;
        FT_Face face = nullptr;
        if (Match(name, weight, italic, &file, &index, &found) &&
            FT_New_Face(Library(), file.c_str(), index, &face) == 0) {
            if (FT_IS_SCALABLE(face)) {
                f->file = file;
                f->faceIndex = index;
                f->family = found;
                return face;
            }
            FT_Done_Face(face);
        }
    }
    return nullptr;
}

// A positive height is the whole cell, a negative one the em, and 0 becomes a 16 pixel cell. With
// 2048 units per em, ascent 1854 and descent 434, a height of 16 gives em 14, ascent 13, descent 3
// and leading 2; -16 gives em 16, ascent 14, descent 3 and leading 1.
void SetMetrics(FontFace& f, int deviceHeight) {
    FT_Face face = f.impl->face;
    int request = deviceHeight == 0 ? 16 : deviceHeight;
    int want = std::abs(request);
    if (!face) { // nothing installed: plausible metrics, empty glyphs
        f.ascent = (want * 4 + 2) / 5;
        f.descent = want - f.ascent;
        f.height = want;
        f.impl->em = want;
        f.averageWidth = std::max(1, want / 2);
        f.maxWidth = want;
        return;
    }
    double upem = face->units_per_EM ? face->units_per_EM : 2048;
    double a = face->ascender, d = -face->descender;
    // The OS/2 Windows ascent and descent replace the face's general ones unless both are zero.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)))
        if (os2->usWinAscent + os2->usWinDescent > 0)
            a = os2->usWinAscent, d = os2->usWinDescent;
    if (a + d <= 0)
        a = upem * 0.8, d = upem * 0.2;
    int em = want;
    if (request > 0) { // cell height: ascent and descent add up to it
        em = std::max(1, static_cast<int>(std::lround(want * upem / (a + d))));
        f.ascent = static_cast<int>(std::lround(want * a / (a + d)));
        // Taken as the remainder, not rounded separately, so that the two parts add up to the
        // requested cell exactly.
        f.descent = want - f.ascent;
    } else {
        f.ascent = static_cast<int>(std::lround(a * em / upem));
        f.descent = static_cast<int>(std::lround(d * em / upem));
    }
    f.height = f.ascent + f.descent;
    f.internalLeading = std::max(0, f.height - em);
    f.impl->em = em;
    // Sets the size at which Glyph will load outlines; a width of 0 means the same as the height.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em));
    double avg = 0;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)))
        avg = os2->xAvgCharWidth * em / upem;
    f.averageWidth = std::max(1, static_cast<int>(std::lround(avg > 0 ? avg : em / 2.0)));
    f.maxWidth = std::max(f.averageWidth,
                          static_cast<int>(std::lround(face->max_advance_width * em / upem)));
}

using Key = std::tuple<std::string, int, bool, int, bool>;
} // namespace

// The returned reference survives later insertions, since unordered_map does not move its elements
// when it rehashes. A character the face lacks loads glyph 0, the face's missing-glyph shape.
const FontGlyph& FontFace::Glyph(char32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end())
        return it->second;
    FontGlyph g;
    FT_Face face = impl->face;
    FT_Int32 flags = impl->mono ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) : FT_LOAD_DEFAULT;
    if (face && FT_Load_Char(face, cp, flags) == 0) {
        FT_GlyphSlot slot = face->glyph;
        // Synthetic styles change the outline, and emboldening can widen the advance, so both come
        // before the advance is read and the glyph is rendered.
        if (impl->emboldenNeeded)
            FT_GlyphSlot_Embolden(slot);
        if (impl->obliqueNeeded)
            FT_GlyphSlot_Oblique(slot);
        // Advances are in 1/64 pixel; adding 32 rounds to the nearest, so 544 (8.5 pixels) gives
        // 9.
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (FT_Render_Glyph(slot, impl->mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bm = slot->bitmap;
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.width = static_cast<int>(bm.width);
            g.height = static_cast<int>(bm.rows);
            g.alpha.resize(static_cast<std::size_t>(g.width) * g.height);
            for (int y = 0; y < g.height; ++y) {
                // Rows are found through the pitch, which may include padding or be negative,
                // while alpha is packed at exactly width bytes a row. The copy is needed because
                // the next load reuses the slot.
                const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
                for (int x = 0; x < g.width; ++x) {
                    // Monochrome rows hold eight pixels a byte, leftmost in the high bit: x = 10
                    // reads bit 5 of byte 1. Set bits become 255, so users of alpha see one
                    // format.
                    std::uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO
                                         ? ((row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0)
                                         : row[x];
                    g.alpha[static_cast<std::size_t>(y) * g.width + x] = v;
                }
            }
        }
    } else {
        g.advance = averageWidth;
    }
    return glyphs_.emplace(cp, std::move(g)).first->second;
}

unsigned FontFace::GlyphIndex(char32_t cp) const {
    return impl->face ? FT_Get_Char_Index(impl->face, cp) : 0;
}

// The cache owns the result and drops no entry while running, so callers keep the pointer but must
// not delete it. Each height has its own FontFace, because the metrics and glyph bitmaps belong to
// one size.
FontFace* FontEngine::Get(const LOGFONTW& lf, int deviceHeight) {
    static std::map<Key, std::unique_ptr<FontFace>> cache;
    std::string family = Utf8(lf.lfFaceName);
    if (family.empty())
        family = "sans-serif";
    bool italic = lf.lfItalic != 0;
    // Normalised before the key is built, so "don't care" and normal weight share one entry.
    int weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : static_cast<int>(lf.lfWeight);
    bool mono = lf.lfQuality == NONANTIALIASED_QUALITY;
    Key key{family, weight, italic, deviceHeight, mono};
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second.get();
    auto f = std::make_unique<FontFace>();
    f->impl->face = OpenFace(family, weight, italic, f.get());
    f->impl->mono = mono;
    f->weight = weight;
    f->italic = italic;
    if (FT_Face face = f->impl->face) {
        // Embolden only when a weight of 600 or more was asked for and the matched face is not
        // already bold; otherwise the strokes would be thickened twice.
        f->impl->emboldenNeeded =
            weight >= FW_SEMIBOLD && !(face->style_flags & FT_STYLE_FLAG_BOLD);
        f->impl->obliqueNeeded = italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
        f->syntheticBold = f->impl->emboldenNeeded;
        f->syntheticOblique = f->impl->obliqueNeeded;
    }
    SetMetrics(*f, deviceHeight);
    f->em = f->impl->em;
    FontFace* raw = f.get();
    cache.emplace(key, std::move(f));
    return raw;
}
