/*
 * Generates tag values as a sine around a base plus random noise, with qualities drawn separately
 * from the same generator, so repeating a call can give a different result.
 */
#include "SimulatedPlant.h"

#include <cmath>

SimulatedPlant::SimulatedPlant() {
    const char* kinds[][2] = {{"TI", "degC"}, {"FI", "m3/h"}, {"PI", "bar"}, {"LI", "%"}};
    const double bases[] = {80, 120, 6, 55};
    const double swings[] = {6, 15, 0.8, 12};
    for (int i = 0; i < 20; ++i) {
        const int kind = i % 4;
        SimulatedTag tag;
        tag.name = std::string(kinds[kind][0]) + std::to_string(101 + i);
        tag.unit = kinds[kind][1];
        // For i = 5 the tag is FI106 with base 120 + 2 * 1 = 122 and period 105 s.
        tag.base = bases[kind] + 2.0 * (i / 4);
        tag.swing = swings[kind];
        tag.period = 40.0 + 13.0 * i;
        m_tags.push_back(tag);
    }
}

double SimulatedPlant::Value(std::size_t i, double t) {
    const SimulatedTag& tag = m_tags[i];
    return tag.base + tag.swing * std::sin(2 * M_PI * t / tag.period) +
           0.01 * tag.swing * m_noise(m_random);
}

std::int32_t SimulatedPlant::Quality(std::size_t) {
    return m_rare(m_random) == 0 ? 0 : -1; // one in 5000
}
