// One-pixel polylines with a styled pen or a toggling raster operation (exclusive-or, its
// negation, inversion), painted exactly as drawing segment after segment paints them, without
// visiting each pixel once per segment. Consecutive segments along one device column (or row)
// form a run: a long trend puts thousands of points into each column, and the run's pixels are
// resolved together, walking the pen's pattern per stretch of pixels. Other segments are drawn
// one by one.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/Raster.h"

class PolylineRuns {
public:
    // ---- construction ----
    // True when the raster's pen and operation are ones drawn here: a cosmetic pen with a
    // pattern copied, or any cosmetic pen under R2_XORPEN, R2_NOTXORPEN or R2_NOT.
    static bool Applies(const Raster& raster);
    explicit PolylineRuns(Raster& raster);

    // ---- drawing ----
    // The pen's pattern runs on from the device's style counter and is left where the last
    // segment ends, as drawing the segments one by one leaves it.
    // Logical points, mapped by the raster's device.
    void Draw(const POINT* pts, int count);
    // Device points x y x y ...; `closed` adds the segment from the last point to the first.
    void Draw(const std::vector<std::int64_t>& xy, bool closed);

    // ---- arithmetic of the style counter ----
    using i64 = std::int64_t;
    static constexpr i64 kStyleCycle = 2520; // the device's style counter runs modulo this
    static i64 Mod(i64 a, i64 m) {
        a %= m;
        return a < 0 ? a + m : a;
    }
    // The counter after a segment of n pixels (n >= 0), without a division for short ones.
    static i64 Advance(i64 style, i64 n) {
        if (n >= kStyleCycle)
            n %= kStyleCycle;
        style += n;
        return style >= kStyleCycle ? style - kStyleCycle : style;
    }

private:
    enum class Mode { Copy, CopyTransparent, Toggle };
    enum class Line { None, Column, Row };

    struct DevicePoint {
        i64 x, y;
    };
    static constexpr int kChunk = 1024; // points mapped at a time

    void Begin();
    void Feed(const DevicePoint* pts, std::size_t count);
    void End();
    void StartRun(Line line, i64 fixed, i64 from);
    std::size_t Extend(const DevicePoint* pts, std::size_t i, std::size_t count);
    template <Mode M, int L>
    std::size_t Take(const DevicePoint* pts, std::size_t i, std::size_t count);
    void CountStretches(i64 v0, i64 v1, i64 style, i64 p, i64 q);
    void Flush(); // draws the pending run, if any
    // The run's pixels between lo and hi along its line.
    void CopyRun(i64 lo, i64 hi);
    void PaintCounted(i64 lo, i64 hi);
    void PaintToggled(i64 lo, i64 hi);
    std::uint32_t* Pixel(i64 at) const; // on the run's line
    // a mod the pattern's length; the lengths in use get a division by a constant.
    int Phase(i64 a) const {
        switch (length_) {
        case 1:
            return 0;
        case 6:
            return static_cast<int>(Mod(a, 6));
        case 24:
            return static_cast<int>(Mod(a, 24));
        default:
            return static_cast<int>(Mod(a, length_));
        }
    }

    Raster& ras_;
    const StylePattern* pattern_;
    int length_; // pattern length, 1 for a solid pen
    Mode mode_;
    std::uint32_t penToggle_ = 0, backToggle_ = 0; // what one visit XORs into a pixel
    std::uint64_t onMask_[24] = {}, offMask_[24] = {};
    int stretch_[24] = {}; // pixels from each pattern position to the next change
    i64 style_ = 0;        // the style counter at the start of the next segment

    DevicePoint prev_{};
    bool started_ = false;
    // The pending run: its line, whether that is inside the clip, the clip's extent along it,
    // the last point and the extremes along it. A copied run keeps its points; the order-free
    // modes keep open/close marks along the clip (masks or counts).
    Line line_ = Line::None;
    i64 fixed_ = 0; // the column or row
    bool inside_ = false;
    i64 lo_ = 0, hi_ = -1;
    i64 last_ = 0, least_ = 0, most_ = 0;
    std::vector<i64> run_;
    std::vector<i64> rows_; // device rows of the logical rows, when mapped ahead
    std::vector<std::uint64_t> masks_;
    std::vector<int> counts_;
};
