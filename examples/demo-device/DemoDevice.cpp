// demo-device -o FILE.png: one picture with every shape, pen style, hatch, text alignment, raster
// operation and clipping rule of the drawing device, for a person to look at.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiPicture.h"
#include "platform/gdi/PixelSurface.h"

namespace {
constexpr int kWidth = 960, kHeight = 720;

// The sections leave these settings changed, so each call sets them anew and does not put them
// back. Code that needs opaque gaps or another text colour must set it after a caption.
void Caption(CDC& dc, int x, int y, const std::u16string& text) {
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.TextOutW(x, y, text);
}

void PenStyles(CDC& dc, CFont& small) {
    Caption(dc, 20, 10, u"Pen styles (cosmetic, opaque gaps in grey on the right) and wide pens");
    const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL};
    const char16_t* names[] = {u"solid", u"dash", u"dot", u"dash-dot", u"dash-dot-dot", u"null"};
    CFont* old = dc.SelectObject(&small);
    for (int i = 0; i < 6; ++i) {
        CPen pen(styles[i], 1, RGB(0, 0, 160));
        CPen* prev = dc.SelectObject(&pen);
        int y = 40 + i * 16;
        // Each style is drawn twice because the background mode decides what fills its gaps:
        // transparent leaves the paper showing, opaque paints them in the background colour.
        dc.SetBkMode(TRANSPARENT);
        dc.MoveTo(20, y);
        dc.LineTo(200, y);
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(RGB(200, 200, 200));
        dc.MoveTo(210, y);
        dc.LineTo(390, y);
        // The pen lives for one pass only, so the previous one goes back before it is destroyed;
        // GDI objects must not be deleted while selected.
        dc.SelectObject(prev);
        Caption(dc, 396, y - 6, names[i]);
    }
    dc.SelectObject(old);
    for (int w = 2; w <= 8; w += 2) {
        CPen pen(PS_SOLID, w, RGB(160, 40, 0));
        CPen* prev = dc.SelectObject(&pen);
        const POINT zig[] = {{20 + w * 45, 170}, {50 + w * 45, 140}, {80 + w * 45, 170}};
        dc.Polyline(zig, 3);
        dc.SelectObject(prev);
    }
}

void Hatches(CDC& dc) {
    Caption(dc, 500, 10, u"Hatch brushes: transparent (top), opaque (bottom)");
    // The hatch constants run from 0 to 5 without a gap, so h also gives the column: HS_DIAGCROSS
    // lands at x = 500 + 5 * 70 = 850.
    for (int h = HS_HORIZONTAL; h <= HS_DIAGCROSS; ++h) {
        CBrush brush(h, RGB(0, 120, 0));
        CBrush* prev = dc.SelectObject(&brush);
        int x = 500 + h * 70;
        dc.SetBkMode(TRANSPARENT);
        dc.Rectangle(x, 40, x + 60, 90);
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(RGB(255, 255, 160));
        dc.Rectangle(x, 100, x + 60, 150);
        dc.SelectObject(prev);
    }
}

void Shapes(CDC& dc) {
    Caption(dc, 20, 200,
            u"Shapes: rectangle, ellipse, round rectangle, polygons (alternate, winding)");
    CBrush fill(RGB(120, 170, 230));
    CBrush* prev = dc.SelectObject(&fill);
    dc.Rectangle(20, 230, 140, 320);
    dc.Ellipse(160, 230, 280, 320);
    dc.RoundRect(300, 230, 420, 320, 40, 40);
    // The corners follow the strokes of a pentagram, so the edges cross and enclose the middle
    // twice. ALTERNATE leaves it open; WINDING fills it in the copy 140 pixels to the right.
    const POINT star[] = {{510, 225}, {550, 325}, {450, 262}, {570, 262}, {470, 325}};
    dc.SetPolyFillMode(ALTERNATE);
    dc.Polygon(star, 5);
    POINT star2[5];
    for (int i = 0; i < 5; ++i)
        star2[i] = POINT{star[i].x + 140, star[i].y};
    dc.SetPolyFillMode(WINDING);
    dc.Polygon(star2, 5);
    CPen thick(PS_SOLID, 5, RGB(200, 0, 120));
    CPen* oldPen = dc.SelectObject(&thick);
    dc.Ellipse(780, 230, 920, 320);
    dc.SelectObject(oldPen);
    dc.SelectObject(prev);
}

