/*
 * Turns the render options into loaded data and then into a chart control on a host window.
 * Loading reads annotations first, then a database table, a dataset file or a CSV file; for a CSV
 * file it also settles the time range and refuses a chart that would show nothing. Creation then
 * builds a row of histograms, a custom chart or a laid-out time or xy chart from the members that
 * loading filled, so it has to come second. Failures leave their text in one shared error string,
 * and a separate flag marks those caused by the input, whose text must survive the cleanup.
 */
#include "tools/plotvia/ChartSetup.h"

#include "kvsamples/KvCsvReader.h"
#include "kvsamples/KvCsvTimeParser.h"
#include "kvtime/KvTimeFormat.h"
#include "kvtime/KvTimeZone.h"
#include "look/ChartDescription.h"
#include "look/ChartTrends.h"
#include "look/PictureFile.h"
#include "look/TrendGaps.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/sys/WideText.h"
#include "platform/win/Platform.h"
#include "platform/win/WinUser.h"
#include "plotvia/PlotviaHost.h"
#include "plotvia/PlotviaPtr.h"
#include "sources/KvTableUrl.h"
#include "tools/plotvia/CustomChartSetup.h"
#include "tools/plotvia/HistogramChartSetup.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

void DrawProgress(double fraction) {
    const int width = 40;
    // Adding 0.5 rounds to the nearest cell: 0.26 gives 10.4 and fills 10 of the 40. The precision
    // cuts the bar to that length and the padded empty string fills the rest, so the closing
    // bracket stays in place.
    const int filled = static_cast<int>(fraction * width + 0.5);
    std::fprintf(stderr, "\rreading [%.*s%*s] %3d%%", filled,
                 "########################################", width - filled, "",
                 static_cast<int>(fraction * 100 + 0.5));
    if (fraction >= 1.0)
        std::fputs("\r\033[K", stderr); // clear the line once done
    std::fflush(stderr);
}

} // namespace

// How to read a time that is not ISO 8601 but fits a common form.
std::string ChartSetup::FormatHint(const std::string& format) {
    if (format.empty())
        return {};
    // The rfind call with position 0 is a starts-with test: "%d.%m.%Y" is told as day first, and a
    // format that starts otherwise as month first.
    return "; --parse-time '" + format + "' reads it (" +
           (format.rfind("%d", 0) == 0 ? "day" : "month") + " first)";
}

// A time given on the command line, in the zone the data is read in (already the process's).
bool ChartSetup::ParseOptionTime(const char* option, const std::string& text, const char* example,
                                 std::optional<LONGLONG>& time) {
    // An option that was not given succeeds and leaves time unset, which callers must tell apart
    // from a parsed time.
    if (text.empty())
        return true;
    LONGLONG parsed = 0;
    // The reader's built-in forms are tried first and the user's own time format only when they
    // fail, so an ISO time works on the command line whatever format the file uses.
    if (!KvCsvReader::ParseTime(text, true, parsed) &&
        (m_options.timeFormat.empty() ||
         !KvCsvReader::ParseTime(text, true, parsed, m_options.timeFormat))) {
        m_error = std::string(option) + ": '" + text + "' is not a time (e.g. " + example + ")";
        m_error += FormatHint(KvCsvTimeParser::SuggestFormat(text));
        return false;
    }
    time = parsed;
    return true;
}

bool ChartSetup::ResolveRange(LONGLONG dataStart, LONGLONG dataEnd) {
    std::optional<LONGLONG> from, to;
    if (!ParseOptionTime("--from", m_options.from, "2026-03-02T06:00:00", from) ||
        !ParseOptionTime("--to", m_options.to, "2026-03-02T18:00:00", to))
        return false;
    // A given --from replaces the data's start in this test, so data that begin before 1601 can
    // still be charted from a later time on.
    if (from ? *from < 0 : dataStart < 0) { // before 1601-01-01: no chart time
        m_error = from ? std::string("--from: the range starts") : DataName() + ": the data start";
        m_error += " before 1601-01-01, the earliest time a chart shows";
        return false;
    }
    if (!m_layout.PlanTime(dataStart, dataEnd, from, to)) {
        // The layout reports only that it could not plan a range, so the cause is worked out from
        // which options were given: none blames the data, both blame their order, and a single one
        // is blamed for lying beyond the far end of the data.
        m_error = !from && !to ? DataName() + ": the data span no time (fewer than two time stamps)"
                  : from && to ? "the time range is empty: --to must come after --from"
                  : from       ? "--from: '" + m_options.from + "' is not before the last sample"
                               : "--to: '" + m_options.to + "' is not after the first sample";
        return false;
    }
    return true;
}

