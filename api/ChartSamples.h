// Samples from a host's columns into a trend's in-memory source, in one pass: times as chart
// ticks since 1970 (read from any sys_time or from Unix seconds), values with NaN or an infinity
// where a sample has none, qualities where given, read by their convention (KvQuality) as the
// CSV reader reads a quality column: a bad sample is kept and not drawn.
#pragma once

#include "kvsamples/KvQuality.h"
#include "plotvia/Chart.h"

class KvMemorySampleSource;

class ChartSamples {
public:
    // Replaces the source's samples. Throws plotvia::Error (E_INVALIDARG, "doing: ...") for
    // columns of different lengths or a time the chart cannot show; the source keeps what it had.
    // seen becomes what the qualities show (KvQuality::Detector), for later appends.
    static void Fill(KvMemorySampleSource& source, const plotvia::detail::TimeColumn& times,
                     std::span<const double> values, std::span<const std::int32_t> quality,
                     const plotvia::TrendOptions& options, KvQuality::Detector& seen,
                     const std::string& doing);
    // Adds them at the end of the source's samples (its readers hear of them once); throws as
    // Fill does, the source keeping what it had. Automatic quality codes are decided from seen
    // and these qualities together, and seen takes them.
    static void Append(KvMemorySampleSource& source, const plotvia::detail::TimeColumn& times,
                       std::span<const double> values, std::span<const std::int32_t> quality,
                       const plotvia::TrendOptions& options, KvQuality::Detector& seen,
                       const std::string& doing);

private:
    static void Write(KvMemorySampleSource& source, const plotvia::detail::TimeColumn& times,
                      std::span<const double> values, std::span<const std::int32_t> quality,
                      const plotvia::TrendOptions& options, KvQuality::Detector& seen,
                      const std::string& doing, bool append);
};
