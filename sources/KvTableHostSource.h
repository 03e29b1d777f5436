// The table source a host opens by itself (PlotviaOpenTableSource): one tag of a table over all
// of its times, with the quality codes read by the convention asked for or decided from the
// tag's codes. Until a trend offers its view the source holds an overview (the tag reduced to
// evenly spaced columns), so that a trend's autoscale and its first reads cost a few thousand
// rows, not the table.
#pragma once

#include "sources/KvTableSampleSource.h"
#include "sources/KvTableSettings.h"

#include <string>

class KvTableHostSource {
public:
    // The columns of the overview.
    static constexpr LONG kOverviewColumns = 1024;

    // A new source (its creator's reference) of tag, or null with error.
    static KvTableSampleSource* Open(const KvTableSettings& settings, const std::string& tag,
                                     std::string& error);
};
