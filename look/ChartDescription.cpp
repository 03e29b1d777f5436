/*
 * Describes a drawn chart as JSON, taking what is on screen from the control (drawn labels, plot
 * rectangle, scales, colours, scooters) and what was planned from the layout object (options,
 * legend, time step, trends, counts). Write covers one control, WritePanels a host window with one
 * histogram control per trend; both append the strings of the small writers above them. The layout
 * must have been applied to the control first, since trends are matched between the two by
 * position. A value that can't be read mostly shows as null, zero or an empty list, while Write
 * gives "{}" when the chart's basic interfaces or its time range can't be had.
 */
#include "look/ChartDescription.h"

#include "kvsamples/KvQuality.h"
#include "kvtime/KvTimeCalc.h"
#include "look/ChartLayout.h"
#include "look/TrendGaps.h"
#include "look/ZoneClock.h"
#include "platform/gdi/GdiApi.h"
#include "platform/sys/WideText.h"
#include "platform/win/WinUser.h"
#include "plotvia/IKvAxisTicks.h"
#include "plotvia/IKvChartFollow.h"
#include "plotvia/IKvDataset.h"
#include "plotvia/IKvDatasets.h"
#include "plotvia/IKvScooters.h"
#include "plotvia/IKvTrends.h"
#include "plotvia/OleAuto.h"
#include "plotvia/PlotviaHost.h"
#include "plotvia/PlotviaPtr.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

namespace {

long long LL(LONGLONG v) {
    return static_cast<long long>(v);
}

// ---- JSON texts ------------------------------------------------------------------------------

std::string Quoted(const std::string& text) {
    // Bytes from 0x80 up pass unchanged, so UTF-8 text stays UTF-8. The loop variable must be
    // unsigned: as signed char those bytes would be negative, pass the test for control characters
    // and come out as escapes.
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// JSON has no NaN or infinity, so those become null. to_chars writes the shortest text that reads
// back as the same double (0.1 stays "0.1") and, unlike printf, ignores the locale's decimal
// separator.
std::string Number(double value) {
    if (!std::isfinite(value))
        return "null";
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string Number(std::optional<double> value) {
    return value ? Number(*value) : "null";
}

// An empty vector gives "[]". What write returns goes in as it is, so it must be finished JSON,
// with texts already passed through Quoted.
template <class T, class F> std::string List(const std::vector<T>& items, F write) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i > 0 ? ", " : "") + write(items[i]);
    return out + "]";
}

// ---- what the chart draws --------------------------------------------------------------------

struct Label {
    std::string text;
    double at = 0;
    double value = 0;
};

// Reads the three parallel arrays that GetDrawnLabels fills: element i of each belongs to the same
// label. Callers pass axis 0 for the bottom axis and 1 upwards for the value axes. Without ticks,
// or when the call fails, the list is empty.
std::vector<Label> DrawnLabels(IKvAxisTicks* ticks, LONG axis) {
    VARIANT texts, positions, values;
    VariantInit(&texts);
    VariantInit(&positions);
    VariantInit(&values);
    std::vector<Label> labels;
    if (ticks != nullptr && SUCCEEDED(ticks->GetDrawnLabels(axis, &texts, &positions, &values))) {
        // The upper bound is inclusive, so -1 means no elements. It also stays -1 when the bound
        // can't be read, and the loop is then skipped.
        LONG high = -1;
        SafeArrayGetUBound(texts.parray, 1, &high);
        for (LONG i = 0; i <= high; ++i) {
            Label label;
            BSTR text = nullptr;
            SafeArrayGetElement(texts.parray, &i, &text);
            label.text = Utf8FromWide(BstrToU16(text));
            // SafeArrayGetElement hands out a copy of the string, which is the caller's to free.
            SysFreeString(text);
            SafeArrayGetElement(positions.parray, &i, &label.at);
            SafeArrayGetElement(values.parray, &i, &label.value);
            labels.push_back(std::move(label));
        }
    }
    // Clearing the variants frees the arrays they hold; the labels keep their own copies.
    VariantClear(&texts);
    VariantClear(&positions);
    VariantClear(&values);
    return labels;
}

// An OLE_COLOR may name a system colour, which OleTranslateColor resolves to its present RGB
// value. A COLORREF keeps red in the low byte, so 0x000000FF becomes "#ff0000". A colour that
// can't be translated is written as black.
std::string Color(OLE_COLOR color) {
    COLORREF rgb = 0;
    if (FAILED(OleTranslateColor(color, nullptr, &rgb)))
        rgb = 0;
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(rgb & 0xFF),
                  static_cast<unsigned>((rgb >> 8) & 0xFF),
                  static_cast<unsigned>((rgb >> 16) & 0xFF));
    return text;
}

