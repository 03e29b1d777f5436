#include "look/ValueAxisPlan.h"

#include <cmath>

bool ValueAxisPlan::ModeFromName(const std::string& name, Mode& mode) {
    if (name == "per-tag")
        mode = Mode::PerTag;
    else if (name == "shared")
        mode = Mode::Shared;
    else if (name == "by-unit")
        mode = Mode::ByUnit;
    else
        return false;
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
        if (std::fabs(scaled - std::round(scaled)) <= 1e-6 * scaled)
            return decimals;
    }
    return 15;
}
