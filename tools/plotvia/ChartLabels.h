// The texts `plotvia render` puts around the plot through the chart's annotations: a title and a
// legend that names every tag in its trend's colour in the band above the plot (so they never
// cover data), and the rows of an annotation file.
#pragma once

#include "plotvia/IKvPlotvia.h"
#include "tools/plotvia/AnnotationFile.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

class ChartLabels {
public:
    // One legend text (UTF-8), in the colour of the chart's trend at a 1-based position, or in
    // the texts' colour for position 0; a colour of its own (a dataset's) comes first.
    struct Entry {
        Entry(std::string entryText = {}, LONG entryTrend = 0,
              std::optional<OLE_COLOR> entryColor = {})
            : text(std::move(entryText)), trend(entryTrend), color(entryColor) {}
        std::string text;
        LONG trend = 0;
        std::optional<OLE_COLOR> color;
    };
    std::vector<Entry> legend;
    std::string title; // none when empty
    std::string date;  // the date the time labels leave out, under the value axes; none when empty
    std::vector<AnnotationFile::Row> rows;

    // Puts the texts on chart. The first failing status.
    HRESULT Apply(IKvPlotvia* chart) const;

private:
    // The band above the plot in pixels: its height, a line of text, the legend's rows.
    struct Band {
        int height = 0;
        int line = 0;
        int rows = 0;
        int perRow = 1;
    };
    HRESULT AddTitle(IKvTrendAnnotations* notes, const Band& band) const;
    HRESULT AddLegend(IKvPlotvia* chart, IKvTrendAnnotations* notes, const Band& band) const;
    HRESULT AddRows(IKvTrendAnnotations* notes) const;
    HRESULT AddDate(IKvTrendAnnotations* notes) const;
};