// What a trend holds in the shown range: its samples, the bad ones among them, the outages that
// break its line (TrendGaps, whose added records are no samples), and the smallest and largest
// good value.
struct Held {
    // Each sample counted is either good or bad, and uncertain counts a part of the good ones.
    // Gaps are counted apart from samples. Without a good value min and max stay empty and are
    // written as null.
    long samples = 0;
    long uncertain = 0;
    long bad = 0;
    long gaps = 0;
    std::optional<double> min;
    std::optional<double> max;
};

// Walks the whole source by index and filters by time, with both ends of the range included. A
// sample that can't be read enters no count.
Held HeldIn(IKvSampleSource* source, LONGLONG from, LONGLONG to) {
    Held held;
    LONG count = 0;
    if (source == nullptr || FAILED(source->GetCount(&count)))
        return held;
    for (LONG i = 0; i < count; ++i) {
        tagSampleStruct s{};
        VariantInit(&s.value);
        if (FAILED(source->GetSample(i, &s)))
            continue;
        // Added records must be caught before the branch for samples, or they would raise the
        // sample count. Only the invalid ones count as a gap; a valid added record counts nowhere.
        if (s.time >= from && s.time <= to && TrendGaps::IsAdded(s)) {
            held.gaps += s.isValid ? 0 : 1;
        } else if (s.time >= from && s.time <= to) {
            ++held.samples;
            VARIANT number;
            VariantInit(&number);
            // Good means flagged valid, convertible to a double and finite, so a valid sample
            // holding a text that is no number counts as bad.
            const bool good = s.isValid != 0 &&
                              SUCCEEDED(VariantChangeType(&number, &s.value, 0, VT_R8)) &&
                              std::isfinite(number.dblVal);
            held.uncertain += good && KvQuality::Of(s) == KvQuality::Severity::Uncertain;
            if (good) {
                held.min = held.min ? std::min(*held.min, number.dblVal) : number.dblVal;
                held.max = held.max ? std::max(*held.max, number.dblVal) : number.dblVal;
            } else {
                ++held.bad;
            }
        }
        // The value may own a string or an array and is released in each round; `number` holds at
        // most a double and needs no clearing.
        VariantClear(&s.value);
    }
    return held;
}

// The value of the source at a time, or nothing when there is no source, no valid sample or no
// number. An empty result ends up as null in the scooter's list.
std::optional<double> ValueAt(IKvSampleSource* source, LONGLONG time, bool stepped) {
    if (source == nullptr)
        return std::nullopt;
    tagSampleStruct s{};
    VariantInit(&s.value);
    std::optional<double> value;
    VARIANT number;
    VariantInit(&number);
    // Compares with S_OK instead of using SUCCEEDED, so another success code such as S_FALSE also
    // means no value. The flag passed is the reverse of `stepped`.
    if (source->GetSampleForTime(time, stepped ? VARIANT_FALSE : VARIANT_TRUE, &s) == S_OK &&
        s.isValid != 0 && SUCCEEDED(VariantChangeType(&number, &s.value, 0, VT_R8)))
        value = number.dblVal;
    VariantClear(&s.value);
    return value;
}

