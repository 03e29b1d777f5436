// A chart of tags laid out as `plotvia render` and `plotvia view` lay it out, for any host that
// holds its tags in memory: the time axis on the clock (TimeAxisPlan), a trend per tag in the
// tag palette's colours with value axes grouped as the options ask (ChartTrends), and the
// title, legend, date and notes around the plot (ChartLabels), all through the chart's
// automation interfaces. The time service's label format and zone are the process's, so a
// layout sets them for every chart of the process.
//
// A chart can be laid out again (a host that adds a tag lays it out with every tag): it keeps
// its trends, position by position, and the texts of the previous layout give way to the new.
//
// While the layout lives it follows the chart (ChartFollower): after every zoom, unzoom and
// resize it plans both axes again for what the chart then shows, and keeps scooters on their
// instants. Replan does the same for a host that changes the chart's range itself.
#pragma once

#include "kvsamples/KvSampleTypes.h"
#include "look/AnnotationFile.h"
#include "look/ChartLabels.h"
#include "look/ChartOptions.h"
#include "look/ChartTrends.h"
#include "look/TimeAxisPlan.h"
#include "plotvia/IKvAxisTicks.h"
#include "plotvia/IKvPlotvia.h"
#include "plotvia/IKvTrends.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ChartFollower;

class ChartLayout {
public:
    explicit ChartLayout(const ChartOptions& options);
    ~ChartLayout();
    ChartLayout(const ChartLayout&) = delete;
    ChartLayout& operator=(const ChartLayout&) = delete;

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
    // Sources that stand for tags in the next Fill of tags as records, by position in tags (null
    // where the tag's records make one): a table source, whose tag carries its name and value
    // range but no records.
    void SetSources(std::vector<PlotviaPtr<IKvSampleSource>> sources) {
        m_sources = std::move(sources);
    }
    // The figures of each trend of an xy chart made by Fill (XYChartSetup).
    std::string StatisticsText(IUnknown* control) const;
    // Plans the axes of the chart Fill laid out again for the range it shows now and the size
    // it has: round time ticks inside the range (kept exactly), round value ranges, the corner
    // date, the scooters' time box, and every scooter back on its instant.
    HRESULT Replan(IUnknown* control);
    // The same for the time axis alone, after the time range moved (a chart that follows its
    // newest data).
    HRESULT ReplanTime(IUnknown* control);
    // The chart as data (ChartDescription), a JSON text.
    std::string Describe(IUnknown* control) const;
    // Stops following the chart (before the chart is given back, when the layout outlives it).
    void StopFollowing();
    // Remembers where the chart's scooters stand in time, for Replan to keep them there.
    void NoteScooters(IUnknown* control);

    // ---- what the layout planned, for its description ------------------------------------------
    const ChartOptions& Options() const { return m_options; }
    const TimeAxisPlan& TimePlan() const { return m_plan; }
    const ChartLabels& LastLabels() const { return m_labels; }
    // A chart of datasets, laid out by its host: the texts it shows and its datasets' names, in
    // their order, for the description.
    void KeepDatasets(ChartLabels labels, std::vector<std::string> names) {
        m_labels = std::move(labels);
        m_datasetNames = std::move(names);
    }
    const std::vector<std::string>& DatasetNames() const { return m_datasetNames; }
    const ChartTrends* Trends() const { return m_trends.get(); }
    // What each trend of the last Fill holds, in the order the trends joined the chart.
    const std::vector<ChartTrends::Counts>& TrendCounts() const { return m_counts; }
    // What the trend at position i holds, where its tag's source counts it (a table source's
    // samples come when the plot shows).
    void SetTrendCounts(std::size_t i, const ChartTrends::Counts& counts) {
        if (i < m_counts.size())
            m_counts[i] = counts;
    }
    // The look keeps what the host set: a BackColor of its own paints the control's margins
    // instead of the theme's gradient (also when set later). Fill does it too.
    static void ShowHostBackColor(IUnknown* control);

private:
    template <class Tags>
    HRESULT FillTags(IUnknown* control, Tags& tags, const std::vector<ChartTrends::Style>& styles);
    HRESULT ApplyTimeAxis(IKvPlotvia* chart);
    HRESULT ApplyTimeTicks(IKvPlotvia* chart);
    HRESULT PlaceScooters(IKvPlotvia* chart);
    HRESULT PlanShownTime(IKvPlotvia* chart, IKvAxisTicks* ticks, int& plotHeight);
    // A time chart laid out, and not planning already.
    bool Plans() const;
    HRESULT PlaceLabels(IKvPlotvia* chart);
    // The title, the legend (names in the order of the chart's trends), the date and the notes.
    ChartLabels Labels(IKvTrends* trends) const;

    const ChartOptions& m_options;
    std::vector<AnnotationFile::Row> m_notes;
    std::vector<std::string> m_trendNames;     // in the order the trends joined the chart
    std::vector<std::string> m_legendNames;    // the same with their units, "TI101 [degC]"
    std::vector<ChartTrends::Counts> m_counts; // the same order
    std::vector<ChartLabels::Placed> m_placed; // the texts of the last Fill
    ChartLabels m_labels;                      // and what they were
    std::vector<std::string> m_datasetNames;   // of a chart of datasets
    TimeAxisPlan m_plan;
    std::vector<PlotviaPtr<IKvSampleSource>> m_sources;
    std::unique_ptr<ChartTrends> m_trends; // of the last Fill
    struct ScooterTime {
        LONGLONG instant = 0; // the instant it stands for
        LONGLONG shown = 0;   // where the layout last put it
    };
    std::map<LONG, ScooterTime> m_scooterTimes; // by handle
    std::unique_ptr<ChartFollower> m_follower;
    bool m_replanning = false;
};
