// The CSV reader as a black box: any text either reads into tags whose samples keep their times
// in order, whose valid samples hold finite numbers within the tag's range, and whose names are
// UTF-8, or fails with a located error and no tags. The first byte chooses the reader's options
// (quality convention, uncertain samples, strictness, encoding, decimal separator); the rest is
// the file.
#include "kvsamples/KvCsvEncoding.h"
#include "kvsamples/KvCsvReader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

KvCsvReader::Options OptionsFrom(std::uint8_t bits, bool localTime) {
    static constexpr KvQuality::Convention kConventions[] = {
        KvQuality::Convention::Automatic, KvQuality::Convention::MinusOne,
        KvQuality::Convention::OpcDa, KvQuality::Convention::OpcUa};
    static constexpr KvCsvEncoding::Encoding kEncodings[] = {
        KvCsvEncoding::Encoding::Automatic, KvCsvEncoding::Encoding::Utf8,
        KvCsvEncoding::Encoding::Utf16, KvCsvEncoding::Encoding::Windows1252};
    KvCsvReader::Options options;
    options.localTime = localTime;
    options.quality = kConventions[bits & 3];
    options.uncertainAsBad = (bits & 4) != 0;
    options.strict = (bits & 8) != 0;
    options.encoding = kEncodings[(bits >> 4) & 3];
    options.decimal =
        (bits & 0x40) != 0 ? KvCsvReader::Decimal::Comma : KvCsvReader::Decimal::Automatic;
    return options;
}

void Check(const std::vector<KvTagSamples>& tags, const KvCsvReader::Options& options) {
    for (const KvTagSamples& tag : tags) {
        if (!KvCsvEncoding::IsUtf8(tag.name) || !KvCsvEncoding::IsUtf8(tag.unit))
            std::abort();
        for (std::size_t i = 0; i < tag.records.size(); ++i) {
            const tagSampleStruct& r = tag.records[i];
            if (i > 0 && r.time < tag.records[i - 1].time)
                std::abort();
            if (r.reserved1 != 0 || r.reserved2 != 0 || r.reserved3 != 0)
                std::abort(); // what the reader keeps there while reading never leaves it
            if (!r.isValid)
                continue;
            if (r.value.vt != VT_R8 || !std::isfinite(r.value.dblVal) ||
                r.value.dblVal < tag.minValue || r.value.dblVal > tag.maxValue)
                std::abort();
            if (options.uncertainAsBad && KvQuality::Of(r) != KvQuality::Severity::Good)
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "UTC", 1); // local times read the same on every machine
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (bool localTime : {true, false}) {
        const KvCsvReader::Options options = OptionsFrom(data[0], localTime);
        KvCsvReader reader(options);
        std::vector<KvTagSamples> tags;
        if (!reader.ReadText(text, "fuzz.csv", tags)) {
            const KvCsvReader::Error& error = reader.LastError();
            if (!tags.empty() || !reader.Notes().empty() || error.message.empty() ||
                error.file != "fuzz.csv" || error.column < 0 ||
                (error.line < 1 && error.message.rfind("byte ", 0) != 0)) // UTF-16 errors

                std::abort();
            continue;
        }
        Check(tags, options);
        for (const KvCsvReader::Note& note : reader.Notes())
            if (note.file != "fuzz.csv" || note.message.empty() ||
                !KvCsvEncoding::IsUtf8(note.message))
                std::abort();
    }
    LONGLONG time = 0;
    KvCsvReader::ParseTime(text.substr(0, 64), false, time);
    return 0;
}