std::string UnitName(TimeAxisPlan::Unit unit) {
    // Stands in the order of TimeAxisPlan::Unit, whose value is the index. A unit added to the
    // enum needs its name at the same place here.
    static const char* const names[] = {"millisecond", "second", "minute", "hour",
                                        "day",         "week",   "month",  "year"};
    return names[static_cast<int>(unit)];
}

bool ScaleRange(IKvChartScale* scale, double& start, double& stop) {
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    // The variants are converted in place. start and stop are written only when both ends could be
    // read as doubles, so on failure the caller's values, 0 and 0 in this code, remain.
    const bool ok = scale != nullptr && SUCCEEDED(scale->get_Start(&a)) &&
                    SUCCEEDED(scale->get_Stop(&b)) &&
                    SUCCEEDED(VariantChangeType(&a, &a, 0, VT_R8)) &&
                    SUCCEEDED(VariantChangeType(&b, &b, 0, VT_R8));
    if (ok) {
        start = a.dblVal;
        stop = b.dblVal;
    }
    VariantClear(&a);
    VariantClear(&b);
    return ok;
}

// The label's position is written as "y" because value axes run upright; ValueAxis is the
// counterpart for a bottom axis and writes "x". row is the number of the value axis, from 1.
std::string ValueLabels(IKvAxisTicks* ticks, LONG row) {
    return List(DrawnLabels(ticks, row), [](const Label& l) {
        return "{\"text\": " + Quoted(l.text) + ", \"y\": " + Number(l.at) +
               ", \"value\": " + Number(l.value) + "}";
    });
}

// The y axes of a chart of datasets, as drawn: each visible y scale with the datasets that
// follow it without one of their own (one axis for all, or one each).
std::vector<std::string> DatasetAxes(IKvPlotvia* chart, IKvAxisTicks* ticks,
                                     const std::vector<std::string>& names) {
    std::vector<std::string> axes;
    PlotviaPtr<IKvDatasets> datasets;
    LONG count = 0;
    if (FAILED(chart->get_Datasets(datasets.Out())) || FAILED(datasets->get_Count(&count)))
        return axes;
    struct Axis {
        double low = 0, high = 0;
        std::vector<std::string> tags;
    };
    std::vector<Axis> found;
    for (LONG i = 1; i <= count; ++i) {
        PlotviaPtr<IKvDataset> dataset;
        PlotviaPtr<IKvChartScale> scale;
        VARIANT_BOOL visible = VARIANT_FALSE;
        if (FAILED(datasets->Item(i, dataset.Out())) || FAILED(dataset->get_YScale(scale.Out())) ||
            FAILED(scale->get_IsVisible(&visible)))
            continue;
        // A visible scale opens an axis and the hidden ones after it join it: visible, hidden,
        // visible gives one axis for datasets 1 and 2 and another for 3. The first dataset read
        // opens an axis even when hidden, so that found.back() below has an element.
        if (visible != VARIANT_FALSE || found.empty()) {
            found.emplace_back();
            ScaleRange(scale.Get(), found.back().low, found.back().high);
        }
        // Items count from 1 and names from 0. A dataset beyond the end of the names adds no tag,
        // but its axis is still listed.
        if (static_cast<size_t>(i) <= names.size())
            found.back().tags.push_back(names[static_cast<size_t>(i) - 1]);
    }
    // Labels are asked for by the axis's place in `found`, starting at 1 because 0 is the bottom
    // axis.
    LONG row = 0;
    for (const Axis& axis : found)
        axes.push_back("{\"unit\": \"\", \"tags\": " +
                       List(axis.tags, [](const std::string& t) { return Quoted(t); }) +
                       ", \"min\": " + Number(axis.low) + ", \"max\": " + Number(axis.high) +
                       ", \"labels\": " + ValueLabels(ticks, ++row) + "}");
    return axes;
}

std::string Rect(LONG left, LONG top, LONG right, LONG bottom) {
    return "[" + std::to_string(left) + ", " + std::to_string(top) + ", " + std::to_string(right) +
           ", " + std::to_string(bottom) + "]";
}

