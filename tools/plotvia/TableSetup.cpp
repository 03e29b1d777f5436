// The part of ChartSetup that reads a database table instead of a file.
#include "tools/plotvia/ChartSetup.h"

#include "plotvia/IKvTrends.h"
#include "sources/KvTableReader.h"
#include "sources/KvTableSampleSource.h"
#include "sources/KvTableUrl.h"

#include <algorithm>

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
    KvTableSpec spec;
    spec.url = m_options.dataPath;
    spec.table = m_options.table;
    spec.tagColumn = m_options.tagColumn;
    spec.timeColumn = m_options.timeColumn;
    spec.valueColumn = m_options.valueColumn;
    spec.qualityColumn = m_options.qualityColumn;
    spec.zone = m_options.zone;
    spec.quality = m_options.quality;
    spec.uncertainAsBad = m_options.uncertainAsBad;
    m_table = KvTableReader::Open(spec, m_error);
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
        if (!m_table->FindTag(names[i], tags[i], m_error) ||
            !m_table->GetExtent(tags[i], extent, m_error))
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
    long long shown = 0;
    std::vector<KvTableReader::Summary> summaries(tags.size());
    KvQuality::Detector detector;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (!m_table->Summarize(tags[i], from, to, summaries[i], m_error))
            return false;
        shown += summaries[i].count;
        detector.Merge(summaries[i].detector);
    }
    if (m_options.quality == KvQuality::Convention::Automatic) {
        const KvQuality::Convention convention = detector.Decide();
        m_table->SetConvention(convention);
        if (convention != KvQuality::Convention::MinusOne && m_noteSink)
            m_noteSink(DataName() + ": qualities read as " + KvQuality::Describe(convention) +
                       "; --quality chooses another reading");
    }
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const KvTableReader::Summary::Drawn& drawn = summaries[i].In(m_table->Convention());
        KvTagSamples tag;
        tag.name = tags[i].name;
        tag.minValue = drawn.min;
        tag.maxValue = drawn.max;
        m_tags.push_back(std::move(tag));
        auto* source = new KvTableSampleSource(m_table, tags[i], from, to);
        m_tableSources.push_back(source);
        // A line over time breaks at outages, as a file's does (TrendGaps).
        const bool overTime = !m_options.xyChart && !m_options.histogramChart;
        KvGapBreaker::Rule gaps;
        if (overTime &&
            !m_table->Gaps(tags[i], summaries[i], m_options.gaps, m_options.stepped, gaps, m_error))
            return false;
        source->SetGaps(gaps);
        source->SetDeferred(overTime);
    }
    if (shown == 0) {
        std::string list;
        for (const std::string& n : names)
            list += (list.empty() ? "" : ", ") + n;
        m_error = m_table->Where() + ": no samples of " + list + " between --from and --to";
        return false;
    }
    return true;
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
    }
    return true;
}
