/*
 * Opens a table as a sample source for the host, turning the host's plain description into
 * settings and any failure into a null result with a message. The reader is opened first, then the
 * tag and its time extent are looked up, and the quality convention is settled before the source
 * is built on the same reader.
 */
#include "sources/KvTableHostSource.h"

#include "plotvia/PlotviaHost.h"

#include <memory>

KvTableSampleSource* KvTableHostSource::Open(const KvTableSettings& settings,
                                             const std::string& name, std::string& error) {
    std::shared_ptr<KvTableReader> reader = KvTableReader::Open(settings, error);
    if (reader == nullptr)
        return nullptr;
    KvTableLayout::Tag tag;
    KvTableReader::Extent extent;
    // The extent is asked for with the tag that FindTag filled in, so the order of the two calls
    // is fixed.
    if (!reader->FindTag(name, tag, error) || !reader->GetExtent(tag, extent, error))
        return nullptr;
    if (!extent.any) {
        error = reader->Where() + ": no rows of " + name + " with a time";
        return nullptr;
    }
    // Automatic needs a summary of the tag's whole extent to decide from; a named convention skips
    // that read.
    if (settings.quality == KvQuality::Convention::Automatic) {
        KvTableReader::Summary summary;
        if (!reader->Summarize(tag, extent.first, extent.last, summary, error))
            return nullptr;
        reader->SetConvention(summary.detector.Decide());
    }
    auto* source = new KvTableSampleSource(reader, tag, extent.first, extent.last);
    source->SetOverview(kOverviewColumns);
    return source;
}

IKvSampleSource* PlotviaOpenTableSource(const PlotviaTable& table, std::string* error) {
    std::string why;
    KvTableSettings settings;
    settings.url = table.url;
    settings.table = table.table;
    settings.tagColumn = table.tagColumn;
    settings.timeColumn = table.timeColumn;
    settings.valueColumn = table.valueColumn;
    settings.qualityColumn = table.qualityColumn;
    settings.zone = table.zone;
    settings.uncertainAsBad = table.uncertainAsBad;
    KvTableSampleSource* source = nullptr;
    // FromName also fills settings.quality, so it has to succeed before the settings are used.
    if (!KvQuality::FromName(table.quality, settings.quality))
        why =
            "quality: \"" + table.quality + "\" is none of auto, minus-one, opc-da, opc-ua, words";
    else
        source = KvTableHostSource::Open(settings, table.tag, why);
    if (source == nullptr) {
        // The caller may pass no error string and then learns of the failure from the null result
        // alone.
        if (error != nullptr)
            *error = why;
        return nullptr;
    }
    return source->SampleSource();
}