std::string ValueAxis(IKvAxisTicks* ticks, LONG axis) {
    return List(DrawnLabels(ticks, axis), [](const Label& l) {
        return "{\"text\": " + Quoted(l.text) + ", \"x\": " + Number(l.at) +
               ", \"value\": " + Number(l.value) + "}";
    });
}

// One histogram panel: where it sits in its host, its axes as drawn, and the tag it counts.
std::string Panel(IUnknown* control, const std::string& title, const ChartTrends::Shown& shown,
                  const ChartTrends::Counts& counts) {
    auto chart = PlotviaPtr<IKvPlotvia>::Query(control);
    auto ticks = PlotviaPtr<IKvAxisTicks>::Query(control);
    PlotviaPtr<IKvTrends> trends;
    PlotviaPtr<IKvTrend> trend;
    OLE_COLOR color = 0;
    // A panel's colour is that of the control's first trend; it stays 0, black, when that trend
    // can't be reached.
    if (chart && SUCCEEDED(chart->get_Trends(trends.Out())) &&
        SUCCEEDED(trends->Item(1, trend.Out())))
        trend->get_ForeColor(&color);
    const HWND window = PlotviaGetControlWindow(control);
    RECT place{};
    GetClientRect(window, &place);
    // The corners are moved from the control's own client coordinates to those of its parent, so
    // "place" tells where the panel sits in the host. "plot" is written as the control reports it,
    // without this shift.
    POINT corners[2] = {{place.left, place.top}, {place.right, place.bottom}};
    MapWindowPoints(window, GetParent(window), corners, 2);
    LONG left = 0, top = 0, right = 0, bottom = 0;
    if (ticks)
        ticks->GetPlotRect(&left, &top, &right, &bottom);
    // The widest possible range takes in the source's samples whatever their time. Only min and
    // max are used from this result; the counts written come from the caller.
    const Held held = HeldIn(shown.source, std::numeric_limits<LONGLONG>::min(),
                             std::numeric_limits<LONGLONG>::max());
    return "{\"title\": " + Quoted(title) +
           ", \"place\": " + Rect(corners[0].x, corners[0].y, corners[1].x, corners[1].y) +
           ", \"plot\": " + Rect(left, top, right, bottom) +
           ",\n      \"x_axis\": {\"unit\": " + Quoted(shown.unit) +
           ", \"labels\": " + ValueAxis(ticks.Get(), 0) +
           "},\n      \"value_axes\": [{\"unit\": \"samples\", \"labels\": " +
           ValueLabels(ticks.Get(), 1) +
           "}],\n      \"trends\": [{\"name\": " + Quoted(shown.name) +
           ", \"unit\": " + Quoted(shown.unit) + ", \"color\": " + Quoted(Color(color)) +
           ", \"samples\": " + std::to_string(counts.samples) +
           ", \"uncertain\": " + std::to_string(counts.uncertain) +
           ", \"bad\": " + std::to_string(counts.bad) + ", \"min\": " + Number(held.min) +
           ", \"max\": " + Number(held.max) + "}]}";
}

} // namespace

std::string ChartDescription::WritePanels(const std::vector<IUnknown*>& panels,
                                          const std::vector<std::string>& titles,
                                          const ChartTrends& trends,
                                          const std::vector<ChartTrends::Counts>& counts,
                                          const std::string& title) {
    if (panels.empty())
        return "{}";
    // The size described is that of the window hosting the panels, found as the parent of the
    // first one, so the panels must share one parent.
    RECT client{};
    GetClientRect(GetParent(PlotviaGetControlWindow(panels.front())), &client);
    const std::vector<ChartTrends::Shown> shown = trends.ShownTrends();
    std::string json = "{\n  \"size\": [" + std::to_string(client.right - client.left) + ", " +
                       std::to_string(client.bottom - client.top) +
                       "],\n  \"title\": " + Quoted(title) + ",\n  \"panels\": [";
    // Panels, titles and trends are matched by position and the shortest of the three ends the
    // list. A panel without counts of its own is written with default ones.
    for (size_t i = 0; i < panels.size() && i < shown.size() && i < titles.size(); ++i)
        json += std::string(i > 0 ? "," : "") + "\n    " +
                Panel(panels[i], titles[i], shown[i],
                      i < counts.size() ? counts[i] : ChartTrends::Counts{});
    return json + "]\n}\n";
}

