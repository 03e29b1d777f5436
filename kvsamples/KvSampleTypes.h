// Samples as plain data, for code that reads and writes samples without the automation
// interfaces; the record a sample source hands out is in plotvia/KvSampleRecord.h.
#pragma once

#include "plotvia/KvSampleRecord.h"

#include <string>
#include <vector>

// A sample as plain data, for code that reads samples without the automation interfaces.
struct KvSample {
    LONGLONG time = 0;  // file time
    double value = 0.0; // meaningful when valid
    LONG quality = KV_QUALITY_GOOD;
    bool valid = false;
};

// The samples of one tag, ordered by time.
struct KvTagSamples {
    std::string name;
    std::vector<KvSample> samples;
};
