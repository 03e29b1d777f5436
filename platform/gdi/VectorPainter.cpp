/*
 * Renders the device's lines, polygons, shapes, text and pictures as cairo paths on a vector
 * target, following the pixel rules of the raster device. Constructing a painter copies clip, pen,
 * brush and colours from the device context, while the origin, the mapping and the running dash
 * counter are still read from the context at drawing time. A drawing call typically leaves early
 * when nothing can show, picks operator and colour through Source or BrushSource, builds a path
 * cut to a guard box, then fills or strokes it. Operator, source and fill rule stay set on the
 * shared cairo context, so each drawing step has to set what it depends on.
 */
#include "platform/gdi/VectorPainter.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/gdi/ColumnReducer.h"
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/VectorTarget.h"

namespace {
using i64 = std::int64_t;
constexpr double kPi = 3.14159265358979323846;

void SetRgb(cairo_t* cr, std::uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                         (rgb & 0xFF) / 255.0);
}

// cairo keeps coordinates in 24.8 fixed point: everything handed to it stays within a guard
// box around the clip, cut there exactly.
struct Guard {
    double l, t, r, b;
    bool Inside(double x, double y) const { return x >= l && x <= r && y >= t && y <= b; }
    // Pulls one coordinate to the nearest guard edge. That is exact for upright rectangles; a
    // slanted segment would change direction, so those go through ClipSegment or ClipPolygon
    // instead.
    double Clamp(double v, bool alongX) const {
        return alongX ? std::clamp(v, l, r) : std::clamp(v, t, b);
    }
};

// The margin has to exceed half the pen width. Callers in this file pass the pen width plus 16, so
// an end or edge created by cutting, with its round cap, lies outside the clip and doesn't show.
Guard GuardOf(const RECT& clip, double margin) {
    return Guard{clip.left - margin, clip.top - margin, clip.right + margin, clip.bottom + margin};
}

