#include "look/ChartLabels.h"

#include "platform/sys/WideText.h"
#include "platform/win/WinUser.h"
#include "plotvia/IKvAxisTicks.h"
#include "plotvia/OleAuto.h"
#include "plotvia/PlotviaHost.h"
#include "plotvia/PlotviaPtr.h"

#include <algorithm>

namespace {

constexpr OLE_COLOR kButtonText = 0x80000012; // the texts' colour unless a trend's is meant
constexpr int kPerRow = 8;                    // legend names side by side, at most
constexpr size_t kRowCharacters = 100;        // about what one row of the legend holds
constexpr int kRowGap = 4;                    // between legend rows, and below them
constexpr int kBoxRoom = 6;                   // around a scooter's time box
constexpr int kCornerGap = 3;                 // between the corner date and the plot
constexpr int kMostOfHeight = 3;              // the band takes at most a third of the chart
constexpr int kNoteRoom = 8;                  // beside a note in a corner right of the plot
constexpr int kMostNoteWidth = 15;            // percent of the chart a right margin takes at most

} // namespace

HRESULT ChartLabels::AddText(const Target& target, const std::string& text, double x, double y,
                             kvcChartAreaEnum area, OLE_COLOR color, kvcAlignEnum alignment) {
    BSTR b = SysAllocString(WideFromUtf8(text).c_str());
    LONG handle = 0;
    HRESULT hr = target.notes->AddText(b, x, y, area, color, alignment, nullptr, &handle);
    SysFreeString(b);
    if (SUCCEEDED(hr))
        target.placed.push_back({handle, area});
    return hr;
}

// The band above the plot grows to hold the title and the legend rows: percent positions in a
// band of fixed pixels keep them in place whatever size the chart takes later.
HRESULT ChartLabels::Apply(IKvPlotvia* chart, std::vector<Placed>& placed) {
    PlotviaPtr<IKvTrendAnnotations> notes;
    LONG left = 0, right = 0, top = 0, bottom = 0;
    HRESULT hr = chart->get_Annotations(notes.Out());
    if (SUCCEEDED(hr))
        hr = chart->GetMargins(&left, &right, &top, &bottom);
    if (FAILED(hr))
        return hr;
    Band band;
    band.line = bottom - 4; // the margins hold one line of text and 4 pixels
    // Long entries (fitted equations) take fewer to a row.
    size_t longest = 1;
    for (const Entry& entry : legend)
        longest = std::max(longest, entry.text.size() + 2);
    band.perRow = static_cast<int>(std::clamp<size_t>(kRowCharacters / longest, 1, kPerRow));
    band.pitch = band.line + kRowGap;
    band.box = band.line + kBoxRoom;
    RECT client{};
    GetClientRect(PlotviaGetControlWindow(chart), &client);
    FitLegend(band, (client.bottom - client.top) / kMostOfHeight);
    band.rows = static_cast<int>((legend.size() + band.perRow - 1) / band.perRow);
    // A scooter's time box sits half-way down the band: the title and the legend rows share
    // the band's upper and lower half around a row of its own, so the box never covers them.
    const int all = (title.empty() ? 0 : 1) + band.rows;
    band.above = (all + 1) / 2;
    band.height = all == 0 ? top : 4 + 2 * band.above * band.pitch + band.box;
    const LONG noted = std::max(right, RightNoteRoom(chart, client.right - client.left));
    if (band.height > top || noted > right)
        hr = chart->SetMargins(left, noted, std::max<LONG>(band.height, top), bottom);
    band.height = std::max<LONG>(band.height, top);
    const Target target{notes.Get(), placed};
    if (SUCCEEDED(hr))
        hr = AddTitle(target, band);
    if (SUCCEEDED(hr))
        hr = AddLegend(chart, target, band);
    if (SUCCEEDED(hr))
        hr = AddDate(target, left);
    if (SUCCEEDED(hr))
        hr = AddRows(target);
    return hr;
}

void ChartLabels::FitLegend(const Band& band, int height) {
    // The band holds the title and legend rows in pairs around the time box's row.
    const int pairs = std::max(1, (height - 4 - band.box) / (2 * band.pitch));
    const int rows = std::max(1, 2 * pairs - (title.empty() ? 0 : 1));
    const size_t room = static_cast<size_t>(rows * band.perRow);
    if (legend.size() <= room)
        return;
    const size_t others = legend.size() - (room - 1);
    legend.resize(room - 1);
    legend.emplace_back("and " + std::to_string(others) + " more");
}

