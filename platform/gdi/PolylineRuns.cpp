#include "platform/gdi/PolylineRuns.h"

#include <algorithm>
#include <bit>

namespace {
using i64 = std::int64_t;

constexpr i64 kStyleCycle = PolylineRuns::kStyleCycle;
constexpr std::uint32_t kRgb = 0xFFFFFF;
constexpr int kDown = 32; // mask bits 0..23: segments drawn upwards; 32..55: downwards

i64 Abs(i64 a) {
    return a < 0 ? -a : a;
}
i64 Retreat(i64 style, i64 n) {
    if (n >= kStyleCycle)
        n %= kStyleCycle;
    style -= n;
    return style < 0 ? style + kStyleCycle : style;
}
} // namespace

// ---- construction --------------------------------------------------------------------------

bool PolylineRuns::Applies(const Raster& r) {
    if (r.penStyle_ == PS_NULL || r.penWidth_ > 1)
        return false;
    if (r.rop_ == R2_XORPEN || r.rop_ == R2_NOTXORPEN || r.rop_ == R2_NOT)
        return true;
    return r.rop_ == R2_COPYPEN && Raster::Pattern(r.penStyle_) != nullptr;
}

// A pixel visited k times under a toggling operation ends as pixel ^ (k odd ? toggle : 0): each
// visit is an exclusive-or with a fixed value. So only the parity of the visits with the pen's
// colour (pattern drawn) and with the background colour (gap, opaque mode) counts, whatever their
// order. The parities are kept per phase of the pattern: a segment drawn upwards from v0 with
// style s shows pattern position (s - v0 + v) mod L at v, one drawn downwards (s + v0 - v) mod L,
// so one bit per phase and direction says which positions cover v.
PolylineRuns::PolylineRuns(Raster& raster)
    : ras_(raster), pattern_(Raster::Pattern(raster.penStyle_)),
      length_(pattern_ ? pattern_->length : 1) {
    const bool opaque = ras_.opaque_;
    if (ras_.rop_ == R2_COPYPEN) {
        mode_ = opaque ? Mode::Copy : Mode::CopyTransparent;
    } else {
        mode_ = Mode::Toggle;
        const int rop = ras_.rop_;
        const std::uint32_t pen = ras_.penColor_, back = ras_.bkColor_;
        penToggle_ = rop == R2_XORPEN ? pen : rop == R2_NOTXORPEN ? ~pen & kRgb : kRgb;
        backToggle_ = rop == R2_XORPEN ? back : rop == R2_NOTXORPEN ? ~back & kRgb : kRgb;
    }
    auto on = [&](i64 pos) { return pattern_ == nullptr || pattern_->on[Mod(pos, length_)]; };
    for (int r = 0; r < length_; ++r) {
        for (int phase = 0; phase < length_; ++phase) {
            const std::uint64_t up = std::uint64_t{1} << phase, down = up << kDown;
            (on(phase + r) ? onMask_[r] : offMask_[r]) |= up;
            (on(phase - r) ? onMask_[r] : offMask_[r]) |= down;
        }
        if (!opaque)
            offMask_[r] = 0; // gaps leave the pixels alone
        int same = 1;
        while (same < length_ && on(r + same) == on(r))
            ++same;
        stretch_[r] = same;
    }
}

// ---- walking the points --------------------------------------------------------------------

