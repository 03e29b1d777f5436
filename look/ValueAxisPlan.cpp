/*
 * Decides which tags share an axis and how that axis is divided and labelled. Groups settles the
 * mode through Resolve and then points each tag at the head of its group. ChooseDivisions tries
 * the division counts on the ranges together, so that the axes agree on one count. The functions
 * keep no state and depend on their arguments alone.
 */
#include "look/ValueAxisPlan.h"

#include "look/RoundRange.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

bool ValueAxisPlan::ModeFromName(const std::string& name, Mode& mode) {
    if (name == "per-tag")
        mode = Mode::PerTag;
    else if (name == "shared")
        mode = Mode::Shared;
    else if (name == "by-unit")
        mode = Mode::ByUnit;
    else
        return false;
    // An unknown name returns above and leaves mode as it was.
    return true;
}

ValueAxisPlan::Mode ValueAxisPlan::Resolve(Mode mode, const std::vector<std::string>& units) {
    if (mode != Mode::Automatic)
        return mode;
    for (const std::string& unit : units)
        if (!unit.empty())
            return Mode::ByUnit;
    return units.size() <= MaxPerTagAxes ? Mode::PerTag : Mode::Shared;
}

std::vector<std::size_t> ValueAxisPlan::Groups(Mode mode, const std::vector<std::string>& units) {
    mode = Resolve(mode, units);
    std::vector<std::size_t> heads(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        heads[i] = mode == Mode::Shared ? 0 : i;
        // The search stops at the lowest match, so a head always refers to itself: units C, bar, C
        // and "" give 0, 1, 0, 3.
        if (mode == Mode::ByUnit && !units[i].empty())
            for (std::size_t j = 0; j < i; ++j)
                if (units[j] == units[i]) {
                    heads[i] = j;
                    break;
                }
    }
    return heads;
}

int ValueAxisPlan::DecimalsFor(double step) {
    step = std::fabs(step);
    if (!std::isfinite(step) || step == 0)
        return 0;
    for (int decimals = 0; decimals < 15; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        // The tolerance is relative, so a tiny step is not taken for a whole 0. For 0.25 the tries
        // are 0.25, 2.5 and 25, which gives 2.
        if (std::fabs(scaled - std::round(scaled)) <= 1e-6 * scaled)
            return decimals;
    }
    return 15;
}

int ValueAxisPlan::ChooseDivisions(const std::vector<std::pair<double, double>>& ranges,
                                   const std::vector<int>& counts, int preferred,
                                   std::vector<std::pair<double, double>>& rounded) {
    int best = counts.empty() ? 1 : counts.front();
    double bestScore = 0;
    for (const int steps : counts) {
        double unused = 0;
        for (const auto& [minimum, maximum] : ranges) {
            double low = 0, high = 0;
            RoundRange(minimum, maximum, steps, low, high, false);
            // A flat range has no share to measure and adds nothing. Data from 0 to 9 on an axis
            // from 0 to 10 adds 0.1, as much as ten divisions off the preferred.
            if (maximum > minimum && high > low)
                unused += 1 - (maximum - minimum) / (high - low);
        }
        // A hundredth of an axis left unused weighs as much as one division off the preferred.
        const double score = unused + 0.01 * std::abs(steps - preferred);
        // bestScore starts at 0, which no score could beat, so the first count is taken outright.
        if (steps == counts.front() || score < bestScore - 1e-9) {
            best = steps;
            bestScore = score;
        }
    }
    // The trial ranges were not kept, so they are worked out again for the winner, in the order of
    // ranges.
    rounded.clear();
    for (const auto& [minimum, maximum] : ranges) {
        double low = 0, high = 0;
        RoundRange(minimum, maximum, best, low, high, false);
        rounded.emplace_back(low, high);
    }
    return best;
}
