// What the tests read back from a chart's description (--describe): the time axis's labels and
// step and the plot, picked out of the JSON text, and checks of a label against the wall clock
// of its zone as the C library reads it (KvTimeZone, independent of the layout's own calendar).
#pragma once

#include "kvtime/KvTimeZone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

struct DescribedLabel {
    std::string text;
    double x = 0;
    std::string time; // ISO 8601 with offset
    LONGLONG fileTime = 0;
    long offsetSeconds = 0;
};

struct DescribedTimeAxis {
    std::vector<DescribedLabel> labels;
    int stepCount = 0;
    std::string stepUnit;
    int plotLeft = 0, plotRight = 0;
    std::string corner;
    LONGLONG from = 0, to = 0; // the shown range
};

// "2026-10-25T02:00:00.250+01:00" (or Z) as a file time and its offset.
inline bool ParseIso(const std::string& text, LONGLONG& fileTime, long& offset) {
    static const std::regex iso(
        R"((\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(?:\.(\d{3}))?(Z|([+-])(\d\d):(\d\d)))");
    std::smatch m;
    if (!std::regex_match(text, m, iso))
        return false;
    std::tm fields{};
    fields.tm_year = std::stoi(m[1]) - 1900;
    fields.tm_mon = std::stoi(m[2]) - 1;
    fields.tm_mday = std::stoi(m[3]);
    fields.tm_hour = std::stoi(m[4]);
    fields.tm_min = std::stoi(m[5]);
    fields.tm_sec = std::stoi(m[6]);
    const long long wall = timegm(&fields);
    offset = m[8] == "Z"
                 ? 0
                 : (m[9] == "-" ? -1 : 1) * (std::stol(m[10]) * 3600 + std::stol(m[11]) * 60);
    const long long ms = m[7].matched ? std::stoll(m[7]) : 0;
    fileTime = ((wall - offset) + 11'644'473'600LL) * 10'000'000LL + ms * 10'000;
    return true;
}

inline DescribedTimeAxis ReadTimeAxis(const std::string& json) {
    DescribedTimeAxis axis;
    const size_t start = json.find("\"time_axis\"");
    const size_t end = json.find("\"value_axes\"");
    if (start == std::string::npos || end == std::string::npos)
        return axis;
    const std::string part = json.substr(start, end - start);
    static const std::regex label(
        R"re(\{"text": "([^"]*)", "x": ([-0-9.e+]+), "time": "([^"]*)"\})re");
    for (std::sregex_iterator it(part.begin(), part.end(), label), none; it != none; ++it) {
        DescribedLabel l;
        l.text = (*it)[1];
        l.x = std::stod((*it)[2]);
        l.time = (*it)[3];
        EXPECT_TRUE(ParseIso(l.time, l.fileTime, l.offsetSeconds)) << l.time;
        axis.labels.push_back(l);
    }
    std::smatch m;
    if (std::regex_search(part, m, std::regex(R"re("step": \[(\d+), "(\w+)"\])re"))) {
        axis.stepCount = std::stoi(m[1]);
        axis.stepUnit = m[2];
    }
    if (std::regex_search(part, m, std::regex(R"re("corner": "([^"]*)")re")))
        axis.corner = m[1];
    long offset = 0;
    if (std::regex_search(part, m, std::regex(R"re("from": "([^"]*)", "to": "([^"]*)")re"))) {
        EXPECT_TRUE(ParseIso(m[1], axis.from, offset));
        EXPECT_TRUE(ParseIso(m[2], axis.to, offset));
    }
    if (std::regex_search(json, m, std::regex(R"re("plot": \[(\d+), (\d+), (\d+), (\d+)\])re"))) {
        axis.plotLeft = std::stoi(m[1]);
        axis.plotRight = std::stoi(m[3]);
    }
    return axis;
}

// A label's instant is round in its zone for the step: the wall clock there has nothing below
// the step's unit and counts whole steps, and the offset the description gives is the zone's.
inline ::testing::AssertionResult IsRound(const DescribedLabel& label, const std::string& zone,
                                          const std::string& unit, int count) {
    KvTimeZone::WallClock clock;
    if (!KvTimeZone::ToWallClock(label.fileTime, zone, clock))
        return ::testing::AssertionFailure() << label.time << ": no wall clock";
    if (clock.offsetSeconds != label.offsetSeconds)
        return ::testing::AssertionFailure()
               << label.time << ": the zone's offset is " << clock.offsetSeconds;
    const std::tm& f = clock.fields;
    const long ms = clock.ticks / 10'000;
    bool round = true;
    if (unit == "millisecond")
        round = clock.ticks % 10'000 == 0 && ms % count == 0;
    else if (clock.ticks != 0)
        round = false;
    else if (unit == "second")
        round = f.tm_sec % count == 0;
    else if (unit == "minute")
        round = f.tm_sec == 0 && f.tm_min % count == 0;
    else if (unit == "hour")
        round = f.tm_sec == 0 && f.tm_min == 0 && f.tm_hour % count == 0;
    else
        round = f.tm_sec == 0 && f.tm_min == 0 && f.tm_hour == 0 &&
                (unit != "week" || f.tm_wday == 1) && (unit != "month" || f.tm_mday == 1) &&
                (unit != "month" || f.tm_mon % count == 0) &&
                (unit != "year" ||
                 (f.tm_mday == 1 && f.tm_mon == 0 && (f.tm_year + 1900) % count == 0));
    if (!round)
        return ::testing::AssertionFailure() << label.time << " (" << label.text << ") is not on a "
                                             << count << " " << unit << " step in " << zone;
    return ::testing::AssertionSuccess();
}

// Every label round for the axis's step, instants strictly increasing, texts distinct, ticks
// inside the plot.
inline void ExpectTrueAxis(const DescribedTimeAxis& axis, const std::string& zone,
                           const std::string& what) {
    EXPECT_FALSE(axis.labels.empty()) << what;
    std::set<std::string> texts;
    for (size_t i = 0; i < axis.labels.size(); ++i) {
        const DescribedLabel& l = axis.labels[i];
        EXPECT_TRUE(IsRound(l, zone, axis.stepUnit, axis.stepCount)) << what;
        if (i > 0) {
            EXPECT_GT(l.fileTime, axis.labels[i - 1].fileTime) << what << ": " << l.time;
        }
        EXPECT_TRUE(texts.insert(l.text).second) << what << ": '" << l.text << "' twice";
        EXPECT_GE(l.x, axis.plotLeft) << what << ": " << l.text;
        EXPECT_LE(l.x, axis.plotRight) << what << ": " << l.text;
    }
}

// A label of a value axis, or of the x axis of a chart without times.
struct DescribedValueLabel {
    std::string text;
    double at = 0; // its pixel
    double value = 0;
};

// The labels of every value axis ("value_axes"), axis by axis.
inline std::vector<std::vector<DescribedValueLabel>> ReadValueAxes(const std::string& json) {
    std::vector<std::vector<DescribedValueLabel>> axes;
    const size_t start = json.find("\"value_axes\""), end = json.find("\"trends\"");
    if (start == std::string::npos || end == std::string::npos)
        return axes;
    const std::string part = json.substr(start, end - start);
    static const std::regex axis(R"re("labels": \[([^\]]*)\])re");
    static const std::regex label(
        R"re(\{"text": "([^"]*)", "y": ([-0-9.e+]+), "value": ([-0-9.e+]+)\})re");
    for (std::sregex_iterator a(part.begin(), part.end(), axis), none; a != none; ++a) {
        const std::string labels = (*a)[1];
        axes.emplace_back();
        for (std::sregex_iterator it(labels.begin(), labels.end(), label); it != none; ++it)
            axes.back().push_back({(*it)[1], std::stod((*it)[2]), std::stod((*it)[3])});
    }
    return axes;
}

// The labels of the x axis of a chart without times ("x_axis").
inline std::vector<DescribedValueLabel> ReadXAxis(const std::string& json) {
    std::vector<DescribedValueLabel> labels;
    const size_t start = json.find("\"x_axis\""), end = json.find("\"value_axes\"");
    if (start == std::string::npos || end == std::string::npos)
        return labels;
    const std::string part = json.substr(start, end - start);
    static const std::regex label(
        R"re(\{"text": "([^"]*)", "x": ([-0-9.e+]+), "value": ([-0-9.e+]+)\})re");
    for (std::sregex_iterator it(part.begin(), part.end(), label), none; it != none; ++it)
        labels.push_back({(*it)[1], std::stod((*it)[2]), std::stod((*it)[3])});
    return labels;
}

// Value labels tell the truth: at least two, texts distinct, each text's number its value to
// the decimals it shows, and the values whole multiples of their common step.
inline void ExpectTrueValueLabels(const std::vector<DescribedValueLabel>& labels,
                                  const std::string& what) {
    ASSERT_GE(labels.size(), 2u) << what;
    std::set<std::string> texts;
    // The step, 1, 2, 2.5 or 5 times a power of ten, from the whole run of labels.
    const double span = (labels.back().value - labels.front().value) / double(labels.size() - 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(std::fabs(span))));
    const double step = std::round(span / magnitude * 2) / 2 * magnitude;
    for (size_t i = 0; i < labels.size(); ++i) {
        const DescribedValueLabel& l = labels[i];
        EXPECT_TRUE(texts.insert(l.text).second) << what << ": '" << l.text << "' twice";
        const size_t point = l.text.find('.');
        const size_t digits =
            point == std::string::npos ? 0
            : l.text.find_first_not_of("0123456789", point + 1) == std::string::npos
                ? l.text.size() - point - 1
                : l.text.find_first_not_of("0123456789", point + 1) - point - 1;
        const double shown = std::strtod(l.text.c_str(), nullptr);
        EXPECT_LE(std::fabs(shown - l.value), 0.5 * std::pow(10.0, -double(digits)) + 1e-9)
            << what << ": '" << l.text << "' labels " << l.value;
        EXPECT_NEAR(l.value, std::round(l.value / step) * step,
                    1e-3 * std::fabs(step) + 1e-13 * std::fabs(l.value))
            << what << ": " << l.value << " is off a " << step << " step";
        if (i > 0) {
            EXPECT_NEAR(l.value - labels[i - 1].value, step, std::fabs(step) * 1e-6) << what;
        }
    }
}