void PolylineRuns::Draw(const POINT* pts, int count) {
    const DeviceContext& dc = ras_.dc_;
    const i64 ox = ras_.ox_, oy = ras_.oy_;
    // Many points share a device column: once two in a row do, the logical range of that column
    // spares mapping the next ones.
    i64 lastX = 0, lastColumn = 0, sameLo = 1, sameHi = 0;
    bool known = false;
    auto column = [&](i64 x) {
        if (x >= sameLo && x <= sameHi)
            return lastColumn;
        if (known && x == lastX)
            return lastColumn;
        const i64 c = dc.MapX(x) + ox;
        if (known && c == lastColumn)
            ras_.SameColumn(x, &sameLo, &sameHi);
        else
            sameLo = 1, sameHi = 0; // the range of another column
        known = true, lastX = x, lastColumn = c;
        return c;
    };
    // Long lines take far more points than they have logical rows: each row is mapped once.
    LONG least = pts[0].y, most = least;
    for (int i = 1; i < count; ++i)
        least = std::min(least, pts[i].y), most = std::max(most, pts[i].y);
    const i64 rows = static_cast<i64>(most) - least + 1;
    rows_.clear();
    if (rows <= count / 2) {
        rows_.resize(static_cast<std::size_t>(rows));
        for (i64 r = 0; r < rows; ++r)
            rows_[static_cast<std::size_t>(r)] = dc.MapY(least + r) + oy;
    }
    Begin();
    DevicePoint chunk[kChunk];
    for (int start = 0; start < count; start += kChunk) {
        const int n = std::min(kChunk, count - start);
        for (int i = 0; i < n; ++i) {
            const POINT& p = pts[start + i];
            chunk[i].x = column(p.x);
            chunk[i].y =
                rows_.empty() ? dc.MapY(p.y) + oy : rows_[static_cast<std::size_t>(p.y - least)];
        }
        Feed(chunk, static_cast<std::size_t>(n));
    }
    End();
}

void PolylineRuns::Draw(const std::vector<i64>& xy, bool closed) {
    const std::size_t points = xy.size() / 2;
    if (points == 0)
        return;
    Begin();
    DevicePoint chunk[kChunk];
    std::size_t filled = 0;
    for (std::size_t i = 0; i < points + (closed ? 1 : 0); ++i) {
        const std::size_t k = i % points;
        chunk[filled++] = DevicePoint{xy[2 * k], xy[2 * k + 1]};
        if (filled == kChunk)
            Feed(chunk, filled), filled = 0;
    }
    Feed(chunk, filled);
    End();
}

// The order-free modes gather a run in one array along the clip's longer side, kept all zero
// between runs.
void PolylineRuns::Begin() {
    style_ = ras_.dc_.styleCounter;
    line_ = Line::None;
    started_ = false;
    const RECT& clip = ras_.clip_;
    const auto along = static_cast<std::size_t>(
        std::max<i64>({0, clip.right - clip.left, clip.bottom - clip.top}) + 2);
    if (mode_ == Mode::Toggle)
        masks_.assign(along, 0);
    else if (mode_ == Mode::CopyTransparent)
        counts_.assign(along, 0);
}

void PolylineRuns::End() {
    Flush();
    ras_.dc_.styleCounter = static_cast<int>(style_);
}

// Segments from the previous point on: one along the pending run's line joins it, another
// along a column or row starts a run, and any other is drawn as it is.
void PolylineRuns::Feed(const DevicePoint* pts, std::size_t count) {
    std::size_t i = 0;
    if (!started_ && count > 0)
        prev_ = pts[i++], started_ = true;
    while (i < count) {
        const DevicePoint p = pts[i];
        const bool column = p.x == prev_.x;
        if (column || p.y == prev_.y) {
            const Line line = column ? Line::Column : Line::Row;
            if (line_ != line)
                StartRun(line, column ? p.x : p.y, column ? prev_.y : prev_.x);
            i = Extend(pts, i, count);
            continue;
        }
        Flush();
        ras_.dc_.styleCounter = static_cast<int>(style_);
        ras_.CosmeticLine(prev_.x, prev_.y, p.x, p.y);
        style_ = ras_.dc_.styleCounter;
        prev_ = p;
        ++i;
    }
}

void PolylineRuns::StartRun(Line line, i64 fixed, i64 from) {
    Flush();
    const RECT& clip = ras_.clip_;
    const bool column = line == Line::Column;
    line_ = line, fixed_ = fixed;
    inside_ = column ? fixed >= clip.left && fixed < clip.right
                     : fixed >= clip.top && fixed < clip.bottom;
    lo_ = column ? clip.top : clip.left;
    hi_ = (column ? clip.bottom : clip.right) - 1;
    least_ = most_ = last_ = from;
    if (mode_ == Mode::Copy)
        run_.push_back(from);
}

