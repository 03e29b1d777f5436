// Twenty process values of a simulated plant: temperatures, flows, pressures and levels that
// drift slowly with a little noise, each with its unit. Now and then a value comes with bad
// quality, as a plant's sensors sometimes do.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct SimulatedTag {
    std::string name;
    std::string unit;
    double base = 0;
    double swing = 0;
    double period = 60; // seconds
};

class SimulatedPlant {
public:
    SimulatedPlant();
    const std::vector<SimulatedTag>& Tags() const { return m_tags; }
    // The tag's value at t (Unix seconds), and its quality (-1 good, 0 bad).
    double Value(std::size_t tag, double t);
    std::int32_t Quality(std::size_t tag);

private:
    std::vector<SimulatedTag> m_tags;
    std::mt19937 m_random{20260302};
    std::normal_distribution<double> m_noise{0.0, 1.0};
    std::uniform_int_distribution<int> m_rare{0, 4999};
};