// The part of segment a-b inside the guard (Liang-Barsky); false when none is.
bool ClipSegment(const Guard& g, double* ax, double* ay, double* bx, double* by) {
    // The kept part runs from t0 to t1 as fractions of the segment. With guard edges at x 0 and
    // 100, a line from x -50 to 150 has dx 200: the left edge raises t0 to 50/200 = 0.25, the
    // right edge lowers t1 to 150/200 = 0.75, and the ends become 0 and 100.
    double t0 = 0, t1 = 1, dx = *bx - *ax, dy = *by - *ay;
    auto edge = [&](double p, double q) {
        // Zero p means the segment runs parallel to this edge, so there is no crossing to divide
        // for; it is kept only if it starts on the inner side or on the edge itself.
        if (p == 0)
            return q >= 0;
        double r = q / p;
        // Negative p enters the guard across this edge and can only raise t0; positive p leaves it
        // and can only lower t1. Once the two would pass each other, nothing of the segment is
        // inside.
        if (p < 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    if (!edge(-dx, *ax - g.l) || !edge(dx, g.r - *ax) || !edge(-dy, *ay - g.t) ||
        !edge(dy, g.b - *ay))
        return false;
    // The new start waits in locals because the new end is still computed from the old start;
    // writing *ax first would move the end as well.
    double x0 = *ax + t0 * dx, y0 = *ay + t0 * dy;
    *bx = *ax + t1 * dx, *by = *ay + t1 * dy;
    *ax = x0, *ay = y0;
    return true;
}

// Appends the open path through xy (x y x y ...) to cr, cut to the guard.
void PathThrough(cairo_t* cr, const Guard& g, const std::vector<double>& xy) {
    std::size_t n = xy.size() / 2;
    if (n == 1 && g.Inside(xy[0], xy[1])) {
        cairo_move_to(cr, xy[0], xy[1]);
        return;
    }
    // Consecutive kept segments share one subpath so that cairo joins them and carries the dash
    // pattern on. A dropped segment or a cut end breaks the subpath, and the next piece starts
    // with its own move.
    bool open = false; // the current point is the end of the previous kept segment
    for (std::size_t i = 0; i + 1 < n; ++i) {
        double ax = xy[2 * i], ay = xy[2 * i + 1], bx = xy[2 * i + 2], by = xy[2 * i + 3];
        bool whole = g.Inside(ax, ay) && g.Inside(bx, by);
        if (!whole && !ClipSegment(g, &ax, &ay, &bx, &by)) {
            open = false;
            continue;
        }
        // The comparison with the input point detects a start moved by ClipSegment. Extending the
        // old subpath to such a point would draw a stretch that is not in the input.
        if (!open || !(whole || (ax == xy[2 * i] && ay == xy[2 * i + 1])))
            cairo_move_to(cr, ax, ay);
        cairo_line_to(cr, bx, by);
        // Stays true only if the end was not moved, since only then does the next segment begin at
        // cairo's current point.
        open = bx == xy[2 * i + 2] && by == xy[2 * i + 3];
    }
}

// A closed polygon cut to the guard (Sutherland-Hodgman): the part inside fills the same.
std::vector<double> ClipPolygon(const Guard& g, std::vector<double> xy) {
    // Each pass cuts against one side and hands its result to the next. Edges that the cutting
    // adds run along the guard, outside the clip, so they can be stroked without showing. The
    // result may be empty.
    for (int side = 0; side < 4 && !xy.empty(); ++side) {
        auto inside = [&](double x, double y) {
            switch (side) {
            case 0:
                return x >= g.l;
            case 1:
                return x <= g.r;
            case 2:
                return y >= g.t;
            default:
                return y <= g.b;
            }
        };
        // Called only when the two ends lie on different sides of the edge, which keeps the
        // divisor from being zero. For a left edge at 0 and a line from (-10, 0) to (30, 40), t is
        // 10/40 = 0.25 and the crossing is (0, 10).
        auto cross = [&](double ax, double ay, double bx, double by, double* x, double* y) {
            double edge = side == 0 ? g.l : side == 1 ? g.r : side == 2 ? g.t : g.b;
            double t = side < 2 ? (edge - ax) / (bx - ax) : (edge - ay) / (by - ay);
            *x = side < 2 ? edge : ax + t * (bx - ax);
            *y = side < 2 ? ay + t * (by - ay) : edge;
        };
        std::vector<double> out;
        std::size_t n = xy.size() / 2;
        for (std::size_t i = 0; i < n; ++i) {
            double ax = xy[2 * i], ay = xy[2 * i + 1];
            // The modulo pairs the last vertex with the first, so the closing edge is cut like the
            // others.
            double bx = xy[2 * ((i + 1) % n)], by = xy[2 * ((i + 1) % n) + 1];
            bool ain = inside(ax, ay), bin = inside(bx, by);
            if (ain)
                out.insert(out.end(), {ax, ay});
            if (ain != bin) {
                double x, y;
                cross(ax, ay, bx, by, &x, &y);
                out.insert(out.end(), {x, y});
            }
        }
        xy = std::move(out);
    }
    return xy;
}

// cairo's face for the file FreeType draws the raster device's text from.
cairo_font_face_t* CairoFace(const FontFace& f) {
    using Key = std::tuple<std::string, int, bool, bool>;
    // Faces stay cached and the cache keeps the reference, so callers must not destroy what they
    // get. The synthetic flags belong to the key because synthesis is set on the face itself, not
    // at drawing time.
    static std::map<Key, cairo_font_face_t*> faces;
    Key key{f.file, f.faceIndex, f.syntheticBold, f.syntheticOblique};
    auto it = faces.find(key);
    if (it != faces.end())
        return it->second;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(f.file.c_str()));
    FcPatternAddInteger(pattern, FC_INDEX, f.faceIndex);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
    FcPatternDestroy(pattern);
    unsigned synth = (f.syntheticBold ? CAIRO_FT_SYNTHESIZE_BOLD : 0) |
                     (f.syntheticOblique ? CAIRO_FT_SYNTHESIZE_OBLIQUE : 0);
    if (synth)
        cairo_ft_font_face_set_synthesize(face, synth);
    // A failure is stored as null too, so a font file that cairo can't use is tried once and not
    // again for each text. Callers have to expect null.
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        face = nullptr;
    }
    faces.emplace(key, face);
    return face;
}

// Encodes one code point in one to four bytes. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80
// | 2 and 0x80 | 0x2C give E2 82 AC.
void AppendUtf8(std::string* out, char32_t c) {
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | (c >> 6));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += static_cast<char>(0xE0 | (c >> 12));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (c >> 18));
        *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A character as XML text; characters XML cannot hold become a replacement mark.
void AppendXml(std::string* out, char32_t c) {
    switch (c) {
    case '&':
        *out += "&amp;";
        return;
    case '<':
        *out += "&lt;";
        return;
    case '>':
        *out += "&gt;";
        return;
    case '"':
        *out += "&quot;";
        return;
    default:
        break;
    }
    // Tab, line feed and carriage return are the control characters allowed below 0x20. Surrogate
    // halves, U+FFFE, U+FFFF and values above U+10FFFF are replaced, since one of them would make
    // the whole SVG document malformed.
    bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c < 0xD800) ||
                   (c >= 0xE000 && c < 0xFFFE) || (c >= 0x10000 && c <= 0x10FFFF);
    AppendUtf8(out, allowed ? c : U'\uFFFD');
}

// Writes at most three decimals without trailing zeros: 12.5 gives "12.5" and 100 gives "100",
// because stripping stops at the point. Values that would round to zero are set to zero first, or
// a tiny negative one would come out as "-0".
std::string Number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", std::fabs(v) < 5e-4 ? 0.0 : v);
    std::string s = buffer;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

std::string CssRgb(std::uint32_t rgb) {
    return "rgb(" + std::to_string((rgb >> 16) & 0xFF) + "," + std::to_string((rgb >> 8) & 0xFF) +
           "," + std::to_string(rgb & 0xFF) + ")";
}

// Stops at the terminator or at LF_FACESIZE, so a name that fills the array without a terminator
// is not read past its end. The result is already escaped for XML and must not be escaped again.
std::string FaceName(const LOGFONTW& lf) {
    std::string name;
    for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i)
        AppendXml(&name, lf.lfFaceName[i]);
    return name;
}

