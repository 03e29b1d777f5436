// The trends of `plotvia render` and `plotvia view`: one per tag, in the tag palette's colours,
// with value ranges shared as ValueAxisPlan groups the tags (on a time chart; an xy chart
// autoscales each, see XYChartSetup; a histogram bins all the values of each tag), and value
// labels written with as many decimals as the step
// of their axis has. Everything goes through the chart's automation interfaces.
//
// A chart laid out again keeps its trends: the tags take the chart's trends position by
// position, and only tags beyond them get new ones.
#pragma once

#include "kvsamples/KvSampleTypes.h"
#include "look/ChartOptions.h"
#include "plotvia/IKvPlotvia.h"
#include "plotvia/PlotviaPtr.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

class IKvHistogram;
class KvMemorySampleSource;

class ChartTrends {
public:
    // How one tag's trend is drawn where a host sets it apart: what is set wins over the
    // options and the palette.
    struct Style {
        std::optional<OLE_COLOR> color;
        std::optional<int> lineWidth;
        std::optional<bool> stepped;
        std::optional<int> markerStyle; // 0: no markers
    };

    // A tag whose samples a memory source holds already (a host's, kept for the layouts to
    // come): where all of them are shown its trend reads that source itself (which takes the
    // tag's unit and the axis's decimals, and tells the trend of samples it adds later);
    // otherwise the trend gets a copy of the shown part (over time with the nearest sample on
    // each side).
    // A live tag's trend reads its source also where only part of it is shown: the chart follows
    // the newest samples through a window of its own.
    struct HeldTag {
        std::string name;
        std::string unit;
        KvMemorySampleSource* samples = nullptr;
        bool live = false;
    };

    // What a tag's trend shows: its samples in the shown range (as read, without those added
    // for gaps and without the neighbours a line reaches the edges through), the
    // uncertain ones among them (drawn and used in the figures) and the bad ones (neither: bad
    // quality or no value), and the outages that break its line.
    struct Counts {
        std::size_t samples = 0;
        std::size_t uncertain = 0;
        std::size_t bad = 0;
        std::size_t gaps = 0;
    };

    // The trends show the time range from .. to (file times).
    ChartTrends(const ChartOptions& options, LONGLONG from, LONGLONG to)
        : m_options(options), m_from(from), m_to(to) {}

    // Adds a trend per tag to the chart, the tags in the given order (positions in tags). The
    // samples move into the trends' sample sources, cut to the shown range (over time with the
    // nearest sample on each side, so lines reach the edges), and on a chart over time broken at
    // the outages ChartOptions::gaps sees (TrendGaps; a host's held source is read as it is only
    // where no outage breaks its line, or it is live). styles, by position in tags, may be shorter
    // than tags or empty.
    HRESULT Add(IKvPlotvia* chart, std::vector<KvTagSamples>& tags,
                const std::vector<std::size_t>& order, const std::vector<Style>& styles = {});
    HRESULT Add(IKvPlotvia* chart, const std::vector<HeldTag>& tags,
                const std::vector<std::size_t>& order, const std::vector<Style>& styles = {});
    // Sources that stand for tags, by position in tags (null where the tag's records make one):
    // a table source, whose tag carries its name and value range but no records.
    void SetSources(std::vector<PlotviaPtr<IKvSampleSource>> sources) {
        m_given = std::move(sources);
    }
    // What the trend of tag i holds (after Add or AddEach), and the records added to it for
    // its gaps.
    Counts CountsOf(std::size_t i) const { return i < m_tags.size() ? m_tags[i].counts : Counts{}; }
    std::size_t AddedRecords(std::size_t i) const {
        return i < m_tags.size() ? m_tags[i].added : 0;
    }
    // The same with the trend of tag i on charts[i] (one histogram per tag).
    HRESULT AddEach(const std::vector<IKvPlotvia*>& charts, std::vector<KvTagSamples>& tags);
    // The value axes of a time chart made by Add planned again for a plot of that height: round
    // ranges in the divisions that waste least, with the decimals of their step, around the
    // data when the chart is not zoomed and around the zoomed ranges when it is.
    HRESULT Replan(IKvPlotvia* chart, int plotHeight);
    // The axes of an xy chart made by Add planned again: round ranges of the grid's divisions
    // (x for the master, y for the others) with the decimals of their step, around each trend's
    // data when the chart is not zoomed and around its zoomed range when it is.
    HRESULT ReplanXY(IKvPlotvia* chart);