// Each note with what the user can do about it.
void ChartSetup::TellNotes(const std::vector<KvCsvReader::Note>& notes) const {
    if (!m_noteSink)
        return;
    for (const KvCsvReader::Note& note : notes) {
        std::string text = note.ToString();
        if (note.kind == KvCsvReader::Note::Kind::Quality)
            text += "; --quality chooses another reading";
        else if (note.kind == KvCsvReader::Note::Kind::Encoding)
            text += "; --encoding chooses another";
        m_noteSink(text);
    }
}

bool ChartSetup::Load() {
    // The size check counts the loaded tags, so it has to run after the data are read.
    return LoadData() && PanelsFit();
}

bool ChartSetup::PanelsFit() {
    if (!m_options.histogramChart)
        return true;
    const SIZE least = HistogramChartSetup::MinimumSize(m_tags.size());
    if (m_options.width >= least.cx && m_options.height >= least.cy)
        return true;
    m_error = "--size " + std::to_string(m_options.width) + "x" + std::to_string(m_options.height) +
              " is too small to read " + std::to_string(m_tags.size()) +
              " histograms side by side: at least " + std::to_string(least.cx) + "x" +
              std::to_string(least.cy) + " (or fewer columns with --tags)";
    return false;
}

bool ChartSetup::LoadData() {
    m_error.clear();
    m_tags.clear();
    m_notes.clear();
    // Annotations are read ahead of the branches below because table, custom and file charts all
    // return by different paths.
    if (!m_options.annotatePath.empty() &&
        !AnnotationFile::Read(m_options.annotatePath, m_notes, m_error))
        return false;
    m_layout.SetNotes(m_notes);
    if (KvTableUrl::KindOf(m_options.dataPath) != KvTableUrl::Kind::None)
        return LoadTable();
    // Datasets carry no time range to resolve, so a custom chart is done once its file is read.
    if (m_options.customChart)
        return DatasetFile::Read(m_options.dataPath, m_datasets, m_error);
    KvCsvReader::Options readOptions;
    readOptions.tags = m_options.tags;
    readOptions.timeFormat = m_options.timeFormat;
    readOptions.quality = m_options.quality;
    readOptions.uncertainAsBad = m_options.uncertainAsBad;
    readOptions.strict = m_options.strict;
    readOptions.encoding = m_options.encoding;
    // Zero means the option was not given and leaves the reader's own default in place.
    if (m_options.decimal != 0)
        readOptions.decimal =
            m_options.decimal == ',' ? KvCsvReader::Decimal::Comma : KvCsvReader::Decimal::Point;
    // The master is added only to a list that already names tags. Adding it to an empty list would
    // turn that into a request for this one column.
    const std::string& master = m_options.master;
    if (m_options.xyChart && !readOptions.tags.empty() &&
        std::find(readOptions.tags.begin(), readOptions.tags.end(), master) ==
            readOptions.tags.end())
        readOptions.tags.push_back(master); // the x of an xy chart, also when --tags leaves it out
    if (m_showProgress)
        readOptions.progress = DrawProgress;
    KvCsvReader reader(readOptions);
    // Times without an offset, in the file and in --from / --to, are in the chosen zone.
    KvTimeZone::ScopedProcessZone zone(m_options.zone);
    if (!reader.ReadFile(m_options.dataPath, m_tags)) {
        m_error = reader.LastError().ToString() + FormatHint(reader.LastError().timeFormat);
        return false;
    }
    TellNotes(reader.Notes());
    if (m_tags.empty()) {
        m_error = m_options.dataPath + ": no value columns";
        return false;
    }
    if (m_options.xyChart && std::none_of(m_tags.begin(), m_tags.end(),
                                          [&](const auto& tag) { return tag.name == master; })) {
        m_error = "--master: " + m_options.dataPath + " has no column '" + master + "'";
        return false;
    }
    LONGLONG first = 0, last = 0;
    if (!ChartLayout::DataRange(m_tags, first, last)) {
        m_error = m_options.dataPath + ": no data rows";
        return false;
    }
    // The range is resolved first because the second check reads it back from the layout. Both run
    // before the scoped zone ends, which the parsing of --from and --to depends on.
    return ResolveRange(first, last) && SomethingToDraw(first, last);
}