// Copies the pixels into a new cairo surface owned by the caller. A null alpha means opaque;
// otherwise it holds one byte per pixel, rows packed without padding. On failure the surface comes
// back in its error state, so callers check the status and destroy it either way.
cairo_surface_t* ImageSurface(const PixelSurface& pixels, const std::uint8_t* alpha) {
    int w = pixels.Width(), h = pixels.Height();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
        return s;
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        const std::uint32_t* from = pixels.Row(y);
        for (int x = 0; x < w; ++x) {
            unsigned a = alpha ? alpha[std::size_t(y) * w + x] : 255;
            std::uint32_t c = from[x];
            // ARGB32 wants colours premultiplied by alpha; adding 127 rounds to nearest. A channel
            // of 200 at alpha 128 becomes (25600 + 127) / 255 = 100.
            auto pre = [a](std::uint32_t v) { return (v * a + 127) / 255; };
            row[x] = (a << 24) | (pre((c >> 16) & 0xFF) << 16) | (pre((c >> 8) & 0xFF) << 8) |
                     pre(c & 0xFF);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// Tells whether a cell of the 8 by 8 hatch tile belongs to a line; x and y must be 0 to 7. The
// lines lie so that tiles continue each other when repeated: the cell after (7, 7) on a diagonal
// is (0, 0) of the next tile. An unknown hatch has no lines.
bool HatchBit(int hatch, int x, int y) {
    switch (hatch) {
    case HS_HORIZONTAL:
        return y == 7;
    case HS_VERTICAL:
        return x == 0;
    case HS_FDIAGONAL:
        return x == y;
    case HS_BDIAGONAL:
        return x + y == 7;
    case HS_CROSS:
        return x == 0 || y == 7;
    case HS_DIAGCROSS:
        return x == y || x + y == 7;
    default:
        return false;
    }
}
} // namespace

// The context must have a vector target, as it is dereferenced here. Pen, brush and colours are
// read once, so selecting another object into the context later does not affect this painter.
VectorPainter::VectorPainter(DeviceContext& dc) : dc_(dc), target_(*dc.vector) {
    clip_ = dc.VectorClip();
    empty_ = !target_.Ok() || clip_.left >= clip_.right || clip_.top >= clip_.bottom;
    rop_ = dc.st.rop2;
    textColor_ = dc.PixelColor(dc.st.textColor);
    bkColor_ = dc.PixelColor(dc.st.bkColor);
    opaque_ = dc.st.bkMode == OPAQUE;
    if (GdiObject* pen = dc.st.pen) {
        penStyle_ = static_cast<int>(pen->pen.lopnStyle & PS_STYLE_MASK);
        penColor_ = dc.PixelColor(pen->pen.lopnColor);
        double w = std::fabs(pen->pen.lopnWidth.x * dc.ScaleX());
        // Widths under 1.5 device pixels, zero included, become the one-pixel pen; wider ones
        // round to nearest and stop at 4096. A pen of 3 units at scale 0.9 is 2.7 wide and becomes
        // 3; at scale 0.4 it is 1.2 and becomes 1.
        penWidth_ = w < 1.5 ? 1 : static_cast<int>(std::min(w, 4096.0) + 0.5);
        if (penStyle_ > PS_INSIDEFRAME)
            penStyle_ = PS_SOLID;
    } else {
        penStyle_ = PS_NULL;
    }
    UseBrush(dc.st.brush);
    if (!empty_)
        target_.UseClip(true, clip_);
}

void VectorPainter::SetExtraClip(const RECT& d) {
    // The rectangle comes in device units while clip_ is in surface pixels, hence the origin.
    // Taking the inner edge on each side means the clip can only shrink, and empty_ once set stays
    // set.
    clip_.left = std::max<LONG>(clip_.left, d.left + dc_.origin.x);
    clip_.top = std::max<LONG>(clip_.top, d.top + dc_.origin.y);
    clip_.right = std::min<LONG>(clip_.right, d.right + dc_.origin.x);
    clip_.bottom = std::min<LONG>(clip_.bottom, d.bottom + dc_.origin.y);
    empty_ = empty_ || clip_.left >= clip_.right || clip_.top >= clip_.bottom;
    if (!empty_)
        target_.UseClip(true, clip_);
}

// ---- colour and compositing -------------------------------------------------------------------

bool VectorPainter::Source(std::uint32_t rgb, int rop) {
    // Sets operator and colour together and returns false when the operation draws nothing, in
    // which case the caller must skip its fill or stroke. The operator remains on the context
    // until something replaces it.
    cairo_t* cr = target_.Cairo();
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    switch (rop) {
    case R2_NOP:
        return false;
    case R2_COPYPEN:
        break;
    case R2_XORPEN:
        // Difference gives |source - destination| per channel, which equals exclusive-or wherever
        // one of the two is 0 or 255, as on white or black. Elsewhere it is only close.
        op = CAIRO_OPERATOR_DIFFERENCE;
        break;
    case R2_NOTXORPEN:
        // Inverting the pen turns the same operator into not-exclusive-or. A red pen FF0000
        // becomes 00FFFF, and its difference from white paper is FF0000, red again.
        op = CAIRO_OPERATOR_DIFFERENCE, rgb = ~rgb & 0xFFFFFF;
        break;
    case R2_NOT:
        // White minus the destination is the destination's inverse, exact for any channel value;
        // the pen colour plays no part.
        op = CAIRO_OPERATOR_DIFFERENCE, rgb = 0xFFFFFF;
        break;
    default: // what the operation makes of the colour on white paper
        rgb = Raster::Rop2(rop, rgb, 0xFFFFFF);
        break;
    }
    cairo_set_operator(cr, op);
    SetRgb(cr, rgb);
    return true;
}

// The pattern's pixels are borrowed, not owned: the brush object must outlive its use here.
// Halftone is tested before the style, and a pattern brush without pixels falls through to a solid
// brush of its own colour.
void VectorPainter::UseBrush(GdiObject* b) {
    pattern_ = nullptr;
    if (!b || b->brush.lbStyle == BS_NULL) {
        brushKind_ = BrushKind::Null;
        return;
    }
    brushColor_ = dc_.PixelColor(b->brush.lbColor);
    if (b->halftone) {
        brushKind_ = BrushKind::Halftone;
    } else if (b->brush.lbStyle == BS_HATCHED) {
        brushKind_ = BrushKind::Hatch;
        hatch_ = static_cast<int>(b->brush.lbHatch);
    } else if (b->brush.lbStyle == BS_PATTERN && b->pixels && !b->pixels->Empty()) {
        brushKind_ = BrushKind::Pattern;
        pattern_ = b->pixels.get();
    } else {
        brushKind_ = BrushKind::Solid;
    }
}

// Takes a colour already in surface form, whereas UseBrush converts the brush's colour through the
// device context.
void VectorPainter::UseSolid(std::uint32_t rgb) {
    brushKind_ = BrushKind::Solid;
    brushColor_ = rgb;
}

// The brush as cairo's source: tiles repeat from the device's origin, as the raster's do.
bool VectorPainter::BrushSource(int rop) {
    if (brushKind_ == BrushKind::Null)
        return false;
    if (brushKind_ == BrushKind::Solid)
        return Source(brushColor_, rop);
    if (!Source(0, rop)) // the operator; the tiles are the colours
        return false;
    cairo_surface_t* tile = nullptr;
    if (brushKind_ == BrushKind::Pattern) {
        tile = ImageSurface(*pattern_, nullptr);
    } else {
        // Hatch and halftone are built as an 8 by 8 tile. Hatch gaps get the background colour, or
        // alpha 0 in transparent mode so that what lies beneath stays visible. Halftone alternates
        // text and background colour like a chessboard and has no gaps.
        PixelSurface cells(8, 8);
        std::vector<std::uint8_t> alpha(64, 255);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = brushKind_ == BrushKind::Hatch ? HatchBit(hatch_, x, y) : true;
                std::uint32_t c = brushKind_ == BrushKind::Halftone
                                      ? (((x + y) & 1) ? bkColor_ : textColor_)
                                      : (on ? brushColor_ : bkColor_);
                cells.SetPixel(x, y, c);
                if (!on && !opaque_)
                    alpha[std::size_t(y) * 8 + x] = 0;
            }
        tile = ImageSurface(cells, alpha.data());
    }
    // A surface in error must not become the source, because cairo would put the whole context
    // into an error state and ignore later drawing.
    if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(tile);
        return false;
    }
    cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    // A pattern matrix maps from drawing space to tile space, so the origin is subtracted. With
    // the origin at 100, x = 108 maps to 8, which repeats as column 0 of the tile.
    cairo_matrix_init_translate(&m, -double(dc_.origin.x), -double(dc_.origin.y));
    cairo_pattern_set_matrix(p, &m);
    cairo_t* cr = target_.Cairo();
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    return true;
}

