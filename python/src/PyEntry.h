// One call from Python into the module, and a helper that runs a body as one.
#pragma once

#include "PyApartment.h"

#include <type_traits>

// One call from Python into the module: enters the apartment for its lifetime.
class PyEntry {
public:
    PyEntry() { PyApartment::Get().Enter(); }
    ~PyEntry() { PyApartment::Get().Leave(); }
    PyEntry(const PyEntry&) = delete;
    PyEntry& operator=(const PyEntry&) = delete;
    // At the end of a call that succeeded: raises what a callback raised meanwhile.
    void Done() { PyApartment::Get().RaiseKeptError(); }
};

// Runs body as one entry and hands back its result.
template <class F> auto InApartment(F&& body) -> decltype(body()) {
    PyEntry entry;
    if constexpr (std::is_void_v<decltype(body())>) {
        body();
        entry.Done();
    } else {
        auto result = body();
        entry.Done();
        return result;
    }
}
