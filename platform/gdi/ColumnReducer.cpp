/*
 * Thins a stream of points column by column. Add gathers the current column's points and extremes,
 * and Flush writes them to the output when the column changes or Points is called.
 */
#include "platform/gdi/ColumnReducer.h"

#include <algorithm>
#include <cmath>
#include <limits>

ColumnReducer::ColumnReducer(double columnWidth)
    : perUnit_(columnWidth > 0 ? 1.0 / columnWidth : 1.0) {}

std::int64_t ColumnReducer::Column(double x) const {
    double c = std::floor(x * perUnit_);
    constexpr double kLimit = 9.0e18;
    // Converting a double outside the 64-bit range is undefined, so the column is clamped first.
    // With a width of 0.5, x = 1.3 gives floor(2.6) = 2.
    return static_cast<std::int64_t>(std::clamp(c, -kLimit, kLimit));
}

void ColumnReducer::Add(double x, double y) {
    std::int64_t c = Column(x);
    Kept p{x, y, added_++};
    if (inColumn_ == 0 || c != col_) {
        Flush();
        col_ = c;
        first_ = low_ = high_ = last_ = p;
        column_.clear();
    }
    ++inColumn_;
    if (y < low_.y)
        low_ = p;
    if (y > high_.y)
        high_ = p;
    last_ = p;
    if (inColumn_ <= 4)
        column_.push_back(p);
}

void ColumnReducer::Flush() {
    if (inColumn_ == 0)
        return;
    if (inColumn_ <= 4) {
        for (const Kept& k : column_)
            out_.insert(out_.end(), {k.x, k.y});
    } else {
        Kept keep[4] = {first_, low_, high_, last_};
        // Sorting by arrival restores the drawing order and puts repeats side by side: y values 1,
        // 2, 3, 4, 5 give orders 0, 0, 4, 4, and two points are written.
        std::sort(keep, keep + 4, [](const Kept& a, const Kept& b) { return a.order < b.order; });
        std::size_t previous = std::numeric_limits<std::size_t>::max();
        for (const Kept& k : keep) {
            if (k.order == previous)
                continue;
            out_.insert(out_.end(), {k.x, k.y});
            previous = k.order;
        }
    }
    inColumn_ = 0;
}

const std::vector<double>& ColumnReducer::Points() {
    Flush();
    return out_;
}