namespace {

// Whether a tag shows anything from .. to: a sample with a value there, or on a chart over time
// a line across that no outage breaks (gap: the spacing beyond which one does, 0 for none).
bool Draws(const KvSampleRecords& records, LONGLONG from, LONGLONG to, bool overTime,
           LONGLONG gap) {
    // The last sample before the range, valid or not: a bad one replaces an earlier good one, so
    // no line is assumed to cross it. The records must be in ascending time order, since the first
    // one past the range decides the answer.
    const tagSampleStruct* before = nullptr;
    for (const tagSampleStruct& r : records) {
        if (r.time >= from && r.time <= to && r.isValid)
            return true;
        if (r.time < from)
            before = &r;
        else if (r.time > to) // the first one after the range
            return overTime && before != nullptr && before->isValid && r.isValid &&
                   (gap <= 0 || r.time - before->time <= gap);
    }
    // Without a sample after the range there is nothing for a line to lead to.
    return false;
}

std::string Names(const std::vector<KvTagSamples>& tags) {
    std::string names;
    constexpr std::size_t kNamed = 5;
    for (std::size_t i = 0; i < tags.size() && i < kNamed; ++i)
        names += (i > 0 ? ", " : "") + tags[i].name;
    // Seven tags give five names and "and 2 more", which keeps the message short for wide files.
    if (tags.size() > kNamed)
        names += " and " + std::to_string(tags.size() - kNamed) + " more";
    return names;
}

} // namespace

// To the minute, or to the second where the time has seconds (a --from of 00:00:05).
std::string ChartSetup::TimeText(LONGLONG time) const {
    std::u16string text;
    // Any remainder within the minute selects the longer form, so two range ends that differ only
    // in seconds do not read the same in a message.
    const bool seconds = time % (60 * KV_TICKS_PER_SECOND) != 0;
    KvTimeFormat::Write(time, seconds ? u"%Y-%m-%d %H:%M:%S" : u"%Y-%m-%d %H:%M", m_options.zone,
                        text);
    return Utf8FromWide(text);
}

// A chart of nothing is refused, with what was asked for and what the data hold.
bool ChartSetup::SomethingToDraw(LONGLONG dataFirst, LONGLONG dataLast) {
    const LONGLONG from = m_layout.From(), to = m_layout.To();
    const bool overTime = !m_options.xyChart && !m_options.histogramChart;
    // One tag that draws is enough; the others may be empty. Only charts over time need the outage
    // threshold, because the others draw no line across a range without samples.
    if (std::any_of(m_tags.begin(), m_tags.end(), [&](const KvTagSamples& tag) {
            const LONGLONG gap = overTime ? TrendGaps::Threshold(tag.records, m_options.gaps) : 0;
            return Draws(tag.records, from, to, overTime, gap);
        })) {
        return true;
    }
    return NothingToDraw(dataFirst, dataLast);
}

// Always returns false, so a caller can set the error and fail in one statement.
bool ChartSetup::NothingToDraw(LONGLONG dataFirst, LONGLONG dataLast) {
    const LONGLONG from = m_layout.From(), to = m_layout.To();
    m_error = "no samples of " + Names(m_tags);
    // With neither option given the range came from the data, so the quality of the values is
    // named as the cause instead of a time span.
    if (m_options.from.empty() && m_options.to.empty()) {
        m_error += " to draw: none of them has a value of good or uncertain quality";
        return false;
    }
    m_error += " between " + TimeText(from) + " and " + TimeText(to) + "; the data span " +
               TimeText(dataFirst) + " to " + TimeText(dataLast);
    return false;
}

