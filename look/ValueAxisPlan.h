// Which tags of a chart share a value axis, and how the labels of an axis read.
//
// per-tag: every tag has its own range and axis, labels in its colour. shared: one range over
// every tag, one axis (in the first tag's colour). by-unit: tags of the same unit share a range
// and an axis (in the colour of the first tag of that unit); a tag without a unit has its own.
// The default: by unit when any tag's unit is known, else one axis per tag up to six tags and
// shared beyond, where stacked labels would crowd the axis.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class ValueAxisPlan {
public:
    enum class Mode { Automatic, PerTag, Shared, ByUnit };
    static constexpr std::size_t MaxPerTagAxes = 6;

    // "per-tag", "shared" or "by-unit"; false for anything else.
    static bool ModeFromName(const std::string& name, Mode& mode);
    // The mode Automatic stands for, for tags with these units ("" unknown).
    static Mode Resolve(Mode mode, const std::vector<std::string>& units);
    // For every tag, the index of the first tag of its group: the one whose axis is shown.
    static std::vector<std::size_t> Groups(Mode mode, const std::vector<std::string>& units);
    // The number of value divisions for the value ranges of the axes shown (minimum, maximum
    // each): of the counts given, the one whose round ranges (RoundRange, steps of 1, 2 or 5)
    // leave least of the axes unused, summed over the axes; between near ties, the one nearest
    // to `preferred`. rounded gets each axis's range in that many divisions.
    static int ChooseDivisions(const std::vector<std::pair<double, double>>& ranges,
                               const std::vector<int>& counts, int preferred,
                               std::vector<std::pair<double, double>>& rounded);
    // The decimals that write every multiple of the label step exactly: 2 -> 0, 0.5 -> 1,
    // 0.25 -> 2, 2.5 -> 1; at most 15.
    static int DecimalsFor(double step);
};