std::size_t PolylineRuns::Extend(const DevicePoint* pts, std::size_t i, std::size_t count) {
    switch (mode_) {
    case Mode::Copy:
        return Take<Mode::Copy, 0>(pts, i, count);
    case Mode::CopyTransparent:
        return Take<Mode::CopyTransparent, 0>(pts, i, count);
    case Mode::Toggle:
        break;
    }
    switch (length_) { // the phase arithmetic with a constant length
    case 1:
        return Take<Mode::Toggle, 1>(pts, i, count);
    case 6:
        return Take<Mode::Toggle, 6>(pts, i, count);
    case 24:
        return Take<Mode::Toggle, 24>(pts, i, count);
    default:
        return Take<Mode::Toggle, 0>(pts, i, count);
    }
}

// Takes the points from i on while they stay on the run's line (a zero-length step ends a row,
// as it counts as a column step) and answers the first point left. A copied run keeps its points
// for Flush; the order-free modes enter each segment at once.
template <PolylineRuns::Mode M, int L>
std::size_t PolylineRuns::Take(const DevicePoint* pts, std::size_t i, std::size_t count) {
    // The members the loop reads, held apart from the marks it writes.
    const bool column = line_ == Line::Column, inside = inside_;
    const i64 length = L > 0 ? L : length_, fixed = fixed_, lo = lo_, hi = hi_;
    std::uint64_t* masks = masks_.data();
    i64 style = style_, least = least_, most = most_, last = last_;
    for (; i < count; ++i) {
        const i64 along = column ? pts[i].y : pts[i].x;
        if ((column ? pts[i].x : pts[i].y) != fixed || (!column && along == last))
            break;
        const i64 n = Abs(along - last);
        if constexpr (M == Mode::Copy) {
            run_.push_back(along);
        } else if (inside && n > 0) {
            // From last up to along - 1, or down to along + 1, without a branch on the way:
            // directions alternate at random in a noisy trend.
            const i64 p = std::max(lo, std::min(last, along + 1));
            const i64 q = std::min(hi, std::max(last, along - 1));
            if (p <= q) {
                if constexpr (M == Mode::Toggle) {
                    const i64 down = along < last; // 0 or 1, used as a number
                    const i64 phase = Mod(style + (2 * down - 1) * last, length);
                    const std::uint64_t bit = std::uint64_t{1} << (kDown * down + phase);
                    masks[p - lo] ^= bit;
                    masks[q - lo + 1] ^= bit;
                } else {
                    CountStretches(last, along, style, p, q);
                }
            }
        }
        style = Advance(style, n);
        least = std::min(least, along), most = std::max(most, along);
        last = along;
    }
    style_ = style, least_ = least, most_ = most, last_ = last;
    prev_ = pts[i - 1];
    return i;
}

// The drawn stretches of the segment from v0 towards v1, between p and q, counted open/close.
void PolylineRuns::CountStretches(i64 v0, i64 v1, i64 style, i64 p, i64 q) {
    const bool up = v1 > v0;
    i64 i = up ? p - v0 : v0 - q; // the segment's steps that fall inside p..q
    const i64 last = up ? q - v0 : v0 - p;
    int pos = Phase(style + i);
    while (i <= last) {
        const i64 take = std::min<i64>(stretch_[pos], last - i + 1);
        if (pattern_->on[pos]) {
            const i64 a = up ? v0 + i : v0 - (i + take - 1);
            const i64 b = up ? v0 + i + take - 1 : v0 - i;
            ++counts_[static_cast<std::size_t>(a - lo_)];
            --counts_[static_cast<std::size_t>(b - lo_ + 1)];
        }
        i += take;
        pos = Phase(pos + take);
    }
}

// The run's pixels lie between its extreme points; only those inside the clip are resolved.
void PolylineRuns::Flush() {
    if (line_ == Line::None)
        return;
    const i64 lo = std::max(lo_, least_), hi = std::min(hi_, most_);
    if (inside_ && lo <= hi) {
        if (mode_ == Mode::Copy)
            CopyRun(lo, hi);
        else if (mode_ == Mode::CopyTransparent)
            PaintCounted(lo, hi);
        else
            PaintToggled(lo, hi);
    }
    run_.clear();
    line_ = Line::None;
}

