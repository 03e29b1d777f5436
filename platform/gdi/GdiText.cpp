// Text output and measuring: one line at a reference point placed by the text alignment, turned by
// the font's escapement in quarter turns, anti-aliased onto the surface; formatted text with word
// breaks inside a rectangle.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/gdi/FontEngine.h"
#include "platform/gdi/GdiApi.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/VectorPainter.h"

namespace {
using i64 = std::int64_t;

DeviceContext* Dc(HDC h) {
    return DeviceContext::From(h);
}

// A negative count means the text ends at its terminator; a null string has length 0 whatever the
// count says.
int Length(LPCWSTR s, int count) {
    if (!s)
        return 0;
    if (count >= 0)
        return count;
    int n = 0;
    while (s[n])
        ++n;
    return n;
}

std::u32string Decode(LPCWSTR s, int n) {
    std::u32string out;
    for (int i = 0; i < n; ++i) {
        char32_t c = s[i];
        // Joins a surrogate pair into one character: D83D DE00 becomes 0xF400 + 0x200 + 0x10000 =
        // 0x1F600. An unpaired surrogate passes through as a character of its own, so the result
        // can be shorter than n but never longer.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        out += c;
    }
    return out;
}

// Gives a default description when no font is selected, so callers need no null check. Otherwise
// the reference points into the selected font object and is good only as long as that object
// lives.
const LOGFONTW& FontDesc(const DeviceContext& dc) {
    static LOGFONTW fallback;
    return dc.st.font ? dc.st.font->font : fallback;
}

FontFace* FaceOf(const DeviceContext& dc) {
    const LOGFONTW& lf = FontDesc(dc);
    int h = 0;
    if (lf.lfHeight != 0) {
        // The height is scaled by magnitude and gets its sign back afterwards, since the sign is
        // part of what the font engine is asked for. The minimum of 1 stops a small font from
        // rounding to 0, which would read as "no height given". A height of 0 is passed on as it
        // is.
        int dev = std::max(1, static_cast<int>(std::lround(std::abs(lf.lfHeight) * dc.ScaleY())));
        h = lf.lfHeight < 0 ? -dev : dev;
    }
    return FontEngine::Get(lf, h);
}

// Rounds the escapement, in tenths of a degree, to the nearest quarter turn: 449 gives 0, 450
// gives 1, and 3200 gives 3650 / 900 = 4, which wraps to 0. Negative angles are first brought into
// 0..3599, so -900 becomes 2700 and gives 3.
int Quadrant(const DeviceContext& dc) {
    long e = FontDesc(dc).lfEscapement % 3600;
    if (e < 0)
        e += 3600;
    return static_cast<int>(((e + 450) / 900) % 4);
}

int WidthOf(FontFace* f, const std::u32string& text) {
    int w = 0;
    for (char32_t c : text)
        w += f->Advance(c);
    return w;
}

// Logical size of a device size, by the absolute extent ratio.
SIZE ToLogical(const DeviceContext& dc, int cx, int cy) {
    return SIZE{MulDiv(cx, std::abs(dc.st.windowExt.cx), std::abs(dc.st.viewportExt.cx)),
                MulDiv(cy, std::abs(dc.st.windowExt.cy), std::abs(dc.st.viewportExt.cy))};
}

// A text-space cell (u along the text, v down the glyphs) relative to the reference point, in
// surface pixels for the quarter turn q.
void Turn(int q, i64 u, i64 v, i64* x, i64* y) {
    // The -1 terms are there because cells are whole pixels: when an axis is reversed, cell 0 must
    // land on the pixel just before the reference point. For q = 1, u = 0, 1, 2 goes to y = -1,
    // -2, -3, so the text climbs.
    switch (q) {
    case 1:
        *x = v, *y = -1 - u;
        break;
    case 2:
        *x = -1 - u, *y = -1 - v;
        break;
    case 3:
        *x = -1 - v, *y = u;
        break;
    default:
        *x = u, *y = v;
        break;
    }
}

// One line of text ready to place. The reference point already includes the device origin. Text
// and advances are borrowed, so the caller's strings and vectors must outlive the drawing call.
struct Run {
    i64 refX, refY; // surface pixels
    UINT align;
    const std::u32string* text;
    const std::vector<int>* advances; // device advances per character, or null
};

// Where a run's characters go: their advances, and the offset from the reference point to the
// top-left of the text cell, along the text.
struct RunLayout {
    std::vector<int> adv;
    int width = 0;
    i64 ox = 0, oy = 0;
};

// Shared by the raster and vector paths, so both place a run alike. A given advances vector is
// indexed by character and therefore needs at least one entry for each decoded character. For a
// width of 40, centring gives ox = -20 and right alignment gives ox = -40.
RunLayout LayOut(FontFace* f, const Run& run) {
    RunLayout l;
    for (std::size_t i = 0; i < run.text->size(); ++i)
        l.adv.push_back(run.advances ? (*run.advances)[i] : f->Advance((*run.text)[i]));
    for (int a : l.adv)
        l.width += a;
    // TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE contains the TA_BOTTOM bit. The wider
    // value has to be compared in full and tested first, or centred text would be taken for
    // right-aligned.
    if ((run.align & TA_CENTER) == TA_CENTER)
        l.ox = -l.width / 2;
    else if (run.align & TA_RIGHT)
        l.ox = -l.width;
    if ((run.align & TA_BASELINE) == TA_BASELINE)
        l.oy = -f->ascent;
    else if (run.align & TA_BOTTOM)
        l.oy = -f->height;
    return l;
}

void DrawRun(DeviceContext& dc, Raster& ras, FontFace* f, const Run& run) {
    RunLayout l = LayOut(f, run);
    const std::vector<int>& adv = l.adv;
    int tw = l.width;
    i64 ox = l.ox, oy = l.oy;
    int q = Quadrant(dc);
    std::uint32_t fg = dc.PixelColor(dc.st.textColor);
    // Everything in the run is drawn through this one function in text space, so glyphs,
    // background and lines all turn together.
    auto put = [&](i64 u, i64 v, std::uint32_t c, unsigned a) {
        i64 x, y;
        Turn(q, ox + u, oy + v, &x, &y);
        ras.Blend(run.refX + x, run.refY + y, c, a);
    };
    // The background must go down before any glyph. Filling it glyph by glyph would erase the
    // parts of a neighbour that overhang its own cell.
    if (dc.st.bkMode == OPAQUE) {
        std::uint32_t bk = dc.PixelColor(dc.st.bkColor);
        for (int v = 0; v < f->height; ++v)
            for (int u = 0; u < tw; ++u)
                put(u, v, bk, 255);
    }
    i64 pen = 0;
    for (std::size_t i = 0; i < run.text->size(); ++i) {
        // The bitmap is placed by its bearings, left of the pen and top above the baseline, while
        // the pen moves by the advance alone. Caller-given spacing therefore moves glyphs apart or
        // together without changing their shape. Cells with zero alpha are skipped.
        const FontGlyph& g = f->Glyph((*run.text)[i]);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                if (unsigned a = g.alpha[static_cast<std::size_t>(y) * g.width + x])
                    put(pen + g.left + x, f->ascent - g.top + y, fg, a);
        pen += adv[i];
    }
    const LOGFONTW& lf = FontDesc(dc);
    int thick = std::max(1, f->height / 16);
    for (int line = 0; line < 2; ++line) {
        if (!(line == 0 ? lf.lfUnderline : lf.lfStrikeOut))
            continue;
        // Rows are counted from the top of the cell: with an ascent of 12 the underline starts at
        // row 13 and the strikeout at 12 - 4 = row 8. Both run the full advance width, so they
        // also cross spaces.
        int v0 = line == 0 ? f->ascent + 1 : f->ascent - f->ascent / 3;
        for (int v = v0; v < v0 + thick; ++v)
            for (int u = 0; u < tw; ++u)
                put(u, v, fg, 255);
    }
}

// The same run as outlines on a vector device: the glyphs FreeType draws for the raster device,
// at the same places.
void DrawVectorRun(DeviceContext& dc, VectorPainter& vp, FontFace* f, const Run& run) {
    RunLayout l = LayOut(f, run);
    VectorPainter::Text text{f,
                             &FontDesc(dc),
                             run.text,
                             &l.adv,
                             double(run.refX),
                             double(run.refY),
                             double(l.ox),
                             double(l.oy),
                             Quadrant(dc)};
    vp.DrawText(text);
}

// The opaque fill and the clip of ExtTextOutW's rectangle, in device units.
RECT DeviceRect(const DeviceContext& dc, const RECT& r) {
    // A mapping with a flipped axis puts the right edge left of the left one, so the edges are
    // sorted. The result leaves out the device origin.
    i64 l = dc.MapX(r.left), t = dc.MapY(r.top), rr = dc.MapX(r.right), b = dc.MapY(r.bottom);
    return RECT{static_cast<LONG>(std::min(l, rr)), static_cast<LONG>(std::min(t, b)),
                static_cast<LONG>(std::max(l, rr)), static_cast<LONG>(std::max(t, b))};
}

// Caller-given advances are logical and follow the UTF-16 units; these are the device advances
// per character.
std::vector<int> DeviceAdvances(const DeviceContext& dc, const std::u32string& text, int n,
                                const INT* dx) {
    std::vector<int> adv;
    // Walks characters (k) and UTF-16 units (i) side by side. A character above 0xFFFF took two
    // units, so its advance is the sum of two entries: units with 5 and 3 give one advance of 8
    // before scaling. The inner test on i keeps the reading within the n entries of dx.
    for (int i = 0, k = 0; i < n && k < static_cast<int>(text.size()); ++k) {
        int units = text[k] >= 0x10000 ? 2 : 1;
        int a = 0;
        for (int j = 0; j < units && i < n; ++j, ++i)
            a += dx[i];
        adv.push_back(static_cast<int>(std::lround(a * dc.ScaleX())));
    }
    return adv;
}

// Moves the current position past the text when the alignment asks for that.
void UpdatePosition(DeviceContext& dc, FontFace* f, const std::u32string& text,
                    const std::vector<int>* adv) {
    int tw = 0;
    // Adds up the same device advances the layout used, and converts the total to logical units
    // only once, so rounding does not build up per character.
    for (std::size_t i = 0; i < text.size(); ++i)
        tw += adv ? (*adv)[i] : f->Advance(text[i]);
    dc.st.pos.x += ToLogical(dc, tw, 0).cx;
}

// Vector counterpart of the raster path in Output, with the same order: rectangle fill, clip,
// text, position. A change to one usually has to be made in the other too, or the two kinds of
// device will differ.
BOOL VectorOutput(DeviceContext& dc, int x, int y, UINT options, const RECT* r, LPCWSTR s, int n,
                  const INT* dx) {
    VectorPainter vp(dc);
    if (r && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
        RECT dev = DeviceRect(dc, *r);
        if (options & ETO_OPAQUE) {
            // The fill has a painter of its own, so its brush colour does not touch the painter
            // that draws the text.
            VectorPainter fill(dc);
            fill.UseSolid(dc.PixelColor(dc.st.bkColor));
            fill.FillBox({dev.left + dc.origin.x, dev.top + dc.origin.y, dev.right + dc.origin.x,
                          dev.bottom + dc.origin.y},
                         R2_COPYPEN);
        }
        if (options & ETO_CLIPPED)
            vp.SetExtraClip(dev);
    }
    if (n <= 0 || !s)
        return TRUE;
    FontFace* f = FaceOf(dc);
    std::u32string text = Decode(s, n);
    std::vector<int> adv = dx ? DeviceAdvances(dc, text, n, dx) : std::vector<int>();
    bool updateCp = (dc.st.textAlign & TA_UPDATECP) != 0;
    POINT ref = updateCp ? dc.st.pos : POINT{x, y};
    Run run{dc.MapX(ref.x) + dc.origin.x, dc.MapY(ref.y) + dc.origin.y, dc.st.textAlign, &text,
            dx ? &adv : nullptr};
    if (!vp.Empty())
        DrawVectorRun(dc, vp, f, run);
    if (updateCp)
        UpdatePosition(dc, f, text, dx ? &adv : nullptr);
    // The clip of the rectangle ends with the call, as the raster device's does.
    return TRUE;
}

// Common end of TextOutW and ExtTextOutW. It fails only for an invalid device; having nothing to
// draw counts as success.
BOOL Output(HDC hdc, int x, int y, UINT options, const RECT* r, LPCWSTR s, int n, const INT* dx) {
    DeviceContext* dc = Dc(hdc);
    if (!dc)
        return FALSE;
    if (dc->vector)
        return VectorOutput(*dc, x, y, options, r, s, n, dx);
    Raster ras(*dc);
    if (r && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
        RECT dev = DeviceRect(*dc, *r);
        if (options & ETO_OPAQUE) {
            Raster fill(*dc);
            fill.UseSolid(dc->PixelColor(dc->st.bkColor));
            // Spans take the origin added and the last column itself, hence right - 1, whereas the
            // loop stops before the bottom row. The clip below gets the same rectangle without the
            // origin.
            for (i64 yy = dev.top; yy < dev.bottom; ++yy)
                fill.BrushSpanRop(yy + dc->origin.y, dev.left + dc->origin.x,
                                  dev.right - 1 + dc->origin.x, R2_COPYPEN);
        }
        if (options & ETO_CLIPPED)
            ras.SetExtraClip(dev);
    }
    // Tested only after the rectangle is handled, so an opaque fill works with an empty or null
    // string.
    if (n <= 0 || !s)
        return TRUE;
    FontFace* f = FaceOf(*dc);
    std::u32string text = Decode(s, n);
    std::vector<int> adv = dx ? DeviceAdvances(*dc, text, n, dx) : std::vector<int>();
    bool updateCp = (dc->st.textAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP the x and y arguments are ignored and the current position is the reference
    // point.
    POINT ref = updateCp ? dc->st.pos : POINT{x, y};
    Run run{dc->MapX(ref.x) + dc->origin.x, dc->MapY(ref.y) + dc->origin.y, dc->st.textAlign, &text,
            dx ? &adv : nullptr};
    if (!ras.Empty())
        DrawRun(*dc, ras, f, run);
    // Done even when nothing was drawn because the clip is empty, so following output lands in the
    // same place whether or not it is visible.
    if (updateCp)
        UpdatePosition(*dc, f, text, dx ? &adv : nullptr);
    return TRUE;
}

// ---- formatted text
// ------------------------------------------------------------------------------

std::u16string StripPrefixes(const std::u16string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Skipping the marker and copying whatever follows handles both cases: "A&&B" gives "A&B"
        // and "&File" gives "File". A lone "&" at the end is dropped.
        if (s[i] == u'&' && i + 1 < s.size())
            ++i; // "&&" keeps one, "&x" keeps x
        else if (s[i] == u'&')
            continue;
        out += s[i];
    }
    return out;
}

// Goes through the public measuring call, so each measurement also sends that call's notification.
int LogicalWidth(HDC hdc, const std::u16string& s) {
    SIZE sz{};
    GetTextExtentPoint32W(hdc, s.c_str(), static_cast<int>(s.size()), &sz);
    return sz.cx;
}

// Greedy word wrap. Each step takes the spaces before a word together with the word: if "aa bb"
// fits but "aa bb cc" does not, "aa bb" is stored and "cc" starts the next line without its space.
// A word too wide by itself is not split, since a line is only ended when it already holds
// something. An empty paragraph gives one empty line, which keeps blank lines in the text.
void Wrap(HDC hdc, const std::u16string& para, int width, std::vector<std::u16string>* lines) {
    std::u16string line;
    std::size_t i = 0;
    while (i < para.size()) {
        std::size_t sp = i;
        while (sp < para.size() && para[sp] == u' ')
            ++sp;
        std::size_t end = sp;
        while (end < para.size() && para[end] != u' ')
            ++end;
        std::u16string candidate = line + para.substr(i, end - i);
        if (!line.empty() && LogicalWidth(hdc, candidate) > width) {
            lines->push_back(line);
            line = para.substr(sp, end - sp);
        } else {
            line = candidate;
        }
        i = end;
    }
    lines->push_back(line);
}

std::vector<std::u16string> Lines(HDC hdc, std::u16string text, const RECT& r, UINT fmt) {
    std::vector<std::u16string> lines;
    // Each tab becomes eight spaces wherever it stands, not a jump to the next tab stop. This
    // comes before wrapping, so lines can break at a former tab.
    if (fmt & DT_EXPANDTABS) {
        std::u16string t;
        for (char16_t c : text)
            t += c == u'\t' ? std::u16string(8, u' ') : std::u16string(1, c);
        text = t;
    }
    // Line breaks are removed without a space in their place, and word breaking is not applied.
    if (fmt & DT_SINGLELINE) {
        std::u16string t;
        for (char16_t c : text)
            if (c != u'\r' && c != u'\n')
                t += c;
        lines.push_back(t);
        return lines;
    }
    std::size_t start = 0;
    while (true) {
        std::size_t nl = text.find(u'\n', start);
        // When no newline is left, nl is npos and is passed on as the length, which takes the rest
        // of the text. The result has at least one line even for empty text, and a final newline
        // adds an empty line.
        std::u16string para = text.substr(start, nl == std::u16string::npos ? nl : nl - start);
        if (!para.empty() && para.back() == u'\r')
            para.pop_back();
        if (fmt & DT_WORDBREAK)
            Wrap(hdc, para, r.right - r.left, &lines);
        else
            lines.push_back(para);
        if (nl == std::u16string::npos)
            break;
        start = nl + 1;
    }
    return lines;
}
} // namespace

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR s, int count) {
    POINT at{x, y};
    // Sent before the device is checked or anything is drawn. ExtTextOutW sends no such notice, so
    // neither does DrawTextW, which draws through it.
    GdiNotifyCall(5, hdc, &at, 1);
    return Output(hdc, x, y, 0, nullptr, s, Length(s, count), nullptr);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* r, LPCWSTR s, UINT count,
                 const INT* dx) {
    // The count is used as given; unlike TextOutW, no terminator is searched for.
    return Output(hdc, x, y, options, r, s, static_cast<int>(count), dx);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR s, int count, SIZE* size) {
    DeviceContext* dc = Dc(hdc);
    if (!dc || !size)
        return FALSE;
    FontFace* f = FaceOf(*dc);
    // Width is summed in device units and then converted, while the height is that of the font, so
    // an empty string still has a height.
    int w = WidthOf(f, Decode(s, Length(s, count)));
    *size = ToLogical(*dc, w, f->height);
    GdiNotifyCall(6, hdc, nullptr, count);
    return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
    DeviceContext* dc = Dc(hdc);
    if (!dc || !tm)
        return FALSE;
    FontFace* f = FaceOf(*dc);
    // Each value is converted and rounded by itself, so under scaling the logical ascent and
    // descent may not add up exactly to the height.
    auto ly = [&](int v) { return ToLogical(*dc, 0, v).cy; };
    auto lx = [&](int v) { return ToLogical(*dc, v, 0).cx; };
    *tm = TEXTMETRICW{};
    tm->tmHeight = ly(f->height);
    tm->tmAscent = ly(f->ascent);
    tm->tmDescent = ly(f->descent);
    tm->tmInternalLeading = ly(f->internalLeading);
    tm->tmAveCharWidth = lx(f->averageWidth);
    tm->tmMaxCharWidth = lx(f->maxWidth);
    tm->tmWeight = f->weight;
    tm->tmItalic = f->italic;
    const LOGFONTW& lf = FontDesc(*dc);
    tm->tmUnderlined = lf.lfUnderline;
    tm->tmStruckOut = lf.lfStrikeOut;
    tm->tmCharSet = lf.lfCharSet;
    tm->tmPitchAndFamily = lf.lfPitchAndFamily;
    return TRUE;
}

