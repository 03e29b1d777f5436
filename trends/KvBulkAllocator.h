// An allocator for the large arrays of a trend (its copy of the samples). Elements are not zeroed
// before they are written, and blocks of 4 MB or more are mapped with their pages populated in
// one system call: filling 10^7 samples would otherwise take a page fault every 4 KB.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <utility>

template <class T> class KvBulkAllocator {
public:
    using value_type = T;

    KvBulkAllocator() = default;
    template <class U> KvBulkAllocator(const KvBulkAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        void* p = nullptr;
        if (bytes >= kLarge) {
            p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            if (p == MAP_FAILED)
                p = nullptr;
        } else {
            p = std::malloc(bytes == 0 ? 1 : bytes);
        }
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) >= kLarge)
            munmap(p, n * sizeof(T));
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
};
