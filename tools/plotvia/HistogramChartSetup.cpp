/*
 * Works out the panel grid, the least picture size, the titles and the grid divisions for a set of
 * histograms. Panels and MinimumSize use the same column and row counts, so they must change
 * together.
 */
#include "tools/plotvia/HistogramChartSetup.h"

#include "tools/plotvia/RenderOptions.h"

#include <algorithm>
#include <cmath>

std::vector<RECT> HistogramChartSetup::Panels(std::size_t n, int width, int height) {
    std::vector<RECT> panels;
    if (n == 0)
        return panels;
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const int rows = static_cast<int>((n + columns - 1) / columns);
    for (int row = 0; row < rows; ++row) {
        // Five panels make three columns and two rows; the last row holds 5 - 3 = 2, so at width
        // 600 its panels are 300 wide and those above 200.
        const int inRow = row + 1 < rows ? columns : static_cast<int>(n) - (rows - 1) * columns;
        const int top = height * row / rows, bottom = height * (row + 1) / rows;
        for (int column = 0; column < inRow; ++column)
            panels.push_back(
                RECT{width * column / inRow, top, width * (column + 1) / inRow, bottom});
    }
    return panels;
}

SIZE HistogramChartSetup::MinimumSize(std::size_t n) {
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    // No histograms means no columns, and the test avoids dividing by zero.
    const int rows = columns > 0 ? static_cast<int>((n + columns - 1) / columns) : 0;
    return SIZE{std::max(RenderOptions::kMinWidth, columns * kPanelWidth),
                std::max(RenderOptions::kMinHeight, rows * kPanelHeight)};
}

std::string HistogramChartSetup::Title(const std::string& title, const KvTagSamples& tag) {
    std::string name = tag.unit.empty() ? tag.name : tag.name + " [" + tag.unit + "]";
    return title.empty() ? name : title + " \u2014 " + name;
}

int HistogramChartSetup::Divisions(int bins) {
    return bins <= 20 ? bins : 8;
}