// ---- lines ------------------------------------------------------------------------------------

void VectorPainter::StrokeStyle() {
    cairo_t* cr = target_.Cairo();
    cairo_set_line_width(cr, penWidth_);
    bool wide = penWidth_ > 1;
    cairo_set_line_cap(cr, wide ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, wide ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    const StylePattern* pat = wide ? nullptr : Raster::Pattern(penStyle_);
    std::vector<double> dashes;
    if (pat) {
        // Turns the per-pixel pattern into run lengths: drawn, drawn, drawn, gap becomes {3, 1}.
        // The test for the end comes first so that on[length] is never read. Cairo takes the
        // lengths as drawn and gap in turn, beginning with drawn, so a pattern has to start with a
        // drawn pixel.
        int run = 1;
        for (int i = 1; i <= pat->length; ++i, ++run)
            if (i == pat->length || pat->on[i] != pat->on[i - 1]) {
                dashes.push_back(run);
                run = 0;
            }
    }
    // An empty list switches dashing off, which also clears a pattern left from an earlier stroke.
    cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), dashOffset_);
}

void VectorPainter::Stroke() {
    cairo_t* cr = target_.Cairo();
    // An opaque background fills the gaps of a styled pen with the background colour first.
    if (opaque_ && penWidth_ <= 1 && Raster::Pattern(penStyle_) && Source(bkColor_, rop_)) {
        StrokeStyle();
        // Has to follow StrokeStyle, which would set the dashes again. The background goes down as
        // an unbroken line, and the path is preserved for the pen's own stroke on top.
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_stroke_preserve(cr);
    }
    // The path is dropped even though nothing is drawn; left in place, it would be painted along
    // with the next fill or stroke.
    if (!Source(penColor_, rop_)) {
        cairo_new_path(cr);
        return;
    }
    StrokeStyle();
    cairo_stroke(cr);
}

