// An allocator for the large arrays of a trend (its copy of the samples) whose elements are not
// zeroed before they are written: filling 10^7 samples then touches the memory once, not twice.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

template <class T> class KvBulkAllocator {
public:
    using value_type = T;

    KvBulkAllocator() = default;
    template <class U> KvBulkAllocator(const KvBulkAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        void* p = std::malloc(n == 0 ? 1 : n * sizeof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    // Default construction leaves trivial elements as they are (the caller writes them next).
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }

    template <class U> bool operator==(const KvBulkAllocator<U>&) const noexcept { return true; }
};
