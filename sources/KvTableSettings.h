// What a table source reads: the database, the table and the names of its columns. Empty column
// names take the defaults "tag", "time", "value" and "quality", matched in any letter case; a
// table without a tag column is wide (a time column and a column per tag).
#pragma once

#include "kvsamples/KvQuality.h"

#include <string>

struct KvTableSettings {
    std::string url;   // "sqlite:PATH" or "postgresql://USER@HOST:PORT/DB"
    std::string table; // a table or view, "schema.table" with a schema
    std::string tagColumn;
    std::string timeColumn;
    std::string valueColumn;
    std::string qualityColumn;
    // The zone of times stored without one: "" local, "UTC", or a name of the zone database.
    std::string zone;
    // How quality codes read (Automatic: decided from the values charted, see
    // KvTableReader::SetConvention), and whether uncertain samples count as bad.
    KvQuality::Convention quality = KvQuality::Convention::Automatic;
    bool uncertainAsBad = false;
};
