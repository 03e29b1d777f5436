// A chart of tags laid out as `plotvia render` and `plotvia view` lay it out, for any host that
// holds its tags in memory: the time axis on the clock (TimeAxisPlan), a trend per tag in the
// tag palette's colours with value axes grouped as the options ask (ChartTrends), and the
// title, legend, date and notes around the plot (ChartLabels), all through the chart's
// automation interfaces. The time service's label format and zone are the process's, so a
// layout sets them for every chart of the process.
//
// A chart can be laid out again (a host that adds a tag lays it out with every tag): it keeps
// its trends, position by position, and the texts of the previous layout give way to the new.
#pragma once

#include "kvsamples/KvSampleTypes.h"
#include "look/AnnotationFile.h"
#include "look/ChartLabels.h"
#include "look/ChartOptions.h"
#include "look/ChartTrends.h"
#include "look/TimeAxisPlan.h"
#include "plotvia/IKvPlotvia.h"
#include "plotvia/IKvTrends.h"

#include <optional>
#include <string>
#include <vector>

class ChartLayout {
public:
    explicit ChartLayout(const ChartOptions& options) : m_options(options) {}

    // The first and last time of the tags' samples (file times); false when no tag has one.
    static bool DataRange(const std::vector<KvTagSamples>& tags, LONGLONG& first, LONGLONG& last);
    static bool DataRange(const std::vector<ChartTrends::HeldTag>& tags, LONGLONG& first,
                          LONGLONG& last);
    // Chooses the time axis for data from dataFirst to dataLast: from and to where given, kept
    // exactly, else the data's range widened to whole clock steps. False when the range would
    // be empty (the data at one instant, or a given end not after the other one).
    bool PlanTime(LONGLONG dataFirst, LONGLONG dataLast, std::optional<LONGLONG> from,
                  std::optional<LONGLONG> to);
    // Plans the time axis of a chart that follows its newest data through a window of window
    // ticks: the window ending at the tags' newest sample, or (withClock, or without samples)
    // at the current time.
    void PlanFollow(const std::vector<ChartTrends::HeldTag>& tags, LONGLONG window, bool withClock);
    // The shown time range PlanTime chose (file times).
    LONGLONG From() const { return m_plan.from; }
    LONGLONG To() const { return m_plan.to; }
    // Texts of an annotation file for the next Fill.
    void SetNotes(std::vector<AnnotationFile::Row> notes) { m_notes = std::move(notes); }
    // Lays control out on the planned time axis with one trend per tag; styles, by position in
    // tags, set trends apart from the options (may be empty). The samples move into the chart.
    // The first failing status.
    HRESULT Fill(IUnknown* control, std::vector<KvTagSamples>& tags,
                 const std::vector<ChartTrends::Style>& styles = {});
    // The same with tags whose samples memory sources hold (a host's, kept for the layouts to
    // come): the trends read those sources where they are shown whole.
    HRESULT Fill(IUnknown* control, const std::vector<ChartTrends::HeldTag>& tags,
                 const std::vector<ChartTrends::Style>& styles = {});
    // The figures of each trend of an xy chart made by Fill (XYChartSetup).
    std::string StatisticsText(IUnknown* control) const;
    // What each trend of the last Fill holds, in the order the trends joined the chart.
    const std::vector<ChartTrends::Counts>& TrendCounts() const { return m_counts; }
    // The look keeps what the host set: a BackColor of its own paints the control's margins
    // instead of the theme's gradient (also when set later). Fill does it too.
    static void ShowHostBackColor(IUnknown* control);

private:
    template <class Tags>
    HRESULT FillTags(IUnknown* control, Tags& tags, const std::vector<ChartTrends::Style>& styles);
    HRESULT ApplyTimeAxis(IKvPlotvia* chart);
    // The title, the legend (names in the order of the chart's trends), the date and the notes.
    ChartLabels Labels(IKvTrends* trends) const;

    const ChartOptions& m_options;
    std::vector<AnnotationFile::Row> m_notes;
    std::vector<std::string> m_trendNames;     // in the order the trends joined the chart
    std::vector<std::string> m_legendNames;    // the same with their units, "TI101 [degC]"
    std::vector<ChartTrends::Counts> m_counts; // the same order
    std::vector<ChartLabels::Placed> m_placed; // the texts of the last Fill
    TimeAxisPlan m_plan;
};
