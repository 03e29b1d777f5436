// The part of ChartSetup that reads a database table instead of a file.
#include "tools/plotvia/ChartSetup.h"

#include "kvsamples/KvCsvText.h"
#include "look/XYChartSetup.h"
#include "plotvia/IKvTrends.h"
#include "sources/KvRowSample.h"
#include "sources/KvTableReader.h"
#include "sources/KvTableSampleSource.h"
#include "sources/KvTableUrl.h"

#include <algorithm>
#include <cfloat>

ChartSetup::ChartSetup(const RenderOptions& options)
    : m_options(options), m_layout(options), m_dataName(KvTableUrl::Redacted(options.dataPath)) {}

ChartSetup::~ChartSetup() {
    for (KvTableSampleSource* source : m_tableSources)
        source->ExternalRelease();
}

const std::string& ChartSetup::DataName() const {
    return m_dataName;
}

std::vector<PlotviaPtr<IKvSampleSource>> ChartSetup::TableSources() const {
    std::vector<PlotviaPtr<IKvSampleSource>> sources;
    for (KvTableSampleSource* source : m_tableSources) {
        source->SampleSource()->AddRef();
        sources.push_back(PlotviaPtr<IKvSampleSource>(source->SampleSource()));
    }
    return sources;
}

std::vector<IKvTableSampleSource*> ChartSetup::TableSourcesForTest() const {
    std::vector<IKvTableSampleSource*> sources;
    for (KvTableSampleSource* source : m_tableSources)
        sources.push_back(source->TableSource());
    return sources;
}

bool ChartSetup::LoadTable() {
    KvTableSettings settings;
    settings.url = m_options.dataPath;
    settings.table = m_options.table;
    settings.tagColumn = m_options.tagColumn;
    settings.timeColumn = m_options.timeColumn;
    settings.valueColumn = m_options.valueColumn;
    settings.qualityColumn = m_options.qualityColumn;
    settings.zone = m_options.zone;
    settings.quality = m_options.quality;
    settings.uncertainAsBad = m_options.uncertainAsBad;
    m_table = KvTableReader::Open(settings, m_error);
    if (m_table == nullptr)
        return false;
    std::vector<std::string> names = m_options.tags;
    if (m_options.xyChart && !names.empty() &&
        std::find(names.begin(), names.end(), m_options.master) == names.end())
        names.push_back(m_options.master); // the x of an xy chart, also when --tags leaves it out
    if (names.empty() && !m_table->ListTags(names, m_error))
        return false;
    if (names.empty()) {
        m_error = m_table->Where() + ": no tags";
        return false;
    }
    if (m_options.xyChart &&
        std::find(names.begin(), names.end(), m_options.master) == names.end()) {
        m_error = "--master: " + m_table->Where() + " has no tag " + m_options.master;
        return false;
    }
    // The shown range from the tags' first and last times, as for a file.
    std::vector<KvTableLayout::Tag> tags(names.size());
    KvTableReader::Extent all;
    for (std::size_t i = 0; i < names.size(); ++i) {
        KvTableReader::Extent extent;
        if (!m_table->FindTag(names[i], tags[i], m_error)) {
            SayKnownTags(names[i]);
            return false;
        }
        if (!m_table->GetExtent(tags[i], extent, m_error))
            return false;
        if (!extent.any)
            continue;
        all.first = all.any ? std::min(all.first, extent.first) : extent.first;
        all.last = all.any ? std::max(all.last, extent.last) : extent.last;
        all.any = true;
    }
    if (!all.any) {
        m_error = m_table->Where() + ": no rows with a time";
        return false;
    }
    if (!ResolveRange(all.first, all.last))
        return false;
    const LONGLONG from = m_layout.From(), to = m_layout.To();
    // The value ranges from one aggregate query per tag; the samples come when the plot shows.
    // The quality codes of every tag shown decide their convention, as a file's cells do.
    std::vector<KvTableReader::Summary> summaries(tags.size());
    KvQuality::Detector detector;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (!m_table->Summarize(tags[i], from, to, summaries[i], m_error))
            return false;
        detector.Merge(summaries[i].detector);
    }
    if (m_options.quality == KvQuality::Convention::Automatic) {
        const KvQuality::Convention convention = detector.Decide();
        m_table->SetConvention(convention);
        if (convention != KvQuality::Convention::MinusOne && m_noteSink)
            m_noteSink(DataName() + ": qualities read as " + KvQuality::Describe(convention) +
                       "; --quality chooses another reading");
    }
    bool draws = false;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const KvTableReader::Summary::Drawn& drawn = summaries[i].In(m_table->Convention());
        KvTagSamples tag;
        tag.name = tags[i].name;
        tag.minValue = drawn.min;
        tag.maxValue = drawn.max;
        m_tags.push_back(std::move(tag));
        m_tableCounts.push_back(
            summaries[i].Count(m_table->Convention(), m_options.uncertainAsBad));
        auto* source = new KvTableSampleSource(m_table, tags[i], from, to);
        m_tableSources.push_back(source);
        // A line over time breaks at outages, as a file's does (TrendGaps).
        const bool overTime = !m_options.xyChart && !m_options.histogramChart;
        KvGapBreaker::Rule gaps;
        if (overTime && !TableGaps(tags[i], summaries[i], gaps))
            return false;
        source->SetGaps(gaps);
        source->SetDeferred(overTime);
        source->SetRangeOnly(!overTime);
        if (!overTime && !RangeOfValues(*source, m_tags.back()))
            return false;
        draws = draws || TableTagDraws(summaries[i], gaps);
    }
    if (!draws) {
        NothingToDraw(all.first, all.last);
        m_error = m_table->Where() + ": " + m_error;
    }
    return draws;
}