// A one-pixel line lights the pixels from its first point up to, not including, its last: along
// its major axis it covers exactly that run, across it the pixels' centre line.
void VectorPainter::Line(i64 x0, i64 y0, i64 x1, i64 y1) {
    if (penStyle_ == PS_NULL)
        return;
    if (penWidth_ <= 1) { // a styled pen's pattern runs on along connected lines, as on the raster
        // A one-pixel line covers as many pixels as its longer axis, so (0, 0) to (10, 4) advances
        // the pattern by 10. This happens before the empty test, so clipped lines keep the phase
        // of later ones. The wrap at 2520 leaves the phase intact only for pattern lengths that
        // divide it, as 24 does.
        const i64 length = std::max(std::llabs(x1 - x0), std::llabs(y1 - y0));
        dashOffset_ = dc_.styleCounter;
        dc_.styleCounter = static_cast<int>((dc_.styleCounter + length) % 2520);
    }
    if (empty_ || (x0 == x1 && y0 == y1))
        return;
    double ax = double(x0), ay = double(y0), bx = double(x1), by = double(y1);
    if (penWidth_ > 1) {
        // An odd width is centred on the pixel's middle and an even one on its edge, so that both
        // sides of an upright line fall on pixel edges.
        double half = penWidth_ % 2 ? 0.5 : 0.0;
        ax += half, ay += half, bx += half, by += half;
    } else if (std::llabs(x1 - x0) >= std::llabs(y1 - y0)) {
        // Going right from 2 to 5 covers 2 to 5, which is pixels 2, 3 and 4. Going left from 5 to
        // 2 must light 5, 4 and 3, so both ends move by one and the line covers 6 to 3. The butt
        // cap set by StrokeStyle adds nothing beyond that.
        double shift = x1 > x0 ? 0.0 : 1.0;
        ax += shift, bx += shift, ay += 0.5, by += 0.5;
    } else {
        double shift = y1 > y0 ? 0.0 : 1.0;
        ay += shift, by += shift, ax += 0.5, bx += 0.5;
    }
    PathThrough(target_.Cairo(), GuardOf(clip_, penWidth_ + 16.0), {ax, ay, bx, by});
    Stroke();
}

// A run of points at one logical x lands in one output column: its first, lowest, highest and
// last points are all the column can show of it, so only those are kept, the lowest and the
// highest in the order their heights decide (the one farther from the last point first) and no
// point twice in a row. Any points with the same first, last and extremes at each x (a source's
// reduction of the same samples) then make the same path.
std::vector<POINT> VectorPainter::RunEnds(const POINT* pts, int count) {
    std::vector<POINT> kept;
    for (int i = 0; i < count;) {
        const LONG x = pts[i].x;
        LONG loY = pts[i].y, hiY = loY;
        int j = i + 1;
        for (; j < count && pts[j].x == x; ++j) {
            loY = std::min(loY, pts[j].y);
            hiY = std::max(hiY, pts[j].y);
        }
        const LONG lastY = pts[j - 1].y;
        // For heights 3, 9, 1, 4 at one x, the last is 3 away from the lowest and 5 from the
        // highest, so the order kept is 3, 9, 1, 4. On a tie the lowest goes first. The
        // differences are taken in 64 bits because two LONG values can be further apart than a
        // LONG holds.
        const bool lowFirst = std::llabs(i64(lastY) - loY) >= std::llabs(i64(lastY) - hiY);
        const LONG ys[4] = {pts[i].y, lowFirst ? loY : hiY, lowFirst ? hiY : loY, lastY};
        for (const LONG y : ys)
            if (kept.empty() || kept.back().x != x || kept.back().y != y)
                kept.push_back(POINT{x, y});
        i = j;
    }
    if (kept.size() == 1) // a run at one point: drawn as the point's own segment
        kept.push_back(kept.front());
    return kept;
}