int GetTextFaceW(HDC hdc, int count, LPWSTR face) {
    DeviceContext* dc = Dc(hdc);
    if (!dc)
        return 0;
    const LOGFONTW& lf = FontDesc(*dc);
    int n = 0;
    while (n < LF_FACESIZE && lf.lfFaceName[n])
        ++n;
    if (!face)
        return n + 1;
    // Leaves room for the terminator: a count of 4 copies at most three characters. A null buffer
    // instead asks for the size needed, terminator included.
    int copied = std::min(n, count - 1);
    for (int i = 0; i < copied; ++i)
        face[i] = lf.lfFaceName[i];
    if (count > 0)
        face[std::max(copied, 0)] = 0;
    return copied;
}

int DrawTextW(HDC hdc, LPCWSTR s, int count, RECT* r, UINT fmt) {
    DeviceContext* dc = Dc(hdc);
    if (!dc || !r)
        return 0;
    std::u16string text(s ? s : u"", static_cast<std::size_t>(Length(s, count)));
    // Markers are removed before measuring, so they take up no width in wrapping or alignment.
    if (!(fmt & DT_NOPREFIX))
        text = StripPrefixes(text);
    TEXTMETRICW tm;
    GetTextMetricsW(hdc, &tm);
    std::vector<std::u16string> lines = Lines(hdc, text, *r, fmt);
    int lineHeight = tm.tmHeight, total = lineHeight * static_cast<int>(lines.size());
    // Only measures: wrapping uses the width the rectangle came with, then right and bottom are
    // replaced to fit the widest line and all lines. Left and top stay.
    if (fmt & DT_CALCRECT) {
        int widest = 0;
        for (const auto& line : lines)
            widest = std::max(widest, LogicalWidth(hdc, line));
        r->right = r->left + widest;
        r->bottom = r->top + total;
        return total;
    }
    int top = r->top;
    // Vertical placement applies to single-line text only. In a rectangle 30 high, a line of 16
    // starts (30 - 16) / 2 = 7 below the top.
    if ((fmt & DT_SINGLELINE) && (fmt & DT_VCENTER))
        top = r->top + (r->bottom - r->top - lineHeight) / 2;
    else if ((fmt & DT_SINGLELINE) && (fmt & DT_BOTTOM))
        top = r->bottom - lineHeight;
    // The x and top worked out below are top-left corners, so the caller's alignment must not
    // shift them again. Setting it outright also drops TA_UPDATECP, which would make the output
    // ignore them. The old value has to be restored after the last line.
    UINT oldAlign = SetTextAlign(hdc, TA_LEFT | TA_TOP);
    UINT options = (fmt & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int w = LogicalWidth(hdc, lines[i]);
        int x = r->left;
        if (fmt & DT_CENTER)
            x = r->left + (r->right - r->left - w) / 2;
        else if (fmt & DT_RIGHT)
            x = r->right - w;
        ExtTextOutW(hdc, x, top + lineHeight * static_cast<int>(i), options, r, lines[i].c_str(),
                    static_cast<UINT>(lines[i].size()), nullptr);
    }
    SetTextAlign(hdc, oldAlign);
    return (top - r->top) + total;
}
