#include "sources/KvTableHostSource.h"

#include "plotvia/PlotviaHost.h"

#include <memory>

KvTableSampleSource* KvTableHostSource::Open(const KvTableSpec& spec, const std::string& name,
                                             std::string& error) {
    std::shared_ptr<KvTableReader> reader = KvTableReader::Open(spec, error);
    if (reader == nullptr)
        return nullptr;
    KvTableLayout::Tag tag;
    KvTableReader::Extent extent;
    if (!reader->FindTag(name, tag, error) || !reader->GetExtent(tag, extent, error))
        return nullptr;
    if (!extent.any) {
        error = reader->Where() + ": no rows of " + name + " with a time";
        return nullptr;
    }
    if (spec.quality == KvQuality::Convention::Automatic) {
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
    KvTableSpec spec;
    spec.url = table.url;
    spec.table = table.table;
    spec.tagColumn = table.tagColumn;
    spec.timeColumn = table.timeColumn;
    spec.valueColumn = table.valueColumn;
    spec.qualityColumn = table.qualityColumn;
    spec.zone = table.zone;
    spec.uncertainAsBad = table.uncertainAsBad;
    KvTableSampleSource* source = nullptr;
    if (!KvQuality::FromName(table.quality, spec.quality))
        why = "quality: \"" + table.quality +
              "\" is none of auto, minus-one, opc-da, opc-ua, words";
    else
        source = KvTableHostSource::Open(spec, table.tag, why);
    if (source == nullptr) {
        if (error != nullptr)
            *error = why;
        return nullptr;
    }
    return source->SampleSource();
}