void VectorPainter::Polyline(const POINT* pts, int count) {
    if (empty_ || penStyle_ == PS_NULL || count < 2)
        return;
    // A single segment goes through Line and gets its whole-pixel rule, without the last pixel and
    // with the running dash phase. Longer polylines use the unrounded mapping below, so that finer
    // output can show positions between device pixels.
    if (count == 2) {
        Line(dc_.MapX(pts[0].x) + OriginX(), dc_.MapY(pts[0].y) + OriginY(),
             dc_.MapX(pts[1].x) + OriginX(), dc_.MapY(pts[1].y) + OriginY());
        return;
    }
    double half = penWidth_ % 2 ? 0.5 : 0.0;
    double ox = double(OriginX()) + half, oy = double(OriginY()) + half;
    ColumnReducer columns(1.0 / target_.DotsPerUnit());
    for (const POINT& p : RunEnds(pts, count))
        columns.Add(dc_.MapXf(p.x) + ox, dc_.MapYf(p.y) + oy);
    PathThrough(target_.Cairo(), GuardOf(clip_, penWidth_ + 16.0), columns.Points());
    Stroke();
}

void VectorPainter::Polygon(const std::vector<i64>& xy, int fillMode) {
    if (empty_ || xy.size() < 4)
        return;
    std::vector<double> at(xy.size());
    // Vertices name pixels, so the outline runs through their centres: (10, 20) becomes (10.5,
    // 20.5).
    for (std::size_t i = 0; i < xy.size(); ++i)
        at[i] = double(xy[i]) + 0.5;
    at = ClipPolygon(GuardOf(clip_, penWidth_ + 16.0), std::move(at));
    if (at.size() < 4)
        return;
    cairo_t* cr = target_.Cairo();
    // Cairo's fill and stroke consume the path, so it is built once for the interior and again for
    // the outline.
    auto path = [&] {
        cairo_move_to(cr, at[0], at[1]);
        for (std::size_t i = 2; i + 1 < at.size(); i += 2)
            cairo_line_to(cr, at[i], at[i + 1]);
        cairo_close_path(cr);
    };
    if (BrushSource(rop_)) {
        path();
        cairo_set_fill_rule(cr, fillMode == WINDING ? CAIRO_FILL_RULE_WINDING
                                                    : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    }
    if (penStyle_ != PS_NULL) {
        path();
        Stroke();
    }
}

// ---- shapes -----------------------------------------------------------------------------------

void VectorPainter::ShapePath(Shape shape, double l, double t, double r, double b, double cw,
                              double ch) {
    cairo_t* cr = target_.Cairo();
    // Shapes beyond the guard are cut to it: exact for rectangles, and the curve of a shape that
    // large is far outside the clip.
    Guard g = GuardOf(clip_, penWidth_ + 16.0);
    l = g.Clamp(l, true), r = g.Clamp(r, true), t = g.Clamp(t, false), b = g.Clamp(b, false);
    // A box without width or height has to stop here: scaling by a zero radius further down would
    // give cairo a singular matrix and put the context into an error state.
    if (shape == Shape::Rect || r - l <= 0 || b - t <= 0) {
        cairo_rectangle(cr, l, t, r - l, b - t);
        return;
    }
    // cw and ch are the full width and height of the corner ellipse, hence the halves. They are
    // limited to half the box: a box 20 wide with cw 50 gets a radius of 10, and the arcs meet
    // without crossing.
    double rx = shape == Shape::Ellipse ? (r - l) / 2 : std::clamp(cw / 2, 0.0, (r - l) / 2);
    double ry = shape == Shape::Ellipse ? (b - t) / 2 : std::clamp(ch / 2, 0.0, (b - t) / 2);
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, l, t, r - l, b - t);
        return;
    }
    // Quarter arcs of an ellipse in each corner (the whole ellipse when they meet).
    auto corner = [&](double cx, double cy, double from) {
        // The scaling is undone after each arc. Points already in the path keep their place, and a
        // later stroke keeps the same width in both directions instead of being stretched with the
        // ellipse.
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, from, from + kPi / 2);
        cairo_restore(cr);
    };
    // Prevents cairo from drawing a line from an earlier current point to the first arc. Between
    // the arcs that same connecting line is wanted: it forms the straight sides, clockwise from
    // the top right corner.
    cairo_new_sub_path(cr);
    corner(r - rx, t + ry, -kPi / 2);
    corner(r - rx, b - ry, 0);
    corner(l + rx, b - ry, kPi / 2);
    corner(l + rx, t + ry, kPi);
    cairo_close_path(cr);
}

void VectorPainter::DrawShape(Shape shape, const Box& box, i64 cw, i64 ch) {
    if (empty_ || box.r <= box.l || box.b <= box.t)
        return;
    cairo_t* cr = target_.Cairo();
    double l = double(box.l), t = double(box.t), r = double(box.r), b = double(box.b);
    // Polygon may have left the even-odd rule on the shared context, so the rule is set afresh.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    if (penStyle_ == PS_NULL) { // without an outline the shape is one pixel smaller
        if (BrushSource(rop_)) {
            ShapePath(shape, l, t, r - 1, b - 1, double(cw), double(ch));
            cairo_fill(cr);
        }
        return;
    }
    int w = penWidth_;
    // Integer division on purpose: an even pen puts its extra pixel to the right and below. For
    // edges 10 and 20, width 3 spans 9 to 21 with its centre line from 10.5 to 19.5; width 2 spans
    // 10 to 21 with its centre line from 11 to 20.
    double a = (w - 1) / 2, c = w / 2;
    // The outline's outer edge, and its centre line half a pen inside. The fill reaches the
    // centre line, under the outline, so that no seam shows between them at any resolution.
    double ol = l - a, ot = t - a, orr = r + c, ob = b + c, in = w / 2.0;
    if (BrushSource(rop_)) {
        ShapePath(shape, ol + in, ot + in, orr - in, ob - in, double(cw), double(ch));
        cairo_fill(cr);
    }
    ShapePath(shape, ol + in, ot + in, orr - in, ob - in, double(cw), double(ch));
    Stroke();
}

