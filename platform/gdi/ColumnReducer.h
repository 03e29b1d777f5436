// What a polyline can show at an output resolution: within each column of output dots only the
// first point, the lowest, the highest and the last (in the order they come) change the picture,
// so a trend of millions of samples becomes at most four points per column. Columns of four
// points or fewer keep every point.
#pragma once

#include <cstdint>
#include <vector>

class ColumnReducer {
public:
    // columnWidth: the width of one output dot, in the units of the points that follow.
    explicit ColumnReducer(double columnWidth);

    // ---- feeding ----
    void Add(double x, double y);
    // The points kept, x y x y ...; asked for once the last point is added.
    const std::vector<double>& Points();
    std::size_t Added() const { return added_; }

private:
    struct Kept {
        double x, y;
        std::size_t order;
    };
    void Flush();
    std::int64_t Column(double x) const;

    double perUnit_;
    std::vector<double> out_;
    std::vector<Kept> column_; // every point of the current column while it has four or fewer
    Kept first_{}, low_{}, high_{}, last_{};
    std::int64_t col_ = 0;
    std::size_t inColumn_ = 0;
    std::size_t added_ = 0;
};