    // What the trends were made of, in the order of the chart's trends (of AddEach: of the charts).
    struct Shown {
        std::string name;
        std::string unit;
        IKvSampleSource* source = nullptr; // no reference added
        std::size_t head = 0;              // the position of its group's first trend
    };
    std::vector<Shown> ShownTrends() const;

private:
    struct Tag {
        PlotviaPtr<IKvSampleSource> source;
        std::string name;
        double min = 0; // of the values shown
        double max = 0;
        std::string unit;
        bool hasData = false;
        Counts counts;
        std::size_t added = 0; // the records added for its gaps
    };
    struct Divisions {
        LONG x = 8; // of the grid
        LONG y = 10;
    };
    // A line over time (not an xy chart or a histogram).
    bool OverTime() const { return !m_options.xyChart && !m_options.histogramChart; }
    HRESULT MakeSources(std::vector<KvTagSamples>& tags, const std::vector<Style>& styles);
    HRESULT MakeSources(const std::vector<HeldTag>& tags, const std::vector<Style>& styles);
    // Breaks the line of tag i at its outages, on a chart over time.
    // typical: the typical interval of all the tag's samples, of which tag holds those shown.
    void BreakAtGaps(std::size_t i, KvTagSamples& tag, const std::vector<Style>& styles,
                     LONGLONG typical);
    // Whether a line over time through these records breaks at an outage.
    bool BreaksLine(const KvSampleRecords& records) const;
    // The value axes' groups of the tags made.
    void GroupTags();
    // Adds or takes a trend per tag made, in the given order.
    HRESULT AddTrends(IKvPlotvia* chart, const std::vector<std::size_t>& order,
                      const std::vector<Style>& styles);
    // position: the chart's trend that takes the tag, 0 for a new one.
    HRESULT AddTrend(IKvTrends* trends, LONG position, std::size_t index, std::size_t head,
                     const Divisions& divisions, const Style& style);
    HRESULT AddTimeValues(IKvTrend* trend, std::size_t index, std::size_t head, LONG divisions);
    HRESULT AddXYValues(IKvTrend* trend, std::size_t index, const Divisions& divisions);
    // Gives the trend of tag i the range low .. high of that many divisions, labelled with the
    // decimals of its step; a range as it was stays untouched.
    HRESULT ApplyRange(IKvTrend* trend, std::size_t index, double low, double high, LONG divisions);
    // Has the control fit the value labels to the margin again (its range set anew, as it was):
    // a label it shortened for a narrower chart is whole again where it fits now.
    static HRESULT RefitLabels(IKvPlotvia* chart);
    HRESULT AddHistogramValues(IKvTrend* trend, std::size_t index, const Divisions& divisions);
    static HRESULT ColorBars(IKvTrend* trend, IKvHistogram* histogram);
    // Writes the value scale's labels again with the decimals of its step over divisions.
    HRESULT RelabelValues(IKvTrend* trend, std::size_t index, LONG divisions);
    static HRESULT GetDivisions(IKvPlotvia* chart, Divisions& divisions);
    // The value ranges of the groups shown, by the tag index of their first tag.
    using Ranges = std::vector<std::pair<std::size_t, std::pair<double, double>>>;
    // Rounds the groups' ranges in the divisions that suit them all and gives the grid those
    // divisions; answers them.
    HRESULT PlanDivisions(IKvPlotvia* chart, Ranges& ranges, int plotHeight, LONG& divisions);
    // The data's range of every group shown.
    Ranges DataRanges() const;
    // For every tag, the position of its trend among the chart's.
    std::vector<std::size_t> Positions() const;
    void LeaveSharedUnitsOff();
    // "TI101: " before the value in a scooter bubble, "TI101 [degC]: " on an axis of several units.
    std::string BubbleLabel(std::size_t index) const;
    HRESULT SetDecimals(std::size_t index, double step);
    int Decimals(std::size_t index) const;
    // The value range of the group whose first tag is head, rounded as the chart autoscales.
    HRESULT GroupRange(IKvTrend* trend, std::size_t head, LONG divisions, double& start,
                       double& stop) const;

    const ChartOptions& m_options;
    LONGLONG m_from;
    LONGLONG m_to;
    std::vector<Tag> m_tags;
    std::vector<std::size_t> m_heads;
    std::vector<PlotviaPtr<IKvSampleSource>> m_given;
    std::vector<std::pair<double, double>> m_groupExtremes; // by head: minimum and maximum
    std::vector<std::size_t> m_order; // the tags in the order of the chart's trends
    bool m_live = false;              // a live tag's range widens as its values need
    std::vector<bool> m_mixedUnits;   // by head: the group's tags are of several units
    // The round range planned for each group, by the index of its first tag.
    std::vector<std::optional<std::pair<double, double>>> m_planned;
    bool m_each = false; // made by AddEach, a chart per tag
};