void VectorPainter::FillBox(const Box& box, int rop) {
    if (empty_ || box.r <= box.l || box.b <= box.t || !BrushSource(rop))
        return;
    double l = double(box.l), t = double(box.t), r = double(box.r), b = double(box.b);
    // Document targets keep the exact edges; only the others are aligned to output pixels.
    if (!target_.IsDocument())
        SnapToDots(&l, &t, &r, &b);
    ShapePath(Shape::Rect, l, t, r, b, 0, 0);
    cairo_fill(target_.Cairo());
}

// A picture of a resolution that is no whole multiple of the device's puts the edges of a box
// inside output pixels; boxes that meet (the bands of a gradient) would each cover such a pixel
// in part and let the background show through between them. Their edges go to the nearest
// output pixel's edge instead, so that boxes which meet share it. A box thinner than an output
// pixel (a picture coarser than the screen) keeps its edges.
void VectorPainter::SnapToDots(double* l, double* t, double* r, double* b) const {
    cairo_t* cr = target_.Cairo();
    double x0 = *l, y0 = *t, x1 = *r, y1 = *b;
    // Mapping two corners is enough only while the context scales and shifts; under a rotation
    // they would no longer describe the box.
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    // At 1.5 output pixels per unit, boxes 0 to 1 and 1 to 2 meet at 1.5. Both round that edge to
    // 2, giving 0 to 2 and 2 to 3 with no gap or overlap.
    x0 = std::round(x0);
    y0 = std::round(y0);
    x1 = std::round(x1);
    y1 = std::round(y1);
    if (x0 == x1 || y0 == y1)
        return;
    cairo_device_to_user(cr, &x0, &y0);
    cairo_device_to_user(cr, &x1, &y1);
    *l = x0;
    *t = y0;
    *r = x1;
    *b = y1;
}

// Plain copy, whatever raster operation is selected. The bounds test keeps the 64-bit coordinates
// small enough for cairo, so no guard is needed here.
void VectorPainter::SetPixel(i64 x, i64 y, std::uint32_t rgb) {
    if (empty_ || x < clip_.left || x >= clip_.right || y < clip_.top || y >= clip_.bottom ||
        !Source(rgb, R2_COPYPEN))
        return;
    cairo_rectangle(target_.Cairo(), double(x), double(y), 1, 1);
    cairo_fill(target_.Cairo());
}

// ---- text -------------------------------------------------------------------------------------

