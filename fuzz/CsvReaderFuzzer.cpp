// The CSV reader as a black box: any text either reads into tags whose samples keep their times
// in order, or fails with a located error and no tags (line 0 for the file as a whole, such as
// bytes that are no UTF-16 after its byte-order mark).
#include "kvsamples/KvCsvReader.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "UTC", 1); // local times read the same on every machine
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool localTime : {true, false}) {
        KvCsvReader::Options options;
        options.localTime = localTime;
        KvCsvReader reader(options);
        std::vector<KvTagSamples> tags;
        if (!reader.ReadText(text, "fuzz.csv", tags)) {
            const KvCsvReader::Error& error = reader.LastError();
            if (!tags.empty() || error.message.empty() || error.file != "fuzz.csv" ||
                error.line < 0 || (error.line == 0 && error.column != 0) || error.column < 0)
                std::abort();
            continue;
        }
        for (const KvTagSamples& tag : tags)
            for (std::size_t i = 1; i < tag.records.size(); ++i)
                if (tag.records[i].time < tag.records[i - 1].time)
                    std::abort();
    }
    LONGLONG time = 0;
    KvCsvReader::ParseTime(text.substr(0, 64), false, time);
    return 0;
}