std::string ChartDescription::IsoTime(LONGLONG fileTime, const std::string& zone) {
    const ZoneClock::Local l = ZoneClock(zone).ToLocal(fileTime);
    const LONGLONG t = l.timeOfDay;
    // Times are in FILETIME units of 100 ns: 10,000,000 make a second and 10,000 a millisecond.
    const LONGLONG second = 10'000'000;
    char text[64];
    int n = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld", l.year, l.month,
                          l.day, LL(t / (3600 * second)), LL(t / (60 * second) % 60),
                          LL(t / second % 60));
    // The fraction appears only when there are whole milliseconds, and what is smaller is cut off:
    // a rest of 2,505,000 units gives ".250", one of 9,999 gives nothing.
    if (const LONGLONG ms = t % second / 10'000; ms != 0)
        n += std::snprintf(text + n, sizeof text - n, ".%03lld", LL(ms));
    const LONGLONG minutes = l.offset / (60 * second);
    // "Z" needs the zone to be passed as exactly "UTC"; another zone at offset zero gets "+00:00".
    // The sign is written apart from the absolute values, so -210 minutes become "-03:30".
    if (minutes == 0 && zone == "UTC")
        std::snprintf(text + n, sizeof text - n, "Z");
    else
        std::snprintf(text + n, sizeof text - n, "%c%02lld:%02lld", minutes < 0 ? '-' : '+',
                      LL(std::llabs(minutes) / 60), LL(std::llabs(minutes) % 60));
    return text;
}

