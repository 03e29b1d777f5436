/*
 * Runs two-step work on several threads and finds the places where a CSV input can be cut into
 * chunks. In Run, the threads do their first steps and wait at a gate; the calling thread then
 * runs between and opens the gate for the second steps. Steps holds the counters, the gate and the
 * first exception under one mutex. Count tallies line ends and quotes of a stretch; an odd number
 * of quotes before a position means that it lies inside quotes, which NextRowStart must be told.
 */
#include "kvsamples/KvCsvParallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <sched.h>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Line ends and quotes of a window, sixteen bytes at a time where the processor allows: the
// matches add up in byte lanes, summed before a lane can overflow.
KvCsvParallel::Counts CountWindow(std::string_view text) {
    KvCsvParallel::Counts counts;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i zero = _mm_setzero_si128();
    auto sum = [&](__m128i lanes) {
        // Adds the eight byte lanes of each half into one 64-bit sum. A half comes to at most 8 *
        // 255 = 2040, so reading its low 32 bits is enough.
        const __m128i wide = _mm_sad_epu8(lanes, zero);
        return static_cast<std::size_t>(_mm_cvtsi128_si32(wide)) +
               static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(wide, wide)));
    };
    while (i + 16 <= text.size()) {
        __m128i lines = zero, quotes = zero;
        // A match compares as 0xFF, which is -1, so subtracting it adds one to the lane. After 255
        // rounds a lane can hold 255, and one more match would wrap it to 0.
        for (int n = 0; n < 255 && i + 16 <= text.size(); ++n, i += 16) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            lines = _mm_sub_epi8(lines, _mm_cmpeq_epi8(bytes, newline));
            quotes = _mm_sub_epi8(quotes, _mm_cmpeq_epi8(bytes, quote));
        }
        counts.lines += sum(lines);
        counts.quotes += sum(quotes);
    }
#endif
    for (; i < text.size(); ++i) {
        counts.lines += text[i] == '\n';
        counts.quotes += text[i] == '"';
    }
    return counts;
}

} // namespace

std::size_t KvCsvParallel::Threads(int wanted) {
    if (wanted > 0)
        return static_cast<std::size_t>(wanted);
    cpu_set_t set;
    CPU_ZERO(&set);
    // May be 0 when unknown, which the clamp below raises to 1. The affinity mask takes
    // precedence: a process bound to 2 of 16 processors gets 2 threads, an unbound one 8.
    std::size_t processors = std::thread::hardware_concurrency();
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        processors = static_cast<std::size_t>(CPU_COUNT(&set));
    return std::clamp<std::size_t>(processors, 1, kMaxThreads);
}

namespace {

// What the threads of one Run share: the steps finished, whether the second steps may start,
// and the first exception.
class Steps {
public:
    explicit Steps(std::size_t count) : m_count(count) {}

    // Runs a step unless an earlier one failed; keeps the first exception.
    void Guard(const std::function<void()>& step) {
        // The lock is not held while the step runs, so steps run side by side, and one already
        // running is not interrupted by a failure elsewhere. Exceptions are caught here because
        // one that left a thread's function would end the process.
        if (Failed())
            return;
        try {
            step();
        } catch (...) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_error)
                m_error = std::current_exception();
        }
    }
    // Counts skipped and failed steps too, or WaitAll would never reach m_count.
    void Finished(int step) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_finished[step];
        m_changed.notify_all();
    }
    // Waits until every first step is done (or, for step 1, all of both steps), calling poll
    // now and then when set.
    void WaitAll(int step, const std::function<void()>& poll) {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_finished[step] < m_count) {
            if (poll) {
                lock.unlock();
                poll();
                lock.lock();
            }
            // The timeout brings poll round again and also ends the wait when the last step
            // finished while poll ran unlocked, since that notification is then already gone.
            m_changed.wait_for(lock, std::chrono::milliseconds(50));
        }
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void WaitOpen() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }
    bool Failed() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_error != nullptr;
    }
    // Reads m_error without the lock, so it must come after the threads have been joined.
    void Rethrow() {
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    std::size_t m_count;
    std::size_t m_finished[2] = {0, 0};
    bool m_open = false;
    std::exception_ptr m_error;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

} // namespace

void KvCsvParallel::Run(std::size_t count, const std::function<void(std::size_t)>& first,
                        const std::function<void()>& between,
                        const std::function<void(std::size_t)>& second,
                        const std::function<void()>& poll) {
    Steps steps(count);
    auto both = [&](std::size_t i) {
        steps.Guard([&] { first(i); });
        steps.Finished(0);
        steps.WaitOpen();
        steps.Guard([&] { second(i); });
        steps.Finished(1);
    };
    std::vector<std::thread> threads;
    std::size_t started = 1;
    for (; started < count; ++started) {
        try {
            threads.emplace_back(both, started);
        } catch (const std::system_error&) {
            break; // the rest run on this thread
        }
    }
    // Takes index 0 and those left without a thread: with count 4 and no thread to be had for 3,
    // started stays 3 and this thread runs 0 and 3.
    for (std::size_t i = 0; i < count; ++i)
        if (i == 0 || i >= started) {
            steps.Guard([&] { first(i); });
            steps.Finished(0);
        }
    steps.WaitAll(0, {});
    steps.Guard(between);
    // Opens even after a failure, when between was skipped; otherwise the threads would wait for
    // ever and could not be joined.
    steps.Open();
    for (std::size_t i = 0; i < count; ++i)
        if (i == 0 || i >= started) {
            steps.Guard([&] { second(i); });
            steps.Finished(1);
        }
    // Waits here rather than in join, which would block without calling poll.
    steps.WaitAll(1, poll);
    for (std::thread& t : threads)
        t.join();
    steps.Rethrow();
}

KvCsvParallel::Counts KvCsvParallel::Count(const KvCsvInput& input, std::size_t begin,
                                           std::size_t end, KvCsvInput::Buffer& buffer) {
    Counts counts;
    std::string error;
    while (begin < end) {
        std::string_view window;
        if (!input.Read(begin, std::min(kWindow, end - begin), buffer, window, error) ||
            window.empty())
            break; // the parse that follows reads the same bytes and reports the failure
        const Counts inWindow = CountWindow(window);
        counts.lines += inWindow.lines;
        counts.quotes += inWindow.quotes;
        begin += window.size();
    }
    return counts;
}

// The row that from falls in is left to the chunk before, even when it starts exactly at from. A
// doubled quote flips inQuotes twice and so changes nothing. Line ends inside quotes count in
// skipped because the caller derives line numbers from it: from inside quotes, a, line end, b",1,
// line end gives from + 7 and skipped 2.
std::size_t KvCsvParallel::NextRowStart(const KvCsvInput& input, std::size_t from, bool inQuotes,
                                        std::size_t& skipped) {
    skipped = 0;
    KvCsvInput::Buffer buffer;
    std::string error;
    std::size_t length = 4096;
    while (from < input.Size()) {
        std::string_view window;
        if (!input.Read(from, length, buffer, window, error) || window.empty())
            break;
        for (std::size_t i = 0; i < window.size(); ++i) {
            if (window[i] == '"')
                inQuotes = !inQuotes;
            else if (window[i] == '\n') {
                ++skipped;
                if (!inQuotes)
                    return from + i + 1;
            }
        }
        from += window.size();
        length = kWindow;
    }
    return input.Size();
}
