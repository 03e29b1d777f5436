// Samples as plain data, for code that reads and writes samples without the automation
// interfaces; the record a sample source hands out is in plotvia/KvSampleRecord.h.
#pragma once

#include "kvsamples/KvBulkAllocator.h"
#include "plotvia/KvSampleRecord.h"

#include <cfloat>
#include <cstddef>
#include <string>
#include <vector>

// A sample as plain data, for code that reads samples without the automation interfaces.
struct KvSample {
    LONGLONG time = 0;  // file time
    double value = 0.0; // meaningful when valid
    LONG quality = KV_QUALITY_GOOD;
    bool valid = false;
};

// Sample records in one block of memory, as a source shares them with its readers.
using KvSampleRecords = std::vector<tagSampleStruct, KvBulkAllocator<tagSampleStruct>>;

// The samples of one tag as read from a file: records ordered by time, ready to be shared
// without a copy. A record's value is a number (VT_R8) or empty; isValid says whether the chart
// may use it (a number of good quality).
struct KvTagSamples {
    std::string name;
    std::string unit; // empty when the file names none
    KvSampleRecords records;
    // Smallest and largest value of the valid records; DBL_MAX and -DBL_MAX without one.
    double minValue = DBL_MAX;
    double maxValue = -DBL_MAX;
};
