// The texts `plotvia render` puts around the plot through the chart's annotations: a title and a
// legend that names every tag in its trend's colour in the band above the plot (so they never
// cover data), and the rows of an annotation file.
#pragma once

#include "look/AnnotationFile.h"
#include "plotvia/IKvPlotvia.h"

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
    std::string date;  // the date the time labels leave out, in the corner left of them; or none
    std::vector<AnnotationFile::Row> rows;

    // A text put on the chart: its annotation handle and area.
    struct Placed {
        LONG handle = 0;
        kvcChartAreaEnum area = kvcCenter;
    };

    // Puts the texts on chart, each added to placed. The first failing status. A legend whose
    // rows would take more than a third of the chart's height keeps the entries that fit and
    // ends in one that counts the others ("and 992 more"); legend then holds what was drawn.
    HRESULT Apply(IKvPlotvia* chart, std::vector<Placed>& placed);
    // Takes the texts placed off chart again.
    static HRESULT Remove(IKvPlotvia* chart, const std::vector<Placed>& placed);

private:
    // The band above the plot in pixels: its height, a line of text, the legend's rows.
    struct Band {
        int height = 0;
        int line = 0;
        int rows = 0; // of the legend
        int perRow = 1;
        int pitch = 0; // from row to row
        int above = 0; // rows above the time box's
        int box = 0;   // the time box's row
        double RowY(int row) const;
    };
    // Where the texts go, and what was put there.
    struct Target {
        IKvTrendAnnotations* notes = nullptr;
        std::vector<Placed>& placed;
    };
    // Leaves as many legend entries as rows of perRow fit in a band of at most height pixels.
    void FitLegend(const Band& band, int height);
    HRESULT AddTitle(const Target& target, const Band& band) const;
    HRESULT AddLegend(IKvPlotvia* chart, const Target& target, const Band& band) const;
    HRESULT AddRows(const Target& target) const;
    // The right margin the notes of the corners right of the plot need to be read whole.
    LONG RightNoteRoom(IKvPlotvia* chart, LONG chartWidth) const;
    HRESULT AddDate(const Target& target, LONG left) const;
    static HRESULT AddText(const Target& target, const std::string& text, double x, double y,
                           kvcChartAreaEnum area, OLE_COLOR color, kvcAlignEnum alignment);
};
