// The drawing device's rules on a vector target: what Raster does with pixels, done with cairo
// paths in device units. Pixel (x, y) is the unit square from (x, y) to (x + 1, y + 1); lines
// run through pixel centres, shapes cover the pixels the raster device fills, so a page
// rasterised at the device's own resolution puts every shape where the screen has it, and any
// finer resolution shows the same layout sharper. Raster operations other than copying map to
// the nearest compositing cairo has (exclusive-or becomes the difference of colours).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/DeviceContext.h"

class FontFace;
class PixelSurface;
class VectorTarget;

class VectorPainter {
public:
    explicit VectorPainter(DeviceContext& dc); // dc.vector must be set
    // Nothing can be drawn: the clip is empty or the target failed.
    bool Empty() const { return empty_; }
    void SetExtraClip(const RECT& deviceRect); // narrows the clip further (text rectangles)
    std::int64_t OriginX() const { return dc_.origin.x; }
    std::int64_t OriginY() const { return dc_.origin.y; }

    // ---- lines (target coordinates: device units plus the device's origin) ----
    void Line(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
    // Logical points; reduced to what each output dot can show.
    void Polyline(const POINT* pts, int count);
    void Polygon(const std::vector<std::int64_t>& xy, int fillMode); // target points, x y ...

    // ---- shapes and fills (boxes in target coordinates, half-open) ----
    enum class Shape { Rect, Ellipse, Round };
    struct Box {
        std::int64_t l, t, r, b;
    };
    void DrawShape(Shape shape, const Box& box, std::int64_t cornerW, std::int64_t cornerH);
    void UseBrush(GdiObject* brush); // a brush other than the selected one
    void UseSolid(std::uint32_t rgb);
    void FillBox(const Box& box, int rop);
    void SetPixel(std::int64_t x, std::int64_t y, std::uint32_t rgb);

    // ---- text ----
    struct Text {
        FontFace* face;
        const LOGFONTW* font;
        const std::u32string* text;
        const std::vector<int>* advances; // device units, one per character
        double refX, refY;                // target coordinates of the reference point
        double offsetX, offsetY;          // reference point to the text cell, along the text
        int quadrant;                     // quarter turns anticlockwise
    };
    void DrawText(const Text& run);

    // ---- pictures ----
    // The source rectangle (pixel edges, either way round) of `pixels` into the target box;
    // `alpha` is one byte per pixel or null for opaque pixels.
    void Image(const PixelSurface& pixels, const std::uint8_t* alpha, double sx0, double sy0,
               double sx1, double sy1, const Box& to);

private:
    // The points of a polyline that each logical x can show (see the definition).
    static std::vector<POINT> RunEnds(const POINT* pts, int count);
    enum class BrushKind { Null, Solid, Hatch, Halftone, Pattern };
    bool Source(std::uint32_t rgb, int rop); // false: the operation changes nothing
    bool BrushSource(int rop);
    void Stroke();
    void StrokeStyle();
    void ShapePath(Shape shape, double l, double t, double r, double b, double cw, double ch);
    void SnapToDots(double* l, double* t, double* r, double* b) const;
    void DrawSvgText(const Text& run, double width);

    DeviceContext& dc_;
    VectorTarget& target_;
    bool empty_ = false;
    RECT clip_{};
    int rop_ = R2_COPYPEN;
    int penStyle_ = PS_SOLID;
    int penWidth_ = 1;
    std::uint32_t penColor_ = 0;
    BrushKind brushKind_ = BrushKind::Null;
    std::uint32_t brushColor_ = 0;
    int hatch_ = 0;
    const PixelSurface* pattern_ = nullptr;
    std::uint32_t textColor_ = 0, bkColor_ = 0;
    bool opaque_ = true;
    double dashOffset_ = 0; // where a styled pen's pattern starts along the next stroke
};