void TextAlignment(CDC& dc, CFont& font) {
    Caption(dc, 20, 350, u"Text alignment: the red cross is the reference point");
    const UINT aligns[] = {TA_LEFT | TA_TOP,      TA_CENTER | TA_TOP,      TA_RIGHT | TA_TOP,
                           TA_LEFT | TA_BASELINE, TA_CENTER | TA_BASELINE, TA_RIGHT | TA_BASELINE,
                           TA_LEFT | TA_BOTTOM,   TA_CENTER | TA_BOTTOM,   TA_RIGHT | TA_BOTTOM};
    const char16_t* names[] = {u"left top",    u"centre top",    u"right top",
                               u"left base",   u"centre base",   u"right base",
                               u"left bottom", u"centre bottom", u"right bottom"};
    CFont* old = dc.SelectObject(&font);
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    for (int i = 0; i < 9; ++i) {
        int x = 110 + (i % 3) * 170, y = 400 + (i / 3) * 45;
        CPen* prev = dc.SelectObject(&red);
        dc.MoveTo(x - 6, y);
        dc.LineTo(x + 7, y);
        dc.MoveTo(x, y - 6);
        dc.LineTo(x, y + 7);
        dc.SelectObject(prev);
        dc.SetTextAlign(aligns[i]);
        dc.SetBkMode(i % 2 ? OPAQUE : TRANSPARENT);
        dc.SetBkColor(RGB(255, 230, 200));
        dc.SetTextColor(RGB(0, 0, 0));
        dc.TextOutW(x, y, names[i]);
    }
    LOGFONTW lf;
    font.GetLogFont(&lf);
    // Escapement counts tenths of a degree anticlockwise, so 900 is a quarter turn and the text
    // climbs from y = 520.
    lf.lfEscapement = 900;
    CFont turned;
    turned.CreateFontIndirect(&lf);
    dc.SelectObject(&turned);
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOutW(600, 520, std::u16string(u"reads upward"));
    dc.SelectObject(old);
    RECT box{650, 380, 930, 520};
    dc.FrameRect(&box, CBrush::FromHandle(reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    RECT inner{656, 384, 924, 516};
    dc.DrawTextW(u"Formatted text wraps at word breaks inside its rectangle and is centred "
                 u"line by line.",
                 &inner, DT_WORDBREAK | DT_CENTER);
}

void RubberBandAndClip(CDC& dc) {
    Caption(dc, 20, 560,
            u"XOR rubber band over a gradient (drawn three times: the middle one erased)");
    for (int x = 20; x < 460; ++x) {
        CPen pen(PS_SOLID, 1, RGB(x / 2, 255 - x / 2, 128));
        CPen* prev = dc.SelectObject(&pen);
        dc.MoveTo(x, 590);
        dc.LineTo(x, 700);
        dc.SelectObject(prev);
    }
    CBrush* oldBrush = dc.SelectObject(CDC::GetHalftoneBrush());
    // XOR with the same pattern twice gives back the old pixels, so the second of the identical
    // rectangles erases the first without a saved background. White inverts a pixel (c ^ 0xFF in
    // each channel) and black leaves it alone (c ^ 0).
    dc.SetROP2(R2_XORPEN);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.SetBkColor(RGB(0, 0, 0));
    dc.Rectangle(40, 600, 200, 690);
    dc.Rectangle(120, 610, 300, 680); // drawn and erased again
    dc.Rectangle(120, 610, 300, 680);
    dc.Rectangle(260, 620, 440, 695);
    // Copy mode must be back before the clipping figures, or their lines and fills would be XORed
    // with what is already there.
    dc.SetROP2(R2_COPYPEN);
    dc.SelectObject(oldBrush);

    Caption(dc, 500, 560, u"Clipping: a big ellipse cut to a rectangle, lines from far away");
    // RestoreDC undoes the clip and both selections at once, so the old brush and pen are not
    // kept. It must run before orange and blue are destroyed on return.
    int saved = dc.SaveDC();
    dc.IntersectClipRect(520, 590, 920, 700);
    CBrush orange(RGB(255, 160, 0));
    dc.SelectObject(&orange);
    dc.Ellipse(450, 520, 980, 780);
    CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
    dc.SelectObject(&blue);
    // Both ends mirror about (720, 645), the centre of the clip, so each line passes through it
    // with slope i / 8. At the sides, 200 pixels away, i = 1 is 25 off centre; i = 3 would be 75
    // off, so it leaves by the top and bottom, 55 away.
    const int far = 1 << 27; // lines through the middle of the clip, ends 2^27 away
    for (int i = -3; i <= 3; ++i) {
        dc.MoveTo(720 - far, 645 - i * (far / 8));
        dc.LineTo(720 + far, 645 + i * (far / 8));
    }
    dc.RestoreDC(saved);
}

void Picture(CDC& dc) {
    PixelSurface tile(24, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            tile.SetPixel(x, y, ((x / 4 + y / 4) & 1) ? 0x3060C0 : 0xF0D040);
    // The tile is encoded and loaded again in memory; if loading fails, picture and caption are
    // left out.
    std::vector<std::uint8_t> png = tile.EncodePng();
    auto pic = GdiPicture::LoadFromMemory(png.data(), png.size());
    if (pic) {
        pic->Render(dc, RECT{480, 410, 576, 474}); // scaled four times
        Caption(dc, 480, 476, u"picture, scaled");
    }
}
} // namespace

int main(int argc, char** argv) {
    std::string out;
    // A trailing -o without a value is not looked at and ends in the usage message; of several,
    // the last wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-o") == 0)
            out = argv[i + 1];
    if (out.empty()) {
        std::fprintf(stderr, "usage: demo-device -o FILE.png\n");
        return 2;
    }
    PixelSurface surface(kWidth, kHeight, 0xFFFFFF);
    {
        // This block ends before the live objects are counted, because dc and the fonts must be
        // destroyed by then.
        CDC dc;
        dc.Attach(CreateSurfaceDC(&surface, nullptr, POINT{0, 0}, nullptr));
        LOGFONTW lf;
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
        std::u16string face = u"Arial";
        // copy writes no terminator, hence the zero stored after it.
        face.copy(lf.lfFaceName, face.size());
        lf.lfFaceName[face.size()] = 0;
        CFont small;
        small.CreateFontIndirect(&lf);
        lf.lfHeight = -15;
        CFont font;
        font.CreateFontIndirect(&lf);
        CFont* old = dc.SelectObject(&small);
        PenStyles(dc, small);
        Hatches(dc);
        Shapes(dc);
        TextAlignment(dc, font);
        RubberBandAndClip(dc);
        Picture(dc);
        dc.SelectObject(old);
    }
    if (!surface.SavePng(out)) {
        std::fprintf(stderr, "demo-device: cannot write %s\n", out.c_str());
        return 1;
    }
    // Checked after saving, so the picture is on disk even when the count fails the run.
    if (GdiLiveObjectCount() != 0) {
        std::fprintf(stderr, "demo-device: %d drawing objects were not released\n",
                     GdiLiveObjectCount());
        return 1;
    }
    return 0;
}