std::uint32_t* PolylineRuns::Pixel(i64 at) const {
    return line_ == Line::Column ? ras_.At(fixed_, at) : ras_.At(at, fixed_);
}

// ---- resolving a run -----------------------------------------------------------------------

// Copied with gaps in the background colour, the last segment to reach a pixel decides it. The
// run is walked backwards: the pixels its later segments reached form one interval (each segment
// starts where the next one ends), so each earlier segment paints only what lies outside it.
void PolylineRuns::CopyRun(i64 lo, i64 hi) {
    const std::ptrdiff_t step = line_ == Line::Column ? ras_.stride_ : 1;
    const std::uint32_t pen = ras_.penColor_, back = ras_.bkColor_;
    i64 style = style_; // at the end of the segment below
    i64 seenLo = 1, seenHi = 0;
    for (std::size_t j = run_.size() - 1; j-- > 0;) {
        const i64 v0 = run_[j], v1 = run_[j + 1], n = Abs(v1 - v0);
        style = Retreat(style, n);
        // The segment runs from v0 to where the next one starts, which later ones reached: it
        // adds pixels only when it starts outside them.
        if (n == 0 || (v0 >= seenLo && v0 <= seenHi))
            continue;
        const int dir = v1 > v0 ? 1 : -1;
        const i64 a = dir > 0 ? v0 : v0 - n + 1, b = dir > 0 ? v0 + n - 1 : v0;
        auto paint = [&](i64 p, i64 q) {
            p = std::max(p, lo), q = std::min(q, hi);
            if (p > q)
                return;
            int pos = Phase(style + (dir > 0 ? p - v0 : v0 - p));
            std::uint32_t* px = Pixel(p);
            for (i64 v = p; v <= q; ++v, px += step) {
                *px = pattern_->on[pos] ? pen : back;
                pos += dir;
                if (pos == length_)
                    pos = 0;
                else if (pos < 0)
                    pos = length_ - 1;
            }
        };
        if (seenLo > seenHi) {
            paint(a, b);
            seenLo = a, seenHi = b;
            continue;
        }
        paint(a, std::min(b, seenLo - 1));
        paint(std::max(a, seenHi + 1), b);
        seenLo = std::min(seenLo, a), seenHi = std::max(seenHi, b);
    }
}

// Copied with gaps left alone, every drawn stretch paints the pen's colour: the pixels are the
// union of the stretches. Leaves the counts zero again.
void PolylineRuns::PaintCounted(i64 lo, i64 hi) {
    const std::ptrdiff_t step = line_ == Line::Column ? ras_.stride_ : 1;
    std::uint32_t* px = Pixel(lo);
    int* counts = counts_.data() + (lo - lo_);
    int covered = 0;
    for (i64 v = lo; v <= hi; ++v, px += step, ++counts) {
        covered += *counts;
        *counts = 0;
        if (covered > 0)
            *px = ras_.penColor_;
    }
    *counts = 0;
}

// A sweep along the run knows, per pixel, which phases cover it an odd number of times (see the
// constructor). Leaves the masks zero again.
void PolylineRuns::PaintToggled(i64 lo, i64 hi) {
    const std::ptrdiff_t step = line_ == Line::Column ? ras_.stride_ : 1;
    std::uint32_t* px = Pixel(lo);
    std::uint64_t* masks = masks_.data() + (lo - lo_);
    std::uint64_t odd = 0;
    int r = Phase(lo) - 1;
    for (i64 v = lo; v <= hi; ++v, px += step, ++masks) {
        if (++r == length_)
            r = 0;
        odd ^= *masks;
        *masks = 0;
        if (odd == 0)
            continue;
        std::uint32_t toggle = 0;
        if (std::popcount(odd & onMask_[r]) & 1)
            toggle ^= penToggle_;
        if (std::popcount(odd & offMask_[r]) & 1)
            toggle ^= backToggle_;
        if (toggle != 0)
            *px = (*px ^ toggle) & kRgb;
    }
    *masks = 0;
}