// An xy chart or a histogram reads every row of the range at once: its values' range is theirs,
// without the nearest row on either side that the summary's range takes in for a line.
bool ChartSetup::RangeOfValues(KvTableSampleSource& source, KvTagSamples& tag) {
    const KvSampleRecords& records = source.Records();
    if (!source.LastError().empty()) {
        m_error = source.LastError();
        return false;
    }
    tag.minValue = DBL_MAX;
    tag.maxValue = -DBL_MAX;
    for (const tagSampleStruct& r : records)
        if (r.isValid) {
            tag.minValue = std::min(tag.minValue, r.value.dblVal);
            tag.maxValue = std::max(tag.maxValue, r.value.dblVal);
        }
    return true;
}

// The typical interval comes from the rows shown. A range with fewer than two of them has no
// spacing of its own but the one across it, which may be the very outage it lies in: then the
// whole of the tag's rows give it, as a file's do.
bool ChartSetup::TableGaps(const KvTableLayout::Tag& tag, const KvTableReader::Summary& shown,
                           KvGapBreaker::Rule& gaps) {
    const KvTableReader::Summary* summary = &shown;
    KvTableReader::Summary whole;
    if (shown.count < 2 && m_options.gaps == KvGapBreaker::kAutomatic) {
        KvTableReader::Extent extent;
        if (!m_table->GetExtent(tag, extent, m_error) ||
            (extent.any && !m_table->Summarize(tag, extent.first, extent.last, whole, m_error)))
            return false;
        if (extent.any)
            summary = &whole;
    }
    return m_table->Gaps(tag, *summary, m_options.gaps, m_options.stepped, gaps, m_error);
}

bool ChartSetup::TableTagDraws(const KvTableReader::Summary& summary,
                               const KvGapBreaker::Rule& gaps) const {
    const KvQuality::Convention convention = m_table->Convention();
    if (summary.In(convention).good > 0)
        return true;
    // Only a line over time crosses the range between samples outside it.
    if (m_options.xyChart || m_options.histogramChart || !summary.hasBefore || !summary.hasAfter ||
        !summary.beforeRaw.hasValue || !summary.afterRaw.hasValue)
        return false;
    // The nearest samples outside the range, marked in the convention the summaries decided.
    tagSampleStruct before = summary.before, after = summary.after;
    KvRowSample::Mark(before, summary.beforeRaw, convention, m_options.uncertainAsBad);
    KvRowSample::Mark(after, summary.afterRaw, convention, m_options.uncertainAsBad);
    return before.isValid && after.isValid &&
           (!gaps.Active() || after.time - before.time <= gaps.threshold);
}

// An unknown tag's error names the nearest of the table's tags, as a file's unknown column does.
void ChartSetup::SayKnownTags(const std::string& name) {
    std::vector<std::string> known;
    std::string error;
    if (!m_table->ListTags(known, error) || known.empty() ||
        std::find(known.begin(), known.end(), name) != known.end())
        return;
    // A wide table's message lists its tag columns already.
    const std::string nearest = KvCsvText::Nearest(name, known);
    if (!m_table->Layout().wide)
        m_error += KvCsvText::Unknown(name, known, "tags");
    else if (!nearest.empty())
        m_error += "; did you mean " + KvCsvText::Quote(nearest) + "?";
}

// Where tag i's trend is among the chart's: an xy chart has its master first.
std::size_t ChartSetup::TrendPosition(std::size_t i) const {
    if (!m_options.xyChart)
        return i;
    std::vector<std::string> names;
    for (const KvTagSamples& tag : m_tags)
        names.push_back(tag.name);
    const std::vector<std::size_t> order = XYChartSetup::TrendOrder(names, m_options.master);
    const auto at = std::find(order.begin(), order.end(), i);
    return static_cast<std::size_t>(at - order.begin());
}

// Laid out, the plot has its final size: each trend reads its table source again, which now
// asks the database for the view the plot shows.
bool ChartSetup::ReadTableViews(IUnknown* control) {
    auto chart = PlotviaPtr<IKvPlotvia>::Query(control);
    PlotviaPtr<IKvTrends> trends;
    if (!chart || FAILED(chart->get_Trends(trends.Out())))
        return false;
    for (std::size_t i = 0; i < m_tableSources.size(); ++i) {
        KvTableSampleSource* source = m_tableSources[i];
        if (!m_options.xyChart && !m_options.histogramChart) {
            source->SetDeferred(false);
            PlotviaPtr<IKvTrend> trend;
            if (FAILED(trends->Item(static_cast<LONG>(i + 1), trend.Out())) ||
                FAILED(trend->InitFromSamples(source->SampleSource())))
                return false;
        }
        if (!source->LastError().empty()) {
            m_error = source->LastError();
            return false;
        }
        // What --describe and --stats count of the tag: the summary's samples and the outages
        // the first view broke its line at.
        ChartTrends::Counts counts;
        counts.samples = static_cast<std::size_t>(m_tableCounts[i].samples);
        counts.uncertain = static_cast<std::size_t>(m_tableCounts[i].uncertain);
        counts.bad = static_cast<std::size_t>(m_tableCounts[i].bad);
        counts.gaps = source->Breaks();
        m_layout.SetTrendCounts(TrendPosition(i), counts);
    }
    return true;
}
