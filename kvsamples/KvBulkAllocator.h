// An allocator for the large arrays of a trend (its copy of the samples). Elements are not zeroed
// before they are written, and blocks of 4 MB or more are mapped with their pages populated in
// one system call: filling 10^7 samples would otherwise take a page fault every 4 KB.
//
// Huge pages are not asked for. Measured on this machine (a virtual one), whole `plotvia render`
// runs: for 5 tags x 10^6 rows the five 40 MB blocks took 26 to 245 ms with huge pages (the
// whole run 0.68 to 1.07 s) and 98 to 104 ms without (0.73 to 0.79 s); for 10^7 rows the 400 MB
// block took 270 to 463 ms with huge pages and 188 to 257 ms without. Now and then the first
// touch of huge pages waits many times longer (most likely for the host to back them), which
// small pages, taken from those just freed, do not.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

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
    static constexpr std::size_t kPage = 4096;

    static std::size_t RoundUp(std::size_t bytes) { return (bytes + kPage - 1) & ~(kPage - 1); }
    // A block with its pages populated at once.
    static void* MapLarge(std::size_t bytes) {
        const std::size_t size = RoundUp(bytes);
        if (size > PhysicalMemory())
            return nullptr; // populating it could only end with the process killed
        void* raw = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            return nullptr;
        auto* p = static_cast<unsigned char*>(raw);
        if (madvise(p, size, MADV_POPULATE_WRITE) != 0) {
            volatile unsigned char* touch = p; // older systems: one byte a page
            for (std::size_t i = 0; i < size; i += kPage)
                touch[i] = 0;
        }
        return p;
    }

    static std::size_t PhysicalMemory() {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0)
            return SIZE_MAX;
        return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
    }
};
