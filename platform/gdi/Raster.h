// Pixel rules of the device, on one device's target: spans filled with a brush or a pen colour
// under a raster operation, one-pixel lines with styled patterns, wide lines with round ends,
// polygons, and shapes given row by row. Coordinates are device units (64-bit); everything is
// clipped to the device's drawable area before a pixel is touched.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/DeviceContext.h"

// A cosmetic pen's repeating pattern, one entry per pixel: drawn or gap.
struct StylePattern {
    bool on[24];
    int length;
};

struct RowSpan {
    std::int64_t y;
    std::int64_t x0; // inclusive
    std::int64_t x1; // inclusive
};

class Raster {
    enum class BrushKind { Null, Solid, Hatch, Halftone, Pattern };

public:
    explicit Raster(DeviceContext& dc);
    bool Empty() const { return clip_.left >= clip_.right || clip_.top >= clip_.bottom; }
    void SetExtraClip(const RECT& deviceRect); // narrows the clip further (text rectangles)

    // ---- colour and raster operation ----
    static std::uint32_t Rop2(int rop, std::uint32_t pen, std::uint32_t dst) {
        switch (rop) {
        case R2_COPYPEN:
            return pen;
        case R2_XORPEN:
            return (pen ^ dst) & 0xFFFFFF;
        case R2_NOT:
            return ~dst & 0xFFFFFF;
        case R2_NOTXORPEN:
            return ~(pen ^ dst) & 0xFFFFFF;
        case R2_NOP:
            return dst;
        default:
            return Rop2Table(rop, pen, dst);
        }
    }
    // Any of the sixteen operations from its truth table over pen and destination bits.
    static std::uint32_t Rop2Table(int rop, std::uint32_t pen, std::uint32_t dst);
    static bool Idempotent(int rop);

    // ---- pens ----
    // The pattern of a styled cosmetic pen (PS_DASH ...); null for solid styles.
    static const StylePattern* Pattern(int style);
    bool PenIsNull() const { return penStyle_ == PS_NULL; }
    int PenWidth() const { return penWidth_; } // device pixels; 1 means cosmetic
    void PenLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
    void PenPolyline(const std::vector<std::int64_t>& xy, bool closed); // device points, x y x y
    void PenSpan(std::int64_t y, std::int64_t x0, std::int64_t x1) {
        if (!ClipSpan(y, &x0, &x1))
            return;
        if (rop_ != R2_COPYPEN)
            return PenRun(y, x0, x1);
        for (std::uint32_t *p = At(x0, y), *e = p + (x1 - x0 + 1); p != e; ++p)
            *p = penColor_;
    }

    // ---- brushes ----
    bool BrushIsNull() const { return brushKind_ == BrushKind::Null; }
    void BrushSpan(std::int64_t y, std::int64_t x0, std::int64_t x1, bool useRop = true) {
        BrushSpanRop(y, x0, x1, useRop ? rop_ : R2_COPYPEN);
    }
    void BrushSpanRop(std::int64_t y, std::int64_t x0, std::int64_t x1, int rop) {
        if (brushKind_ == BrushKind::Null || !ClipSpan(y, &x0, &x1))
            return;
        if (brushKind_ != BrushKind::Solid || rop != R2_COPYPEN)
            return BrushRun(y, x0, x1, rop);
        for (std::uint32_t *p = At(x0, y), *e = p + (x1 - x0 + 1); p != e; ++p)
            *p = brushColor_;
    }
    // The brush colour of a surface pixel, false where the brush leaves it alone.
    bool BrushAt(std::int64_t x, std::int64_t y, std::uint32_t* out) const {
        return BrushPixel(x, y, out);
    }
    void UseBrush(GdiObject* brush); // a brush other than the selected one
    void UseSolid(std::uint32_t rgb);

    // ---- shapes ----
    void FillPolygon(const std::vector<std::int64_t>& xy, int fillMode);
    // A shape given by its row spans (rows in order, empty rows have x0 > x1): interior with the
    // brush, the outermost pixels with a one-pixel pen.
    void Shape(const std::vector<RowSpan>& rows);
    // Wide outline: pixels of `outer` not in `inner`, with the pen colour.
    void Ring(const std::vector<RowSpan>& outer, const std::vector<RowSpan>& inner);
    void BrushRows(const std::vector<RowSpan>& rows);

    // ---- per-pixel access ----
    void Plot(std::int64_t x, std::int64_t y, std::uint32_t rgb, int rop);
    void Blend(std::int64_t x, std::int64_t y, std::uint32_t rgb, unsigned alpha);

    // ---- reduced solid polyline (first, min, max, last of each device column) ----
    bool CanReducePolyline() const;
    void SolidColumnPolyline(const POINT* pts, int count);
    // ---- styled or exclusive-or one-pixel polyline, resolved per run of pixels ----
    bool CanRunPolyline() const;
    void RunPolyline(const POINT* pts, int count);

    const RECT& Clip() const { return clip_; } // surface pixels
    std::int64_t OriginX() const { return ox_; }
    std::int64_t OriginY() const { return oy_; }

private:
    friend class PolylineRuns; // paints styled and toggling polylines on this raster's target

    bool ClipSpan(std::int64_t y, std::int64_t* x0, std::int64_t* x1) const {
        if (y < clip_.top || y >= clip_.bottom)
            return false;
        if (*x0 < clip_.left)
            *x0 = clip_.left;
        if (*x1 > clip_.right - 1)
            *x1 = clip_.right - 1;
        return *x0 <= *x1;
    }
    void PenRun(std::int64_t y, std::int64_t x0, std::int64_t x1);
    void BrushRun(std::int64_t y, std::int64_t x0, std::int64_t x1, int rop);
    void CosmeticLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
    void WideSegment(double x0, double y0, double x1, double y1, std::vector<RowSpan>* collect);
    void PaintMerged(std::vector<RowSpan>& spans);
    void VerticalRun(std::int64_t x, std::int64_t y0, std::int64_t y1);
    // The logical x values that the mapping puts into the same device column as x.
    void SameColumn(std::int64_t x, std::int64_t* lo, std::int64_t* hi) const;
    std::uint32_t* At(std::int64_t x, std::int64_t y) {
        return px_ + static_cast<std::size_t>(y) * stride_ + x;
    }
    bool BrushPixel(std::int64_t x, std::int64_t y, std::uint32_t* out) const;

    DeviceContext& dc_;
    std::uint32_t* px_ = nullptr;
    int stride_ = 0;
    RECT clip_{};
    std::int64_t ox_ = 0, oy_ = 0;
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
};