// A wrong property file is bad input: the control goes, and the error says what is wrong.
IUnknown* ChartSetup::NewControl(HWND host, const RECT* rect) {
    IUnknown* control = host != nullptr ? PlotviaCreateControl(host, rect) : nullptr;
    if (control != nullptr)
        ChartLayout::ShowHostBackColor(control);
    // The loader writes its own text to the error. The flag set below makes Failed keep that text
    // when the null control reaches it.
    if (control != nullptr && !m_options.propertiesPath.empty() &&
        FAILED(PlotviaLoadControlProperties(control, m_options.propertiesPath, &m_error))) {
        PlotviaReleaseControl(control);
        m_badInput = true;
        return nullptr;
    }
    return control;
}

// A control in the chosen look.
IUnknown* ChartSetup::NewLookedControl(HWND host, const RECT* rect) {
    IUnknown* control = NewControl(host, rect);
    // The look is optional; without one the control keeps the look it was created with.
    if (control != nullptr && m_options.look)
        SendMessageW(PlotviaGetControlWindow(control), KVWM_THEMECHANGED, 0, *m_options.look);
    return control;
}

// Common way out when a chart cannot be completed: releases the panels and the control, and puts
// in the general message unless bad input has already set a more exact one. The control passed in
// must not be among the panels, or it would be released twice.
IUnknown* ChartSetup::Failed(IUnknown* control) {
    ReleasePanels();
    if (control != nullptr)
        PlotviaReleaseControl(control);
    if (!m_badInput)
        m_error = "cannot create the chart";
    return nullptr;
}

void ChartSetup::ReleasePanels() {
    for (IUnknown* panel : m_panels)
        PlotviaReleaseControl(panel);
    // Emptying the list makes a second call harmless, as the released pointers are gone.
    m_panels.clear();
}

std::string ChartSetup::Describe(IUnknown* control) const {
    if (!m_options.histogramChart || !m_histogramTrends)
        return m_layout.Describe(control);
    // The returned control comes first and the kept panels follow, which restores tag order, so
    // index i means the same tag in the panels, the trends and the table counts.
    std::vector<IUnknown*> panels{control};
    panels.insert(panels.end(), m_panels.begin(), m_panels.end());
    // A table's tags are counted by the table, a file's as they were read.
    std::vector<ChartTrends::Counts> counts;
    for (size_t i = 0; i < panels.size(); ++i) {
        ChartTrends::Counts made = m_histogramTrends->CountsOf(i);
        // The table counts are empty for a file, so the figures gathered while adding the trends
        // stay in use there.
        if (i < m_tableCounts.size()) {
            made.samples = static_cast<std::size_t>(m_tableCounts[i].samples);
            made.uncertain = static_cast<std::size_t>(m_tableCounts[i].uncertain);
            made.bad = static_cast<std::size_t>(m_tableCounts[i].bad);
        }
        counts.push_back(made);
    }
    return ChartDescription::WritePanels(panels, m_panelTitles, *m_histogramTrends, counts,
                                         m_options.title);
}

// One histogram chart per tag, each with its title.
IUnknown* ChartSetup::CreateHistograms(HWND host) {
    RECT client{};
    GetClientRect(host, &client);
    const std::vector<RECT> panels =
        HistogramChartSetup::Panels(m_tags.size(), client.right, client.bottom);
    std::vector<IUnknown*> controls;
    std::vector<IKvPlotvia*> charts;
    std::vector<std::string> titles;
    HRESULT hr = S_OK;
    // Stops at the first failure, so there may be fewer controls than panels; the code below has
    // to cope with a partly built row.
    for (size_t i = 0; SUCCEEDED(hr) && i < panels.size(); ++i) {
        IUnknown* control = NewLookedControl(host, &panels[i]);
        auto chart = PlotviaPtr<IKvPlotvia>::Query(control);
        PlotviaPtr<IKvTrendGrid> grid;
        hr = chart ? chart->put_PlotType(kvcHistogramChart) : E_FAIL;
        if (SUCCEEDED(hr))
            hr = chart->get_Grid(grid.Out());
        if (SUCCEEDED(hr))
            hr = grid->put_DivisionsX(HistogramChartSetup::Divisions(m_options.bins));
        // Kept even when a step above failed, so that the cleanup at the end finds the control and
        // releases it.
        if (control != nullptr)
            controls.push_back(control);
        charts.push_back(chart.Get()); // the control holds the chart
        titles.push_back(HistogramChartSetup::Title(m_options.title, m_tags[i]));
    }
    // One object serves the whole row and is kept as a member, because Describe asks it for the
    // counts of each panel later.
    m_histogramTrends = std::make_unique<ChartTrends>(m_options, m_layout.From(), m_layout.To());
    m_histogramTrends->SetSources(TableSources());
    m_panelTitles = titles;
    if (SUCCEEDED(hr))
        hr = m_histogramTrends->AddEach(charts, m_tags);
    for (size_t i = 0; SUCCEEDED(hr) && i < charts.size(); ++i) {
        ChartLabels labels;
        labels.title = titles[i];
        // The annotation rows go to the first panel only, so they are not repeated across the row.
        labels.rows = i == 0 ? m_notes : std::vector<AnnotationFile::Row>{};
        std::vector<ChartLabels::Placed> placed;
        hr = labels.Apply(charts[i], placed);
    }
    // The first control belongs to the caller and stays out of the list. The test for an empty
    // vector avoids stepping past its end. This has to happen before any call to Failed, which
    // releases the list and the first control separately.
    m_panels.assign(controls.begin() + (controls.empty() ? 0 : 1), controls.end());
    if (SUCCEEDED(hr) && !controls.empty() && !m_tableSources.empty() &&
        !ReadTableViews(controls.front())) {
        m_badInput = true;
        hr = E_FAIL;
    }
    if (FAILED(hr) || controls.empty())
        return Failed(controls.empty() ? nullptr : controls.front());
    return controls.front();
}