std::string ChartDescription::Write(IUnknown* control) const {
    auto chart = PlotviaPtr<IKvPlotvia>::Query(control);
    auto ticks = PlotviaPtr<IKvAxisTicks>::Query(control);
    PlotviaPtr<IKvTrends> trends;
    PlotviaPtr<IKvChartTimeScale> time;
    FILETIME start{}, stop{};
    if (!chart || !ticks || FAILED(chart->get_Trends(trends.Out())) ||
        FAILED(chart->get_TimeScale(time.Out())) || FAILED(time->get_StartFileTime(&start)) ||
        FAILED(time->get_StopFileTime(&stop)))
        return "{}";
    const ChartOptions& options = m_layout.Options();
    const std::string zone = ZoneClock(options.zone).Name();
    const LONGLONG from = FileTimeToTicks(start), to = FileTimeToTicks(stop);
    RECT client{};
    GetClientRect(PlotviaGetControlWindow(control), &client);
    std::string json = "{\n  \"size\": [" + std::to_string(client.right - client.left) + ", " +
                       std::to_string(client.bottom - client.top) + "],\n";
    json += "  \"title\": " + Quoted(options.title) + ",\n";
    json += "  \"legend\": " +
            List(m_layout.LastLabels().legend,
                 [](const ChartLabels::Entry& e) { return Quoted(e.text); }) +
            ",\n";
    // Decides how the bottom axis is read: on a time chart its label values are dates, on the
    // other kinds plain numbers.
    const bool timeChart = !options.xyChart && !options.histogramChart && !options.customChart;
    const std::vector<Label> bottom = DrawnLabels(ticks.Get(), 0);
    LONG plotLeft = 0, plotTop = 0, plotRight = 0, plotBottom = 0;
    ticks->GetPlotRect(&plotLeft, &plotTop, &plotRight, &plotBottom);
    json += "  \"plot\": [" + std::to_string(plotLeft) + ", " + std::to_string(plotTop) + ", " +
            std::to_string(plotRight) + ", " + std::to_string(plotBottom) + "],\n";
    if (timeChart) {
        const TimeAxisPlan::Step& step = m_layout.TimePlan().step;
        json += "  \"time_axis\": {\"zone\": " + Quoted(zone) +
                ", \"from\": " + Quoted(IsoTime(from, options.zone)) +
                ", \"to\": " + Quoted(IsoTime(to, options.zone)) + ", \"step\": [" +
                std::to_string(step.count) + ", " + Quoted(UnitName(step.unit)) + "]" +
                ", \"corner\": " + Quoted(m_layout.LastLabels().date) + ", \"labels\": " +
                List(bottom,
                     [&options](const Label& l) {
                         // The label's value is a date number, so it is converted to a file time
                         // before IsoTime can write it in the chart's zone.
                         LONGLONG t = 0;
                         KvTimeCalc::DateToFileTime(l.value, t);
                         return "{\"text\": " + Quoted(l.text) + ", \"x\": " + Number(l.at) +
                                ", \"time\": " + Quoted(IsoTime(t, options.zone)) + "}";
                     }) +
                "},\n";
    } else {
        // An xy chart's x axis is its master's.
        std::string unit;
        // The unit stays empty on histogram and dataset charts, and also when no trend bears the
        // master's name.
        if (const ChartTrends* made = m_layout.Trends(); made != nullptr && options.xyChart)
            for (const ChartTrends::Shown& trend : made->ShownTrends())
                unit = trend.name == options.master ? trend.unit : unit;
        json += "  \"x_axis\": {\"unit\": " + Quoted(unit) + ", \"labels\": " +
                List(bottom,
                     [](const Label& l) {
                         return "{\"text\": " + Quoted(l.text) + ", \"x\": " + Number(l.at) +
                                ", \"value\": " + Number(l.value) + "}";
                     }) +
                "},\n";
    }
    // The trends as the layout made them; an axis for each group's first trend.
    const ChartTrends* made = m_layout.Trends();
    const std::vector<ChartTrends::Shown> shown =
        made != nullptr ? made->ShownTrends() : std::vector<ChartTrends::Shown>();
    // items[i] is the control's trend for shown[i]; the control counts from 1. One that can't be
    // fetched stays null, so each use below tests it first.
    std::vector<PlotviaPtr<IKvTrend>> items(shown.size());
    for (size_t i = 0; i < shown.size(); ++i)
        trends->Item(static_cast<LONG>(i + 1), items[i].Out());
    std::vector<std::string> axes;
    LONG row = 0;
    // On an xy chart every trend but the master has an axis of its own.
    for (size_t i = 0; i < shown.size() && (timeChart || options.xyChart); ++i) {
        // head is the index of the first trend in a group, so a trend that is its own head opens
        // the axis: with heads 0, 0, 2 the trends 0 and 2 do, and trend 1 is listed with trend 0.
        if (shown[i].head != i || !items[i] || (options.xyChart && shown[i].name == options.master))
            continue;
        std::vector<std::string> tags;
        std::string unit = shown[i].unit;
        for (size_t j = 0; j < shown.size(); ++j)
            if (shown[j].head == i) {
                tags.push_back(shown[j].name);
                // The axis has a unit only if the whole group shares it: "bar", "%", "bar" turns
                // empty at the second trend and stays empty, as the third no longer matches
                // either.
                unit = shown[j].unit == unit ? unit : "";
            }
        double low = 0, high = 0;
        PlotviaPtr<IKvChartScale> scale;
        if (SUCCEEDED(items[i]->get_ValueScale(scale.Out())))
            ScaleRange(scale.Get(), low, high);
        // row advances only when an axis is written, so trends skipped above don't shift the axis
        // numbers the labels are asked for.
        axes.push_back("{\"unit\": " + Quoted(unit) +
                       ", \"tags\": " + List(tags, [](const std::string& t) { return Quoted(t); }) +
                       ", \"min\": " + Number(low) + ", \"max\": " + Number(high) +
                       ", \"labels\": " + ValueLabels(ticks.Get(), ++row) + "}");
    }
    // Datasets are not among the trends, so their axes are read from the control and replace the
    // list.
    if (options.customChart)
        axes = DatasetAxes(chart.Get(), ticks.Get(), m_layout.DatasetNames());
    json += "  \"value_axes\": [" + (axes.empty() ? std::string() : "\n    ");
    for (size_t i = 0; i < axes.size(); ++i)
        json += (i > 0 ? ",\n    " : "") + axes[i];
    json += "],\n  \"trends\": [";
    LONG level = 0;
    chart->get_ZoomLevel(&level);
    // A chart that follows shows a window that moved on since the layout counted.
    VARIANT_BOOL following = VARIANT_FALSE;
    // A control that doesn't offer this interface counts as not following.
    if (auto follow = PlotviaPtr<IKvChartFollow>::Query(chart.Get()))
        follow->get_IsFollowing(&following);
    const std::vector<ChartTrends::Counts>& counts = m_layout.TrendCounts();
    for (size_t i = 0; i < shown.size(); ++i) {
        OLE_COLOR color = 0;
        if (items[i])
            items[i]->get_ForeColor(&color);
        // Needed even when the counts are replaced below, because min and max come from here. When
        // the chart is zoomed or following, the counts stay those of the range the time scale
        // shows now.
        Held held = HeldIn(shown[i].source, from, to);
        // Unzoomed, the layout's own counts (a table source's come from the table).
        if (level == 0 && !following && i < counts.size()) {
            held.samples = static_cast<long>(counts[i].samples);
            held.uncertain = static_cast<long>(counts[i].uncertain);
            held.bad = static_cast<long>(counts[i].bad);
            held.gaps = static_cast<long>(counts[i].gaps);
        }
        json += std::string(i > 0 ? "," : "") + "\n    {\"name\": " + Quoted(shown[i].name) +
                ", \"unit\": " + Quoted(shown[i].unit) + ", \"color\": " + Quoted(Color(color)) +
                ", \"samples\": " + std::to_string(held.samples) +
                ", \"uncertain\": " + std::to_string(held.uncertain) +
                ", \"bad\": " + std::to_string(held.bad) +
                ", \"gaps\": " + std::to_string(held.gaps) + ", \"min\": " + Number(held.min) +
                ", \"max\": " + Number(held.max) + "}";
    }
    json += "],\n  \"scooters\": [";
    PlotviaPtr<IKvScooters> scooters;
    LONG count = 0;
    // Scooters are found by an index from 0, but their time is asked for by handle. One that fails
    // either call is left out.
    if (SUCCEEDED(chart->get_Scooters(scooters.Out())) && SUCCEEDED(scooters->get_Count(&count)))
        for (LONG s = 0; s < count; ++s) {
            LONG handle = 0;
            FILETIME at{};
            if (FAILED(scooters->GetHandle(s, &handle)) ||
                FAILED(scooters->GetFileTime(handle, &at)))
                continue;
            std::vector<std::optional<double>> values;
            // Holds one value per shown trend in the order of "trends", null where there is none,
            // so a reader can match the two lists by position.
            for (size_t i = 0; i < shown.size(); ++i) {
                VARIANT_BOOL stepped = VARIANT_FALSE;
                // The lookup follows the way the trend is drawn, stepped or not; a trend that
                // couldn't be fetched is read as not stepped.
                if (items[i])
                    items[i]->get_Stepped(&stepped);
                values.push_back(ValueAt(shown[i].source, FileTimeToTicks(at), stepped != 0));
            }
            json += std::string(s > 0 ? "," : "") +
                    "\n    {\"time\": " + Quoted(IsoTime(FileTimeToTicks(at), options.zone)) +
                    ", \"values\": " +
                    List(values, [](const std::optional<double>& v) { return Number(v); }) + "}";
        }
    json += "]\n}\n";
    return json;
}
