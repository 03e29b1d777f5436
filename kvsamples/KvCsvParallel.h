// What the CSV reader needs to parse chunks of a file at once: how many threads to use, running
// work on them, and the counts that place the chunks at row boundaries.
#pragma once

#include "kvsamples/KvCsvInput.h"

#include <cstddef>
#include <functional>

class KvCsvParallel {
public:
    struct Counts {
        std::size_t lines = 0;  // line ends
        std::size_t quotes = 0; // double quotes
    };

    // Threads to use: wanted when positive, else the processors this process may run on (at
    // most kMaxThreads).
    static std::size_t Threads(int wanted);
    // Runs first(i) for every i below count, then between() on the calling thread, then
    // second(i) for every i: step i of each on the same thread, 0 on the calling thread and the
    // others on threads of their own (or on the calling thread when no thread can be started).
    // While it waits for the second steps, the calling thread calls poll (when set) now and
    // then. Returns when all are done; the first exception thrown is thrown again here (after
    // one, no further step starts).
    static void Run(std::size_t count, const std::function<void(std::size_t)>& first,
                    const std::function<void()>& between,
                    const std::function<void(std::size_t)>& second,
                    const std::function<void()>& poll = {});

    // Line ends and quotes in [begin, end), read through buffer.
    static Counts Count(const KvCsvInput& input, std::size_t begin, std::size_t end,
                        KvCsvInput::Buffer& buffer);
    // Where the first row starting at or after from begins: just past the first line end that
    // is not inside quotes (inQuotes: from is inside quotes), or the input's end. skipped is
    // the number of line ends passed.
    static std::size_t NextRowStart(const KvCsvInput& input, std::size_t from, bool inQuotes,
                                    std::size_t& skipped);

    static constexpr std::size_t kMaxThreads = 8;
    // Bytes read at a time: the window and its parse fit the processor's second-level cache.
    static constexpr std::size_t kWindow = std::size_t{256} << 10;
};
