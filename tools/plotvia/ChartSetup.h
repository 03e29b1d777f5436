// What `plotvia render` and `plotvia view` share: reading the process data named by the options
// and making a chart control laid out with one trend per value column (ChartLayout). The time
// service's text format and zone are the process's, so they stay set for the chart after
// CreateChart.
#pragma once

#include "kvsamples/KvCsvReader.h"
#include "kvsamples/KvSampleTypes.h"
#include "look/AnnotationFile.h"
#include "look/ChartLayout.h"
#include "plotvia/IKvTableSampleSource.h"
#include "plotvia/PlotviaPtr.h"
#include "sources/KvTableReader.h"
#include "tools/plotvia/DatasetFile.h"
#include "tools/plotvia/RenderOptions.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KvTableSampleSource;
class PixelSurface;

class ChartSetup {
public:
    explicit ChartSetup(const RenderOptions& options);
    ~ChartSetup();

    // Shows a progress bar on standard error while the file loads.
    void SetShowProgress(bool show) { m_showProgress = show; }
    // Told each note on the data that Load finds (what it decided or left out), as one line.
    void SetNoteSink(std::function<void(const std::string&)> sink) { m_noteSink = std::move(sink); }
    // Reads the data file (and the --annotate file) and resolves --from / --to. False with
    // Error() on bad input, also for a --size too small for the histograms of every tag.
    bool Load();
    // Creates a chart control filling host, loads --properties into it and gives it the loaded
    // trends (their samples move into the chart, so call it once per Load). Null when the control
    // cannot be made or the property file is wrong (BadInput); the caller gives the control back
    // with PlotviaReleaseControl. Histograms are one control per tag: the first is returned, the
    // others are the setup's until ReleasePanels.
    IUnknown* CreateChart(HWND host);
    void ReleasePanels();
    const std::string& Error() const { return m_error; }
    bool BadInput() const { return m_badInput; }
    // The table sources of a database's tags, in tag order (no reference added; for tests).
    std::vector<IKvTableSampleSource*> TableSourcesForTest() const;
    // The chart made by CreateChart as data (ChartDescription).
    // A grid of histograms is described panel by panel.
    std::string Describe(IUnknown* control) const;
    // The layout stops following the chart; before the chart is given back.
    void StopFollowing() { m_layout.StopFollowing(); }
    // The figures of each trend of an xy chart made by CreateChart (XYChartSetup).
    std::string StatisticsText(IUnknown* control) const { return m_layout.StatisticsText(control); }

    // Writes the window as the picture its extension names (PNG, JPEG, PDF, SVG, PostScript) at
    // dpi (0: the format's own), through a temporary file beside path, so a failure never leaves
    // a half-written file. A symbolic link is followed
    // to the file it leads to (the link stays); a path that is there but not a regular file is
    // refused. False with *error on failure.
    // alongside (when given) saves what belongs with the picture once the picture is written
    // aside; when it fails (error set by it) the picture is not put in place.
    static bool SavePicture(HWND window, const std::string& path, int dpi = 0,
                            std::string* error = nullptr,
                            const std::function<bool(std::string*)>& alongside = {});
    // Writes text to path in the same safe way.
    static bool SaveText(const std::string& text, const std::string& path,
                         std::string* error = nullptr);

private:
    // A control at rect of host (all of it when null), or null; NewLookedControl also in the
    // chosen look (the layout of a time chart sets the look itself).
    IUnknown* NewControl(HWND host, const RECT* rect);
    IUnknown* NewLookedControl(HWND host, const RECT* rect);
    IUnknown* CreateHistograms(HWND host);
    IUnknown* CreateCustom(HWND host);
    IUnknown* Failed(IUnknown* control);
    bool ResolveRange(LONGLONG dataStart, LONGLONG dataEnd);
    // A database table instead of a file (TableSetup.cpp): the tags, their range and value
    // ranges from the database, a table source per tag.
    bool LoadTable();
    bool LoadData();
    // Whether --size holds a readable histogram of every tag (HistogramChartSetup::MinimumSize).
    bool PanelsFit();
    // Lets the table sources of a time chart read the view the laid-out plot shows.
    bool ReadTableViews(IUnknown* control);
    std::size_t TrendPosition(std::size_t tag) const;
    // The table sources by tag for the layout (empty for a file).
    std::vector<PlotviaPtr<IKvSampleSource>> TableSources() const;
    const std::string& DataName() const;
    bool SomethingToDraw(LONGLONG dataFirst, LONGLONG dataLast);
    // Sets the error of a chart that would show nothing: what was asked for and the data's span.
    bool NothingToDraw(LONGLONG dataFirst, LONGLONG dataLast);
    // Whether tag i of a table shows anything in the range its summary covers: a drawn sample
    // there, or a line across the range between drawn samples no outage parts.
    bool TableTagDraws(const KvTableReader::Summary& summary, const KvGapBreaker::Rule& gaps) const;
    // The range of a table tag's values as an xy chart or a histogram reads them (TableSetup.cpp).
    bool RangeOfValues(KvTableSampleSource& source, KvTagSamples& tag);
    // A table tag's outage rule for the range its summary covers (TableSetup.cpp).
    bool TableGaps(const KvTableLayout::Tag& tag, const KvTableReader::Summary& shown,
                   KvGapBreaker::Rule& gaps);
    // Adds to the error of a tag the table lacks the nearest of its tags and the tags it has.
    void SayKnownTags(const std::string& name);
    static std::string FormatHint(const std::string& format);
    std::string TimeText(LONGLONG time) const;
    bool ParseOptionTime(const char* option, const std::string& text, const char* example,
                         std::optional<LONGLONG>& time);

    const RenderOptions& m_options;
    ChartLayout m_layout;
    void TellNotes(const std::vector<KvCsvReader::Note>& notes) const;

    bool m_showProgress = false;
    std::function<void(const std::string&)> m_noteSink;
    std::vector<KvTagSamples> m_tags;
    std::vector<AnnotationFile::Row> m_notes;
    std::vector<DatasetFile::Dataset> m_datasets;   // of a custom chart
    std::vector<IUnknown*> m_panels;                // the histograms after the first
    std::unique_ptr<ChartTrends> m_histogramTrends; // what the histograms count
    std::vector<std::string> m_panelTitles;
    std::shared_ptr<KvTableReader> m_table;                   // of a database
    std::vector<KvTableSampleSource*> m_tableSources;         // one reference each, by tag
    std::vector<KvTableReader::Summary::Tally> m_tableCounts; // by tag
    std::string m_dataName;                                   // the data as messages name it
    std::string m_error;
    bool m_badInput = false;
};
