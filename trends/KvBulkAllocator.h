// An allocator for the large arrays of a trend (its copy of the samples). Elements are not zeroed
// before they are written, and blocks of 4 MB or more are mapped on huge-page boundaries with
// their pages populated before use: filling 10^7 samples would otherwise take a page fault every
// 4 KB, one after the other.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

template <class T> class KvBulkAllocator {
public:
    using value_type = T;

    KvBulkAllocator() = default;
    template <class U> KvBulkAllocator(const KvBulkAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        void* p = bytes >= kLarge ? MapLarge(bytes) : std::malloc(bytes == 0 ? 1 : bytes);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) >= kLarge)
            munmap(p, RoundUp(n * sizeof(T)));
        else
            std::free(p);
    }

    // Default construction leaves trivial elements as they are (the caller writes them next).
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }

    template <class U> bool operator==(const KvBulkAllocator<U>&) const noexcept { return true; }

private:
    static constexpr std::size_t kLarge = std::size_t{4} << 20;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;

    static std::size_t RoundUp(std::size_t bytes) {
        return (bytes + kHugePage - 1) & ~(kHugePage - 1);
    }
    // A block aligned to the huge-page size with its pages populated at once. Blocks up to
    // kHugeMax ask for huge pages, which the system usually has free in that amount; larger ones
    // would make it compact memory while the call waits, which costs more than the 4 KB faults
    // it saves, so their faults are taken by a few threads side by side instead.
    static void* MapLarge(std::size_t bytes) {
        const std::size_t size = RoundUp(bytes);
        void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            return nullptr;
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
        if (aligned > start)
            munmap(raw, aligned - start);
        const std::size_t tail = start + size + kHugePage - (aligned + size);
        if (tail > 0)
            munmap(reinterpret_cast<void*>(aligned + size), tail);
        auto* p = reinterpret_cast<unsigned char*>(aligned);
        const bool huge = size <= kHugeMax && madvise(p, size, MADV_HUGEPAGE) == 0;
        Populate(p, size, huge ? 1 : kPopulateThreads);
        return p;
    }

    static void Populate(unsigned char* p, std::size_t size, std::size_t parts) {
        const std::size_t part = RoundUp(size / parts);
        std::vector<std::thread> helpers;
        std::size_t from = part;
        for (; from < size; from += part) {
            try {
                helpers.emplace_back(PopulateRange, p + from, std::min(part, size - from));
            } catch (const std::system_error&) {
                break; // no thread: the rest is populated here
            }
        }
        PopulateRange(p, part);
        for (; from < size; from += part)
            PopulateRange(p + from, std::min(part, size - from));
        for (std::thread& t : helpers)
            t.join();
    }

    static void PopulateRange(unsigned char* p, std::size_t size) {
        if (madvise(p, size, MADV_POPULATE_WRITE) == 0)
            return;
        volatile unsigned char* bytes = p; // older systems: touch one byte a page
        for (std::size_t i = 0; i < size; i += 4096)
            bytes[i] = 0;
    }

    static constexpr std::size_t kHugeMax = std::size_t{64} << 20;
    static constexpr std::size_t kPopulateThreads = 4;
};
