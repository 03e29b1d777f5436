// A thing held on the chart's side by a Python object (an interface reference, a window, an
// event connection), given back exactly once through the apartment.
#pragma once

#include "PyApartment.h"

#include <cstdint>
#include <functional>

// A thing held on the chart's side by a Python object, given back once (see PyApartment::Let).
class PyHold {
public:
    PyHold() = default;
    PyHold(std::function<void()> closer, PyApartment::Order order)
        : m_id(PyApartment::Get().Hold(std::move(closer), order)) {}
    ~PyHold() { Let(); }
    PyHold(PyHold&& other) noexcept : m_id(other.m_id) { other.m_id = 0; }
    PyHold& operator=(PyHold&& other) noexcept {
        if (this != &other) {
            Let();
            m_id = other.m_id;
            other.m_id = 0;
        }
        return *this;
    }
    PyHold(const PyHold&) = delete;
    PyHold& operator=(const PyHold&) = delete;

    void Let() {
        if (m_id != 0)
            PyApartment::Get().Let(m_id);
        m_id = 0;
    }
    bool IsHeld() const { return m_id != 0 && PyApartment::Get().IsHeld(m_id); }

private:
    std::uint64_t m_id = 0;
};
