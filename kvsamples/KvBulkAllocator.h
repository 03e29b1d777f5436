// An allocator for the large arrays of a trend (its copy of the samples). Elements are not zeroed
// before they are written, and blocks of 4 MB or more are mapped on huge-page boundaries with
// their pages populated in one system call: filling 10^7 samples would otherwise take a page
// fault every 4 KB. An allocator made with populate false leaves the pages to be faulted in as
// they are first written, in huge pages where the system has them, so that several threads
// filling a block share that work. Every instance frees what any other allocated: they
// compare equal.
//
// Blocks populated at once do not ask for huge pages. Measured on this machine (a virtual one),
// whole `plotvia render` runs: for 5 tags x 10^6 rows the five 40 MB blocks took 26 to 245 ms
// with huge pages and 98 to 104 ms without; for 10^7 rows the 400 MB block took 270 to 463 ms
// with huge pages and 188 to 257 ms without. Now and then the first touch of huge pages waits
// many times longer (most likely for the host to back them), which small pages do not. Blocks
// faulted in by several writing threads do ask for them: there they made the CSV reader 1.6
// times as fast as 4 KB faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

template <class T> class KvBulkAllocator {
public:
    using value_type = T;

    KvBulkAllocator() = default;
    explicit KvBulkAllocator(bool populate) noexcept : m_populate(populate) {}
    template <class U>
    KvBulkAllocator(const KvBulkAllocator<U>& other) noexcept : m_populate(other.Populates()) {}
    // A copy of a container populates its memory itself.
    KvBulkAllocator select_on_container_copy_construction() const { return KvBulkAllocator(); }

    bool Populates() const { return m_populate; }

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        void* p =
            bytes >= kLarge ? MapLarge(bytes, m_populate) : std::malloc(bytes == 0 ? 1 : bytes);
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
    // A block aligned to the huge-page size, its pages populated at once or (populate false) left
    // to its writers in huge pages.
    static void* MapLarge(std::size_t bytes, bool populate) {
        const std::size_t size = RoundUp(bytes);
        if (size > PhysicalMemory())
            return nullptr; // populating it could only end with the process killed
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
        if (!populate)
            madvise(p, size, MADV_HUGEPAGE);
        if (populate && madvise(p, size, MADV_POPULATE_WRITE) != 0) {
            volatile unsigned char* touch = p; // older systems: one byte a page
            for (std::size_t i = 0; i < size; i += 4096)
                touch[i] = 0;
        }
        return p;
    }

    bool m_populate = true;

    static std::size_t PhysicalMemory() {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0)
            return SIZE_MAX;
        return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
    }
};