void VectorPainter::DrawText(const Text& run) {
    if (empty_)
        return;
    FontFace* f = run.face;
    const std::u32string& text = *run.text;
    double width = 0;
    for (int a : *run.advances)
        width += a;
    // Texts wholly outside the clip are left out: their glyphs would land far outside it.
    double reach = width + f->height + std::abs(run.offsetX) + std::abs(run.offsetY);
    if (run.refX + reach < clip_.left || run.refX - reach > clip_.right ||
        run.refY + reach < clip_.top || run.refY - reach > clip_.bottom)
        return;
    cairo_t* cr = target_.Cairo();
    cairo_save(cr);
    // From here on the run starts at (0, 0) and extends along positive x, whatever its direction
    // on the page. The offset comes after the rotation and so is measured along the text's own
    // axes. A quadrant of 1 turns by -90 degrees, which makes the text read upwards.
    cairo_translate(cr, run.refX, run.refY);
    cairo_rotate(cr, -run.quadrant * kPi / 2);
    cairo_translate(cr, run.offsetX, run.offsetY);
    if (opaque_ && Source(bkColor_, R2_COPYPEN)) {
        cairo_rectangle(cr, 0, 0, width, f->height);
        cairo_fill(cr);
    }
    cairo_font_face_t* face = f->file.empty() ? nullptr : CairoFace(*f);
    if (target_.GetFormat() == VectorTarget::Format::Svg) {
        DrawSvgText(run, width);
    } else if (face && !text.empty() && Source(textColor_, R2_COPYPEN)) {
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, f->em);
        // Hinting is off so that glyph shapes don't depend on the output resolution. Positions
        // come from the run's advances rather than the font, which keeps the layout the device
        // computed.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
        std::string utf8;
        std::vector<cairo_glyph_t> glyphs;
        std::vector<cairo_text_cluster_t> clusters;
        double pen = 0;
        // Each character makes one glyph and one cluster, which ties the glyph back to its UTF-8
        // bytes so that text can be extracted from the output. Cairo rejects the call unless byte
        // and glyph counts add up to the totals. The run must supply an advance for every
        // character.
        for (std::size_t i = 0; i < text.size(); ++i) {
            std::size_t before = utf8.size();
            AppendUtf8(&utf8, text[i]);
            glyphs.push_back(cairo_glyph_t{f->GlyphIndex(text[i]), pen, double(f->ascent)});
            clusters.push_back(cairo_text_cluster_t{static_cast<int>(utf8.size() - before), 1});
            pen += (*run.advances)[i];
        }
        cairo_show_text_glyphs(cr, utf8.c_str(), static_cast<int>(utf8.size()), glyphs.data(),
                               static_cast<int>(glyphs.size()), clusters.data(),
                               static_cast<int>(clusters.size()), cairo_text_cluster_flags_t(0));
    }
    int thick = std::max(1, f->height / 16);
    for (int line = 0; line < 2; ++line) {
        if (!(line == 0 ? run.font->lfUnderline : run.font->lfStrikeOut) ||
            !Source(textColor_, R2_COPYPEN))
            continue;
        // Measured from the top of the cell: with an ascent of 12 the underline starts at 13, just
        // below the baseline, and the strike-out at 12 - 4 = 8. Both are drawn here for SVG as
        // well, since the text element carries no decoration.
        int v0 = line == 0 ? f->ascent + 1 : f->ascent - f->ascent / 3;
        cairo_rectangle(cr, 0, v0, width, thick);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// An SVG <text> in the place of the run, its characters where the device puts them.
void VectorPainter::DrawSvgText(const Text& run, double width) {
    const FontFace& f = *run.face;
    double s = target_.SvgScale();
    std::string xs, chars;
    double pen = 0;
    for (std::size_t i = 0; i < run.text->size(); ++i) {
        // Every character gets its own x, so a viewer that substitutes another font still puts
        // each one in place. At scale 1 and offset 0, advances 7, 5 and 6 give "0 7 12".
        xs += (i ? " " : "") + Number((run.offsetX + pen) * s);
        AppendXml(&chars, (*run.text)[i]);
        pen += (*run.advances)[i];
    }
    if (chars.empty())
        return;
    std::string family = f.family.empty() ? FaceName(*run.font) : f.family;
    std::string element =
        "<text transform=\"translate(" + Number(run.refX * s) + "," + Number(run.refY * s) + ")";
    if (run.quadrant)
        element += " rotate(" + std::to_string(-90 * run.quadrant) + ")";
    // Preserving white space matters for the x list: if a viewer merged spaces, the later
    // characters would take the wrong positions.
    element += "\" x=\"" + xs + "\" y=\"" + Number((run.offsetY + f.ascent) * s) +
               "\" style=\"font-family:'" + family + "',sans-serif;font-size:" + Number(f.em * s) +
               "px;font-weight:" + std::to_string(f.weight) +
               (f.italic ? ";font-style:italic" : "") + ";fill:" + CssRgb(textColor_) +
               "\" xml:space=\"preserve\">" + chars + "</text>";
    target_.PlaceSvgText(0, 0, width, f.height, std::move(element));
}

// ---- pictures ---------------------------------------------------------------------------------

void VectorPainter::Image(const PixelSurface& pixels, const std::uint8_t* alpha, double sx0,
                          double sy0, double sx1, double sy1, const Box& to) {
    // Infinities and NaN are caught through the sum, which is not finite if one of its terms
    // isn't. A reversed source range passes and mirrors the picture.
    if (empty_ || pixels.Empty() || to.r <= to.l || to.b <= to.t || !(sx0 != sx1) ||
        !(sy0 != sy1) || !std::isfinite(sx0 + sx1 + sy0 + sy1))
        return; // a singular mapping would put cairo, and with it the page, into an error
    cairo_t* cr = target_.Cairo();
    cairo_surface_t* image = ImageSurface(pixels, alpha);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return;
    }
    cairo_pattern_t* p = cairo_pattern_create_for_surface(image);
    cairo_surface_destroy(image);
    double w = double(to.r - to.l), h = double(to.b - to.t);
    cairo_matrix_t m; // target space to picture pixels
    // Maps the box onto the source range. With the box from 100 to 200 and the source from 0 to
    // 50, the scale is 0.5 and the offset -50, so 100 goes to 0 and 200 to 50.
    cairo_matrix_init(&m, (sx1 - sx0) / w, 0, 0, (sy1 - sy0) / h,
                      sx0 - double(to.l) * (sx1 - sx0) / w, sy0 - double(to.t) * (sy1 - sy0) / h);
    cairo_pattern_set_matrix(p, &m);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    // Samples that fall just beyond the picture take its border pixels; without this its edges
    // could mix with transparency.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    // Set directly because Source is not called here, and an earlier drawing may have left the
    // difference operator behind.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    // The guard may cut this rectangle, but the matrix was computed from the uncut box, so the
    // visible part of a very large picture keeps its place and scale.
    ShapePath(Shape::Rect, double(to.l), double(to.t), double(to.r), double(to.b), 0, 0);
    cairo_fill(cr);
}
