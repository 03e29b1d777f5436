/*
 * Turns columns of times, values and optional qualities into the records of a trend's in-memory
 * source. Fill and Append both run through Write, which checks the columns, settles how quality
 * codes are read, and passes the source a callback that writes into the runs the source supplies,
 * by way of FillRun. Runs may be filled by several threads at once, so the first refused time is
 * kept in an atomic. The detector of quality codes is worked on as a copy and handed back after
 * Write succeeds, so a throw leaves the caller's as it was.
 */
#include "api/ChartSamples.h"

#include "api/ChartFailure.h"
#include "kvsamples/KvMemorySampleSource.h"
#include "kvsamples/KvQuality.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace {

// 1970-01-01 as a file time, and the last file time of 9999.
constexpr LONGLONG kUnixEpochTicks = 116444736000000000LL;
constexpr LONGLONG kLastTicks = 2650467743999999999LL;

// raw points into the caller's column, so a Qualities must not outlive the Write call that made
// it.
struct Qualities {
    const std::int32_t* raw = nullptr; // none: good where there is a value
    KvQuality::Convention convention = KvQuality::Convention::MinusOne;
    bool uncertainAsBad = false;
};

// seen: the qualities the source held before (automatic codes are decided from them and these
// together, so that a batch alone does not decide), and after, with these.
Qualities QualitiesOf(std::span<const std::int32_t> quality, const plotvia::TrendOptions& options,
                      KvQuality::Detector& seen) {
    Qualities q;
    q.raw = quality.empty() ? nullptr : quality.data();
    q.uncertainAsBad = options.uncertainAsBad;
    switch (options.qualityCodes) {
    case plotvia::QualityCodes::MinusOne:
        break;
    case plotvia::QualityCodes::OpcDa:
        q.convention = KvQuality::Convention::OpcDa;
        break;
    case plotvia::QualityCodes::OpcUa:
        q.convention = KvQuality::Convention::OpcUa;
        break;
    // Codes feed the detector in this case alone; with a named convention seen comes back
    // unchanged.
    case plotvia::QualityCodes::Automatic:
        for (const std::int32_t raw : quality)
            seen.Add(raw);
        q.convention = seen.Decide();
        break;
    }
    return q;
}

// A run of records from the columns; index of the first time it cannot take, or npos.
std::size_t FillRun(tagSampleStruct* run, std::size_t first, std::size_t n,
                    const plotvia::detail::TimeColumn& times, const double* values,
                    const Qualities& quality) {
    // Times are read in blocks on the stack, one indirect call for up to 1024 of them: a run of
    // 2500 takes blocks of 1024, 1024 and 452.
    std::int64_t ticks[1024];
    for (std::size_t done = 0; done < n;) {
        const std::size_t part = std::min<std::size_t>(n - done, std::size(ticks));
        times.read(times.data, first + done, part, ticks);
        for (std::size_t i = 0; i < part; ++i) {
            tagSampleStruct& r = run[done + i];
            r = tagSampleStruct{};
            const std::int64_t t = ticks[i];
            // Comparing before adding the epoch keeps the sum below from overflowing. The lowest t
            // taken, -116444736000000000, becomes file time 0. The index returned counts from the
            // start of the columns, not of the run.
            if (t == plotvia::detail::kNoTime || t > kLastTicks - kUnixEpochTicks ||
                t < -kUnixEpochTicks)
                return first + done + i;
            r.time = kUnixEpochTicks + t;
            const double v = values[first + done + i];
            const bool valid = std::isfinite(v);
            // Without a finite number the variant stays empty from the reset above.
            if (valid) {
                r.value.vt = VT_R8;
                r.value.dblVal = v;
            }
            if (quality.raw != nullptr) {
                const LONG raw = quality.raw[first + done + i];
                KvQuality::Mark(r, raw, KvQuality::Classify(raw, quality.convention), valid,
                                quality.uncertainAsBad);
            } else {
                // With no quality column the value alone decides.
                r.quality = valid ? KV_QUALITY_GOOD : KV_QUALITY_BAD;
                r.isValid = valid ? VARIANT_TRUE : VARIANT_FALSE;
            }
        }
        done += part;
    }
    return std::string::npos;
}

} // namespace

void ChartSamples::Fill(KvMemorySampleSource& source, const plotvia::detail::TimeColumn& times,
                        std::span<const double> values, std::span<const std::int32_t> quality,
                        const plotvia::TrendOptions& options, KvQuality::Detector& seen,
                        const std::string& doing) {
    // Starts from an empty detector, since the samples replaced no longer count towards the
    // automatic convention.
    KvQuality::Detector none;
    Write(source, times, values, quality, options, none, doing, false);
    seen = none;
}

void ChartSamples::Append(KvMemorySampleSource& source, const plotvia::detail::TimeColumn& times,
                          std::span<const double> values, std::span<const std::int32_t> quality,
                          const plotvia::TrendOptions& options, KvQuality::Detector& seen,
                          const std::string& doing) {
    KvQuality::Detector more = seen;
    Write(source, times, values, quality, options, more, doing, true);
    seen = more;
}

void ChartSamples::Write(KvMemorySampleSource& source, const plotvia::detail::TimeColumn& times,
                         std::span<const double> values, std::span<const std::int32_t> quality,
                         const plotvia::TrendOptions& options, KvQuality::Detector& seen,
                         const std::string& doing, bool append) {
    // The length checks come before the source is touched, and FillRun indexes all columns by the
    // same position without checking again.
    if (times.size != values.size())
        ChartFailure::Throw(E_INVALIDARG, doing,
                            "times and values differ in length: " + std::to_string(times.size) +
                                " and " + std::to_string(values.size()));
    if (!quality.empty() && quality.size() != values.size())
        ChartFailure::Throw(E_INVALIDARG, doing,
                            "quality has " + std::to_string(quality.size()) + " entries for " +
                                std::to_string(values.size()) + " samples");
    if (values.size() > static_cast<std::size_t>(std::numeric_limits<LONG>::max()))
        ChartFailure::Throw(E_INVALIDARG, doing, "a trend holds at most 2^31 - 1 samples");
    const Qualities qualities = QualitiesOf(quality, options, seen);
    // The first time refused, of the runs that threads fill at once.
    std::atomic<std::size_t> refused{std::string::npos};
    bool filled = false;
    const auto fill = [&](tagSampleStruct* run, std::size_t first, std::size_t n) {
        const std::size_t at = FillRun(run, first, n, times, values.data(), qualities);
        if (at == std::string::npos)
            return true;
        std::size_t earlier = refused.load();
        // Keeps the lowest index whichever thread reports first: after 5000, a report of 1200
        // replaces it and one of 3000 does not. A failed exchange reloads earlier, and npos, the
        // largest value, gives way to the first report.
        while (at < earlier && !refused.compare_exchange_weak(earlier, at)) {
        }
        return false;
    };
    try {
        filled = append ? source.AppendRecords(values.size(), fill)
                        : source.AssignRecords(values.size(), fill, true);
    } catch (const std::bad_alloc&) {
        ChartFailure::Throw(E_OUTOFMEMORY, doing,
                            std::to_string(values.size()) + " samples do not fit in memory");
    }
    if (!filled)
        ChartFailure::Throw(E_INVALIDARG, doing,
                            "times[" + std::to_string(refused.load()) +
                                "] is not a time from 1601 to 9999");
}