IUnknown* ChartSetup::CreateCustom(HWND host) {
    IUnknown* control = NewLookedControl(host, nullptr);
    auto chart = PlotviaPtr<IKvPlotvia>::Query(control);
    CustomChartSetup custom(m_options);
    // A missing control gives an empty chart pointer and so E_FAIL, which sends this case through
    // the same cleanup as a failed fill.
    HRESULT hr = chart ? custom.Fill(chart.Get(), m_datasets) : E_FAIL;
    ChartLabels labels;
    labels.title = m_options.title;
    labels.legend = custom.LegendEntries(m_datasets);
    labels.rows = m_notes;
    std::vector<ChartLabels::Placed> placed;
    if (SUCCEEDED(hr))
        hr = labels.Apply(chart.Get(), placed);
    std::vector<std::string> names;
    for (const DatasetFile::Dataset& dataset : m_datasets)
        names.push_back(dataset.name);
    // The labels are moved away here, so this must stay after Apply has used them.
    m_layout.KeepDatasets(std::move(labels), std::move(names));
    return SUCCEEDED(hr) ? control : Failed(control);
}

// A time or xy chart takes its look from the layout it shares with other hosts.
IUnknown* ChartSetup::CreateChart(HWND host) {
    // Cleared for each attempt, since Failed would otherwise keep an old error text in place of
    // the general one.
    m_badInput = false;
    if (m_options.histogramChart)
        return CreateHistograms(host);
    if (m_options.customChart)
        return CreateCustom(host);
    IUnknown* control = NewControl(host, nullptr);
    // The sources are handed over before Fill, which builds the trends from the layout; for a file
    // the list is empty.
    m_layout.SetSources(TableSources());
    if (control == nullptr || FAILED(m_layout.Fill(control, m_tags)))
        return Failed(control);
    // Views are read only once the chart is laid out, because they depend on the plot it shows.
    // The control is released here directly, with the flag marking the failure as one of the
    // input.
    if (!m_tableSources.empty() && !ReadTableViews(control)) {
        PlotviaReleaseControl(control);
        m_badInput = true;
        return nullptr;
    }
    return control;
}

bool ChartSetup::SaveText(const std::string& text, const std::string& path, std::string* error) {
    // The text is copied byte for byte, so UTF-8 and line ends reach the file unchanged.
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return PictureFile::Replace(
        path,
        [&bytes](const std::string& temporary) {
            return PictureFile::WriteBytes(temporary, bytes);
        },
        error);
}

bool ChartSetup::SavePicture(HWND window, const std::string& path, int dpi, std::string* error,
                             const std::function<bool(std::string*)>& alongside) {
    PictureFile::Options options;
    PictureFile::FormatFor(path, &options.format); // the options allow picture names only
    options.dpi = dpi;
    return PictureFile::Save(window, path, options, error, alongside);
}