HRESULT ChartLabels::Remove(IKvPlotvia* chart, const std::vector<Placed>& placed) {
    PlotviaPtr<IKvTrendAnnotations> notes;
    HRESULT hr = chart->get_Annotations(notes.Out());
    for (size_t i = 0; SUCCEEDED(hr) && i < placed.size(); ++i)
        hr = notes->Remove(placed[i].handle, placed[i].area);
    return hr;
}

// Rows from the top, the first ones above the time box's row, the others below it; as a
// percentage of the band's height from its bottom.
double ChartLabels::Band::RowY(int row) const {
    const double middle = height / 2.0;
    const double fromTop = row < above ? middle - box / 2.0 - (above - row - 0.5) * pitch
                                       : middle + box / 2.0 + (row - above + 0.5) * pitch;
    return 100.0 * (height - fromTop) / height;
}

HRESULT ChartLabels::AddTitle(const Target& target, const Band& band) const {
    if (title.empty())
        return S_OK;
    return AddText(target, title, 50, band.RowY(0), kvcTop, kButtonText, kvcAlignCenterCenter);
}

// Rows of up to eight names just above the plot, each centred in its share of the plot's width
// and drawn in its trend's colour behind a dash that stands for the line.
HRESULT ChartLabels::AddLegend(IKvPlotvia* chart, const Target& target, const Band& band) const {
    if (legend.empty())
        return S_OK;
    PlotviaPtr<IKvTrends> trends;
    HRESULT hr = chart->get_Trends(trends.Out());
    const int count = static_cast<int>(legend.size());
    const int perRow = std::min(count, band.perRow);
    for (int i = 0; i < count && SUCCEEDED(hr); ++i) {
        const Entry& entry = legend[static_cast<size_t>(i)];
        OLE_COLOR color = kButtonText;
        std::string text = entry.text;
        if (entry.color) {
            color = *entry.color;
            text = "\u2014 " + text;
        } else if (entry.trend > 0) {
            PlotviaPtr<IKvTrend> trend;
            hr = trends->Item(entry.trend, trend.Out());
            if (SUCCEEDED(hr))
                hr = trend->get_ForeColor(&color);
            text = "\u2014 " + text; // a dash that stands for the line
        }
        const int row = i / band.perRow, column = i % band.perRow;
        const double x = (column + 0.5) * 100 / perRow;
        const double y = band.RowY(row + (title.empty() ? 0 : 1));
        if (SUCCEEDED(hr))
            hr = AddText(target, text, x, y, kvcTop, color, kvcAlignCenterCenter);
    }
    return hr;
}

// Each row's text centred on its point.
HRESULT ChartLabels::AddRows(const Target& target) const {
    HRESULT hr = S_OK;
    for (const AnnotationFile::Row& row : rows) {
        hr = AddText(target, row.text, row.x, row.y, static_cast<kvcChartAreaEnum>(row.area),
                     kButtonText, kvcAlignCenterCenter);
        if (FAILED(hr))
            break;
    }
    return hr;
}

// A note centred in the top-right or bottom-right corner is as wide as its text, beside the
// plot and the time axis's last label: the right margin widens to hold it, as the control widens
// it for the right area, up to the same share of the chart.
LONG ChartLabels::RightNoteRoom(IKvPlotvia* chart, LONG chartWidth) const {
    auto ticks = PlotviaPtr<IKvAxisTicks>::Query(chart);
    LONG room = 0;
    for (const AnnotationFile::Row& row : rows) {
        if (!ticks || (row.area != kvcTopRight && row.area != kvcBottomRight))
            continue;
        BSTR text = SysAllocString(WideFromUtf8(row.text).c_str());
        LONG width = 0;
        if (SUCCEEDED(ticks->GetTextWidth(text, &width)))
            room = std::max(room, width + kNoteRoom);
        SysFreeString(text);
    }
    return std::min(room, chartWidth * kMostNoteWidth / 100);
}

// The corner left of the time labels and under the value axes: the labels' day, once, ending a
// little before the plot so that it never runs into the first label.
HRESULT ChartLabels::AddDate(const Target& target, LONG left) const {
    if (date.empty())
        return S_OK;
    const double x = left > 0 ? 100.0 * (left - kCornerGap) / left : 50;
    return AddText(target, date, x, 50, kvcBottomLeft, kButtonText, kvcAlignCenterRight);
}
