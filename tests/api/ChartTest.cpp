// plotvia::Chart as a C++ host uses it: the same pictures as the automation calls it wraps
// (late bound, by member names), the same picture as `plotvia render` of the example data,
// failures as plotvia::Error with their status and text, and the control's events as callbacks
// with instants.
#include "plotvia/Chart.h"

#include "examples/dispatch-host/DispatchDriver.h"
#include "kvsamples/KvCsvReader.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/sys/RegistryStore.h"
#include "platform/win/InputDriver.h"
#include "platform/win/Platform.h"
#include "plotvia/PlotviaHost.h"
#include "tests/tools/Description.h"
#include "tools/plotvia/RenderCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using plotvia::Time;

constexpr double kStart = 1772409600.0; // 2026-03-02 00:00 UTC

// Rounds to the nearest tick instead of cutting off. Whole seconds come out exact, which is why
// the tests can compare instants made here with ==.
Time At(double unixSeconds) {
    return Time(std::chrono::round<plotvia::Ticks>(std::chrono::duration<double>(unixSeconds)));
}

class ChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        // Set before a test makes its charts, so that times written as text do not depend on the
        // machine's zone.
        setenv("TZ", "UTC", 1);
        tzset();
        // One sample a minute for six hours, both ends included: 361 entries in three parallel
        // vectors. values swings between 30 and 70, other between 15 and 25.
        for (int minute = 0; minute <= 6 * 60; ++minute) {
            times.push_back(kStart + 60.0 * minute);
            values.push_back(50.0 + 20.0 * std::sin(minute / 40.0));
            other.push_back(20.0 + 5.0 * std::cos(minute / 25.0));
        }
    }
    // A chart of the two test trends.
    static void Fill(plotvia::Chart& chart, const std::vector<double>& t,
                     const std::vector<double>& a, const std::vector<double>& b) {
        // Added first, so it is the trend(0) that the table of equivalent calls changes.
        chart.addTrend(t, a, {.name = "TI101", .unit = "degC"});
        chart.addTrend(t, b, {.name = "FI301", .unit = "m3/h"});
    }
    // Counts the pixels that differ. Pictures of different size give -1, which fails a check for 0
    // and also a check for more than 0, so a wrong size never passes as a result.
    static long Differing(const plotvia::Image& a, const plotvia::Image& b) {
        if (a.width != b.width || a.height != b.height)
            return -1;
        long n = 0;
        for (std::size_t i = 0; i < a.pixels.size(); ++i)
            n += a.pixels[i] != b.pixels[i];
        return n;
    }
    static long Differing(const plotvia::Image& a, const PixelSurface& b) {
        if (a.width != b.Width() || a.height != b.Height())
            return -1;
        long n = 0;
        // The surface's top byte is masked off, because only the 24 colour bits are compared with
        // the image's pixel.
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                n += a.pixel(x, y) != (b.Pixel(x, y) & 0xFFFFFF);
        return n;
    }

    std::vector<double> times, values, other;
    plotvia::Session session{"headless"};
};

// ---- the same pictures as the automation calls --------------------------------------------------

struct Equivalent {
    const char* name;
    // call and lateBound must make the same change, each on a chart of its own; the test then
    // compares the two pictures.
    std::function<void(plotvia::Chart&)> call;
    // The same through IDispatch by member names: on the chart, and on its first trend.
    std::function<void(DispatchDriver& chart, DispatchDriver& trend)> lateBound;
};

VARIANT N(double v) {
    return DispatchDriver::Number(v);
}

const Equivalent kEquivalents[] = {
    {"zoom",
     [](plotvia::Chart& c) {
         EXPECT_TRUE(c.zoom(plotvia::Area{20, 60, 30, 80}));
     },
     [](DispatchDriver& c, DispatchDriver&) {
         // The control takes the numbers in another order than Area does: the last two come first
         // and reversed, so {20, 60, 30, 80} becomes 80, 30, 20, 60.
         EXPECT_EQ(c.Call(u"Zoom", {N(80), N(30), N(20), N(60)}), S_OK);
     }},
    {"zoom twice, unzoom once",
     [](plotvia::Chart& c) {
         c.zoom(plotvia::Area{10, 90, 0, 100});
         c.zoom(plotvia::Area{25, 50, 20, 70});
         c.unzoom(1);
     },
     [](DispatchDriver& c, DispatchDriver&) {
         c.Call(u"Zoom", {N(100), N(0), N(10), N(90)});
         c.Call(u"Zoom", {N(70), N(20), N(25), N(50)});
         EXPECT_EQ(c.Call(u"UnZoom", {DispatchDriver::Integer(1)}), S_OK);
     }},
    {"colour and width",
     [](plotvia::Chart& c) {
         c.trend(0).setColor({200, 30, 30}).setLineWidth(3);
     },
     [](DispatchDriver&, DispatchDriver& t) {
         // An automation colour has red in its lowest byte: 200, 30, 30 is C8, 1E, 1E in
         // hexadecimal and so 0x1E1EC8, not 0xC81E1E.
         EXPECT_EQ(t.Put(u"ForeColor", DispatchDriver::Integer(0x1E1EC8)), S_OK);
         EXPECT_EQ(t.Put(u"LineWidth", DispatchDriver::Integer(3)), S_OK);
     }},
    {"stepped", [](plotvia::Chart& c) { c.trend(0).setStepped(true); },
     [](DispatchDriver&, DispatchDriver& t) {
         EXPECT_EQ(t.Put(u"Stepped", DispatchDriver::Boolean(true)), S_OK);
     }},
    {"hidden", [](plotvia::Chart& c) { c.trend(0).setVisible(false); },
     [](DispatchDriver&, DispatchDriver& t) {
         EXPECT_EQ(t.Put(u"IsVisible", DispatchDriver::Boolean(false)), S_OK);
     }},
    {"scooter",
     [](plotvia::Chart& c) {
         // Kept to the plot's resolution: a 5000th of the time shown.
         const long handle = c.addScooter(At(kStart + 2 * 3600));
         // Six hours are 21600 s, and a 5000th of that is 4.32 s, so 5 s is just enough for the
         // rounding.
         EXPECT_LE(std::chrono::abs(c.scooterTime(handle) - At(kStart + 2 * 3600)), 5s);
     },
     [](DispatchDriver& c, DispatchDriver&) {
         IDispatch* scooters = nullptr;
         // A failed ASSERT returns from this lambda only; the test that called it still goes on to
         // compare the pictures.
         ASSERT_EQ(c.GetObject(u"Scooters", &scooters), S_OK);
         DispatchDriver s(scooters);
         // The reference that GetObject handed out is given back here while s goes on being used,
         // so s relies on the driver's own reference.
         scooters->Release();
         VARIANT handle;
         VariantInit(&handle);
         // An automation date counts days from 1899-12-30, and 1970-01-01 is day 25569. kStart is
         // 20514 days after 1970, so two in the morning becomes 46083.0833.
         EXPECT_EQ(s.Call(u"Add", {DispatchDriver::Date((kStart + 2 * 3600) / 86400.0 + 25569.0)},
                          &handle),
                   S_OK);
     }},
};

class ChartCalls : public ChartTest, public ::testing::WithParamInterface<Equivalent> {};

// Makes two charts with the same data, changes one through the C++ class and the other through
// IDispatch, and expects equal pictures.
TEST_P(ChartCalls, DrawAsTheirLateBoundEquivalents) {
    plotvia::Chart wrapped(480, 320), bound(480, 320);
    Fill(wrapped, times, values, other);
    Fill(bound, times, values, other);
    // Equality before the calls shows that a difference found afterwards comes from the calls and
    // not from the set-up.
    ASSERT_EQ(Differing(wrapped.image(), bound.image()), 0);
    GetParam().call(wrapped);
    DispatchDriver chart(bound.control());
    DispatchDriver trend(bound.trend(0).control());
    GetParam().lateBound(chart, trend);
    const plotvia::Image picture = wrapped.image();
    EXPECT_EQ(Differing(picture, bound.image()), 0);
    // Guards against two blank pictures agreeing: the result must differ from that of a chart
    // without trends.
    EXPECT_GT(Differing(picture, plotvia::Chart(480, 320).image()), 0);
}

// Test names may hold only letters, digits and underscores, so other characters are replaced:
// "zoom twice, unzoom once" becomes zoom_twice__unzoom_once. Two entries must not end up with the
// same name.
INSTANTIATE_TEST_SUITE_P(Api, ChartCalls, ::testing::ValuesIn(kEquivalents), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

// ---- the look of `plotvia render` --------------------------------------------------------------

TEST_F(ChartTest, TheExampleDataLookAsRenderDrawsThem) {
    const std::string csv = std::string(PLOTVIA_SOURCE_DIR) + "/examples/data/process.csv";
    const auto png = std::filesystem::temp_directory_path() / "plotvia-api-render.png";
    const auto json = std::filesystem::temp_directory_path() / "plotvia-api-render.json";
    PixelSurface rendered;
    std::string described;
    {
        // Runs the render command in the test's own process and reads back its picture and
        // description. Only rendered and described outlive the block; the two temporary files are
        // removed as soon as they are read.
        RenderOptions options;
        std::string error;
        ASSERT_TRUE(options.Parse({csv, "-o", png.string(), "--describe", json.string()}, error))
            << error;
        RenderCommand command(options);
        ASSERT_EQ(command.Run(), RenderCommand::kOk) << command.Error();
        ASSERT_TRUE(PixelSurface::LoadImageFile(png.string(), &rendered));
        std::ifstream in(json);
        described.assign(std::istreambuf_iterator<char>(in), {});
        std::filesystem::remove(png);
        std::filesystem::remove(json);
    }
    // The file's columns as a host holds them: times, values with NaN, qualities.
    std::vector<KvTagSamples> tags;
    KvCsvReader reader(KvCsvReader::Options{});
    ASSERT_TRUE(reader.ReadFile(csv, tags));
    // Has to be the size that render draws when its options give none; with another size Differing
    // returns -1.
    plotvia::Chart chart(800, 600);
    for (const KvTagSamples& tag : tags) {
        std::vector<Time> t;
        std::vector<double> v;
        std::vector<std::int32_t> q;
        for (const tagSampleStruct& r : tag.records) {
            // The reader's times count 100 ns ticks from 1601. The constant is the number of such
            // ticks up to 1970, so subtracting it moves the time to the epoch of sys_time.
            t.push_back(Time(plotvia::Ticks(r.time - 116444736000000000LL)));
            // A record whose value is not a double is passed as NaN and not left out, which keeps
            // the three columns equally long.
            v.push_back(r.value.vt == VT_R8 ? r.value.dblVal : NAN);
            q.push_back(r.quality);
        }
        chart.addTrend(t, v, q, {.name = tag.name, .unit = tag.unit});
    }
    EXPECT_EQ(Differing(chart.image(), rendered), 0);
    EXPECT_EQ(chart.describe(), described);
}

// Times of any sys_time draw as the same seconds do.
TEST_F(ChartTest, TimesOfEveryClockTypeDrawAlike) {
    plotvia::Chart seconds(320, 200);
    seconds.addTrend(times, values);
    const plotvia::Image expected = seconds.image();
    std::vector<std::chrono::sys_seconds> s;
    std::vector<std::chrono::sys_time<std::chrono::milliseconds>> ms;
    std::vector<std::chrono::sys_time<std::chrono::duration<double>>> d;
    // The test's times are whole seconds, so the integer casts lose nothing: kStart + 60 becomes
    // 1772409660 s or 1772409660000 ms, the same instant in either type.
    for (double t : times) {
        s.emplace_back(std::chrono::seconds(static_cast<long long>(t)));
        ms.emplace_back(std::chrono::milliseconds(static_cast<long long>(t) * 1000));
        d.emplace_back(std::chrono::duration<double>(t));
    }
    plotvia::Chart a(320, 200), b(320, 200), c(320, 200);
    a.addTrend(s, values);
    b.addTrend(ms, values);
    c.addTrend(d, values);
    EXPECT_EQ(Differing(a.image(), expected), 0);
    EXPECT_EQ(Differing(b.image(), expected), 0);
    EXPECT_EQ(Differing(c.image(), expected), 0);
    EXPECT_EQ(a.timeRange(), seconds.timeRange());
}

// Qualities read by their convention draw as the same samples given good (-1) or bad (0).
TEST_F(ChartTest, QualitiesAreReadByTheirConvention) {
    const std::vector<double> t{kStart, kStart + 600, kStart + 1200, kStart + 1800, kStart + 2400};
    const std::vector<double> v{1, 4, 2, 5, 3};
    // Draws the same five samples with the given qualities on a new chart, so two pictures can
    // differ only through the codes and the options that say how to read them.
    const auto picture = [&](std::vector<std::int32_t> q, plotvia::TrendOptions options) {
        plotvia::Chart chart(320, 200);
        chart.addTrend(t, v, q, options);
        return chart.image();
    };
    // The reference pictures are written in the plain convention. The third sample is bad in both;
    // the second, uncertain in the coded cases, is good here and bad in the next one.
    const plotvia::Image uncertainDrawn = picture({-1, -1, 0, -1, -1}, {});
    const plotvia::Image uncertainLeftOut = picture({-1, 0, 0, -1, -1}, {});
    // If these two looked alike, a case could not tell an uncertain sample that is drawn from one
    // that is left out.
    ASSERT_GT(Differing(uncertainDrawn, uncertainLeftOut), 0);
    // OPC UA keeps the severity in the top two bits: 00 good, 01 uncertain, 10 bad. The second
    // value does not fit a positive int32, hence the unsigned literal and the cast.
    const std::int32_t uaUncertain = 0x40000000, uaBad = static_cast<std::int32_t>(0x80000000u);
    // The OPC DA rows rest on bits 6 and 7 of the code: 192 is good, 64 uncertain and 0 bad, while
    // 216 is 192 plus substatus bits and so still good. In the last row no convention is named, so
    // 192 counts as bad because it is not -1. expected refers to one of the two pictures above,
    // which outlive the table.
    struct Case {
        const char* name;
        std::vector<std::int32_t> q;
        plotvia::TrendOptions options;
        const plotvia::Image& expected;
    } cases[] = {
        {"opc-da",
         {192, 64, 0, 216, 192},
         {.qualityCodes = plotvia::QualityCodes::OpcDa},
         uncertainDrawn},
        {"opc-da, uncertain as bad",
         {192, 64, 0, 216, 192},
         {.qualityCodes = plotvia::QualityCodes::OpcDa, .uncertainAsBad = true},
         uncertainLeftOut},
        {"opc-ua",
         {0, uaUncertain, uaBad, 0, 0},
         {.qualityCodes = plotvia::QualityCodes::OpcUa},
         uncertainDrawn},
        {"automatic: opc-da",
         {192, 64, 0, 216, 192},
         {.qualityCodes = plotvia::QualityCodes::Automatic},
         uncertainDrawn},
        {"automatic: opc-ua",
         {0, uaUncertain, uaBad, 0, 0},
         {.qualityCodes = plotvia::QualityCodes::Automatic},
         uncertainDrawn},
        {"minus-one: 192 is bad", {-1, 192, 0, -1, -1}, {}, uncertainLeftOut},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Differing(picture(c.q, c.options), c.expected), 0) << c.name;
}

// A BackColor the host sets paints the margins; the default keeps the theme's gradient.
// An outage of the samples breaks the line, shown whole as when a part is shown: no plateau
// is drawn across the hours nothing was recorded, and the description counts the gap.
TEST_F(ChartTest, AnOutageBreaksTheLineShownWholeOrInPart) {
    // Samples at minutes 0 to 119 and 240 to 360, with nothing between. The constant value makes
    // the line horizontal, so a line drawn across the outage would have to cross its middle
    // column.
    std::vector<double> t, v;
    for (int minute = 0; minute <= 6 * 60; ++minute)
        if (minute < 120 || minute >= 240) {
            t.push_back(kStart + 60.0 * minute);
            v.push_back(50.0);
        }
    plotvia::Chart chart(400, 300);
    chart.addTrend(t, v, {.name = "TI101", .color = plotvia::Color{200, 0, 0}});
    // Counts the pixels of the trend's colour in the column at the middle of the outage. The
    // plot's rectangle is read from the description, so the count follows the layout after a
    // change of range.
    const auto lineAcrossTheOutage = [&] {
        const plotvia::Image image = chart.image();
        const auto [from, to] = chart.timeRange();
        // Dividing a duration by 1.0s gives plain seconds as a double, in the same unit as kStart.
        // Minute 180 lies midway between the outage's ends.
        const double middle = kStart + 3 * 3600, first = (from.time_since_epoch() / 1.0s),
                     last = (to.time_since_epoch() / 1.0s);
        // The plot spans the columns of the drawn time labels; the outage's middle column.
        const std::string d = chart.describe();
        const auto at = d.find("\"plot\": [");
        // An EXPECT, because an ASSERT returns without a value and so cannot stand in a lambda
        // that returns an int.
        EXPECT_NE(at, std::string::npos);
        int left = 0, top = 0, right = 0, bottom = 0;
        std::sscanf(d.c_str() + at, "\"plot\": [%d, %d, %d, %d]", &left, &top, &right, &bottom);
        // Maps the instant linearly onto the plot's columns. For the whole six hours this is 3 h /
        // 6 h, for the part from 01:00 to 05:00 it is 2 h / 4 h: the middle column both times.
        const int x = left + static_cast<int>((middle - first) / (last - first) * (right - left));
        int red = 0;
        for (int y = top; y < bottom; ++y)
            red += image.pixel(x, y) == 0xC80000u;
        return red;
    };
    EXPECT_EQ(lineAcrossTheOutage(), 0);
    EXPECT_NE(chart.describe().find("\"gaps\": 1"), std::string::npos);
    // The part from minute 60 to 300 still holds the whole outage, with samples on both sides, so
    // the description must go on counting one gap.
    chart.setTimeRange(At(kStart + 3600), At(kStart + 5 * 3600));
    EXPECT_EQ(lineAcrossTheOutage(), 0);
    EXPECT_NE(chart.describe().find("\"gaps\": 1"), std::string::npos);
}

TEST_F(ChartTest, ABackColorTheHostSetsShowsInTheMargins) {
    plotvia::Chart chart(320, 200);
    chart.addTrend(times, values);
    const plotvia::Image themed = chart.image();
    // RGB() puts red in the lowest byte, while the image's pixels have it in the highest, so this
    // colour is read back as 0xC80000.
    ASSERT_EQ(chart.control()->put_BackColor(RGB(200, 0, 0)), S_OK);
    const plotvia::Image red = chart.image();
    // Both points lie in the margins of the 320 by 200 picture: this one in the third column from
    // the right edge, the next in the last row but one.
    EXPECT_EQ(red.pixel(317, 100), 0xC80000u);
    EXPECT_EQ(red.pixel(200, 198), 0xC80000u);
    // Setting this value gives up the host's colour: the picture must match the themed one pixel
    // for pixel, with nothing of the red left.
    ASSERT_EQ(chart.control()->put_BackColor(0x02FFFFFF), S_OK);
    EXPECT_EQ(Differing(chart.image(), themed), 0);
}

// ---- errors -------------------------------------------------------------------------------------

struct Refusal {
    const char* name;
    std::function<void(plotvia::Chart&)> call;
    HRESULT hr;
    const char* text; // a part of what()
};

// The calls run on a chart that already holds six hours of a trend named TI101. Each must be
// refused with its status, and the text need only contain the given part.
const Refusal kRefusals[] = {
    {"lengths differ",
     [](plotvia::Chart& c) {
         // 1, 2 and 3 are valid times, shortly after 1970, so the differing length is the only
         // reason to refuse.
         c.addTrend(std::vector<double>{1, 2, 3}, std::vector<double>{1, 2});
     },
     E_INVALIDARG,
     "addTrend: E_INVALIDARG (0x80070057), an invalid argument: times and values differ in "
     "length: 3 and 2"},
    {"no time",
     [](plotvia::Chart& c) {
         c.addTrend(std::vector<double>{kStart, NAN}, std::vector<double>{1, 2});
     },
     E_INVALIDARG, "times[1] is not a time from 1601 to 9999"},
    {"the first of several in a long column",
     [](plotvia::Chart& c) {
         std::vector<double> t(400'000), v(400'000, 1.0);
         // The entries are valid at first; then three are spoiled. Whichever thread meets its bad
         // entry first, the error has to name the lowest index, 150001.
         for (std::size_t i = 0; i < t.size(); ++i)
             t[i] = kStart + static_cast<double>(i);
         t[350'000] = t[150'001] = t[300'000] = NAN; // threads fill parts of it at once
         c.addTrend(t, v);
     },
     E_INVALIDARG, "times[150001] is not a time"},
    {"before 1601",
     [](plotvia::Chart& c) {
         // 1601 begins 11644473600 s before 1970, so -1.2e10 falls some eleven years too early.
         c.addTrend(std::vector<double>{-1.2e10, kStart}, std::vector<double>{1, 2});
     },
     E_INVALIDARG, "times[0] is not a time"},
    {"quality length",
     [](plotvia::Chart& c) {
         c.addTrend(std::vector<double>{kStart, kStart + 1}, std::vector<double>{1, 2},
                    std::vector<std::int32_t>{-1});
     },
     E_INVALIDARG, "quality has 1 entries for 2 samples"},
    {"name taken",
     [](plotvia::Chart& c) {
         c.addTrend(std::vector<double>{kStart, kStart + 60}, std::vector<double>{1, 2},
                    {.name = "TI101"});
     },
     E_INVALIDARG, "the chart has a trend 'TI101' already"},
    {"empty range", [](plotvia::Chart& c) { c.setTimeRange(At(kStart), At(kStart)); }, E_INVALIDARG,
     "setTimeRange: E_INVALIDARG"},
    {"not a file", [](plotvia::Chart& c) { c.savePng(std::filesystem::temp_directory_path()); },
     STG_E_CANTSAVE, "not a regular file"},
    {"eleven scooters",
     [](plotvia::Chart& c) {
         // The first ten calls succeed and the eleventh throws, so this refusal leaves ten
         // scooters on the chart, which the test removes before it compares pictures.
         for (int i = 0; i < 11; ++i)
             c.addScooter(At(kStart + 600.0 * i));
     },
     E_FAIL, "the chart holds ten scooters already"},
};

class ChartRefusals : public ChartTest, public ::testing::WithParamInterface<Refusal> {};

// A refused call must leave the chart as it was: one trend and the same picture, pixel for pixel.
TEST_P(ChartRefusals, ThrowTheStatusAndItsTextAndKeepTheChart) {
    plotvia::Chart chart(320, 200);
    chart.addTrend(times, values, {.name = "TI101"});
    const plotvia::Image before = chart.image();
    try {
        GetParam().call(chart);
        FAIL() << "no error";
    } catch (const plotvia::Error& error) {
        EXPECT_EQ(error.hresult(), GetParam().hr);
        EXPECT_NE(std::string(error.what()).find(GetParam().text), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(chart.trendCount(), 1u);
    // Needed for the entry that adds scooters up to the limit; without it they would show as a
    // difference from the picture taken before.
    chart.removeScooters();
    EXPECT_EQ(Differing(chart.image(), before), 0);
}

INSTANTIATE_TEST_SUITE_P(Api, ChartRefusals, ::testing::ValuesIn(kRefusals), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST_F(ChartTest, AnotherThreadIsRefused) {
    plotvia::Chart chart(320, 200);
    HRESULT hr = S_OK;
    // The chart belongs to the thread that made it. join() comes before hr is read, so the two
    // threads do not touch it at once; if nothing is thrown, hr stays S_OK and the check below
    // fails.
    std::thread([&] {
        try {
            chart.addTrend(times, values);
        } catch (const plotvia::Error& error) {
            hr = error.hresult();
        }
    }).join();
    EXPECT_EQ(hr, RPC_E_WRONG_THREAD);
    EXPECT_EQ(chart.trendCount(), 0u);
}

TEST_F(ChartTest, AWindowThatIsNoneIsRefused) {
    try {
        plotvia::Chart chart(reinterpret_cast<HWND>(0x7777));
        FAIL() << "a chart in no window";
    } catch (const plotvia::Error& error) {
        EXPECT_EQ(error.hresult(), E_HANDLE);
    }
}

// ---- time, zoom and windows ---------------------------------------------------------------------

TEST_F(ChartTest, ZoomToInstantsShowsThemExactlyAndUnzoomGoesBack) {
    // The odd 7 and 3 seconds fall between the one-minute samples, and a column of this 480 pixel
    // picture covers at least 45 s of the six hours. A zoom rounded to samples or pixels would
    // therefore miss the exact range.
    plotvia::Chart chart(480, 320);
    Fill(chart, times, values, other);
    const auto whole = chart.timeRange();
    EXPECT_EQ(whole, std::make_pair(At(kStart), At(kStart + 6 * 3600)));
    EXPECT_TRUE(chart.zoom(At(kStart + 3600 + 7), At(kStart + 7200 - 3)));
    EXPECT_EQ(chart.zoomLevel(), 1);
    EXPECT_EQ(chart.timeRange(), std::make_pair(At(kStart + 3600 + 7), At(kStart + 7200 - 3)));
    // The axes are planned again for exactly that range.
    const std::string description = chart.describe();
    EXPECT_NE(description.find("\"from\": \"2026-03-02T01:00:07+00:00\", \"to\": "
                               "\"2026-03-02T01:59:57+00:00\""),
              std::string::npos)
        << description;
    EXPECT_NE(description.find("\"time\": \"2026-03-02T01:15:00+00:00\""), std::string::npos)
        << description;
    chart.unzoom();
    EXPECT_EQ(chart.zoomLevel(), 0);
    EXPECT_EQ(chart.timeRange(), whole);

    // A range set by the host is fixed. The trend added next runs from 00:00 to 06:00 and would
    // otherwise stretch the range from 00:30 to 01:30.
    chart.setTimeRange(At(kStart + 1800), At(kStart + 5400));
    EXPECT_EQ(chart.timeRange(), std::make_pair(At(kStart + 1800), At(kStart + 5400)));
    chart.addTrend(times, values, {.name = "later"}); // no longer widens it
    EXPECT_EQ(chart.timeRange(), std::make_pair(At(kStart + 1800), At(kStart + 5400)));
}

// Every zoom plans the value axes again: round values with the decimals their step needs, never
// two labels alike, however far the zoom narrows the values.
TEST_F(ChartTest, EveryZoomLabelsRoundValuesWithTheirDecimals) {
    plotvia::Chart chart(800, 500);
    Fill(chart, times, values, other);
    ExpectTrueValueLabels(ReadValueAxes(chart.describe())[0], "unzoomed");
    // Each step keeps the middle fifth of what is shown, so ten steps leave about a ten-millionth
    // of the first range and the labels need more and more decimals.
    for (int level = 1; level <= 10; ++level) {
        ASSERT_TRUE(chart.zoom(plotvia::Area{40, 60, 40, 60})) << level;
        const std::string what = "zoom " + std::to_string(level);
        for (const auto& axis : ReadValueAxes(chart.describe()))
            ExpectTrueValueLabels(axis, what);
    }
}

// A chart in a host's own window draws as one in a window of its own, follows resize, and leaves
// the host's window when it goes; a moved chart keeps its trends.
TEST_F(ChartTest, AChartInAHostsWindowAndAMovedChart) {
    plotvia::Chart own(400, 300);
    Fill(own, times, values, other);
    // The host window has the size of the chart it is compared with; the test owns it and destroys
    // it itself at the end.
    HWND host = PlotviaCreateHostWindow(400, 300);
    {
        plotvia::Chart inside(host);
        Fill(inside, times, values, other);
        EXPECT_EQ(Differing(inside.image(), own.image()), 0);
        // From here on only moved is used. Both objects go at the end of the block, which lets the
        // check after it see the host window without a chart.
        plotvia::Chart moved = std::move(inside);
        plotvia::Trend& first = moved.trend(0);
        moved.resize(300, 200);
        own.resize(300, 200);
        EXPECT_EQ(moved.size(), std::make_pair(300, 200));
        EXPECT_EQ(own.size(), std::make_pair(300, 200));
        EXPECT_EQ(Differing(moved.image(), own.image()), 0);
        // A reference to a trend must stay valid when the chart is resized and drawn again, so the
        // address is compared and not just the name.
        EXPECT_EQ(&moved.trend(0), &first);
        EXPECT_EQ(first.name(), "TI101");
    }
    // Destroying the chart must not take the host's window with it.
    EXPECT_TRUE(IsWindow(host));
    DestroyWindow(host);
}

// A chart made small and then grown shows the value labels it shortened to fit the small size
// whole again, also where its ranges stay (a chart that follows its data).
TEST_F(ChartTest, AChartMadeSmallAndGrownShowsItsLabelsWhole) {
    // hot runs from 60 to 100 and flow from 100 to 140, so the value labels take up to three
    // digits beside the plot.
    std::vector<double> hot, flow;
    for (std::size_t i = 0; i < times.size(); ++i) {
        hot.push_back(80.0 + 20.0 * std::sin(i / 50.0));
        flow.push_back(120.0 + 20.0 * std::cos(i / 70.0));
    }
    for (const bool follows : {false, true}) {
        SCOPED_TRACE(follows ? "following" : "laid out");
        plotvia::Chart chart(320, 200);
        chart.addTrend(times, hot, {.name = "TI101", .unit = "degC"});
        chart.addTrend(times, flow, {.name = "FI102", .unit = "m3/h"});
        if (follows)
            chart.follow(std::chrono::hours(2));
        // Makes sure the small chart did shorten a label; without that the check after the resize
        // would prove nothing.
        ASSERT_NE(chart.describe().find("..."), std::string::npos) << "no label was shortened";
        chart.resize(900, 500);
        EXPECT_EQ(chart.describe().find("..."), std::string::npos) << chart.describe();
    }
}

// ---- events -------------------------------------------------------------------------------------

TEST_F(ChartTest, EventsArriveAsCallbacksWithInstants) {
    plotvia::Chart chart(480, 320);
    Fill(chart, times, values, other);
    // Double clicks and zooms go into one list, so the order in which they arrive can be checked
    // as well.
    std::vector<std::string> seen;
    chart.onDoubleClick([&](int button, int x, int y) {
        seen.push_back("double " + std::to_string(button) + " " + std::to_string(x) + "," +
                       std::to_string(y));
    });
    chart.onZoomChanged([&](int level) { seen.push_back("zoom " + std::to_string(level)); });
    std::optional<plotvia::Selection> selected;
    chart.onSelectionChanged([&](const std::optional<plotvia::Selection>& s) { selected = s; });
    long moved = 0;
    Time movedTo{};
    chart.onScooterMoved([&](long handle, Time at) {
        moved = handle;
        movedTo = at;
    });

    InputDriver& input = InputDriver::Get();
    const HWND window = chart.window();
    input.MoveToClient(window, 200, 150);
    input.DoubleClick();
    chart.pump();
    // An ASSERT, since front() on an empty vector is undefined. The entry holds button 1 and the
    // client coordinates the pointer was moved to.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "double 1 200,150");

    // A drag over the plot selects: the instants under its edges.
    chart.removeScooters();
    // The pause keeps the coming press apart from the double click before it.
    input.Wait(600);
    input.MoveToClient(window, 150, 100);
    input.ButtonDown();
    input.MoveToClient(window, 300, 200);
    input.ButtonUp();
    chart.pump();
    // Has to stop the test here, because the optional is dereferenced below.
    ASSERT_TRUE(selected);
    const auto [from, to] = chart.timeRange();
    // Turns a percentage of the shown time into an instant, for comparison with what the callback
    // reported: 25 percent of six hours from midnight is 01:30.
    const auto at = [&](double percent) {
        return from + std::chrono::round<plotvia::Ticks>((to - from) * percent / 100.0);
    };
    EXPECT_LT(std::chrono::abs(selected->from - at(selected->area.left)), 1s);
    EXPECT_LT(std::chrono::abs(selected->to - at(selected->area.right)), 1s);
    EXPECT_LT(selected->from, selected->to);

    // A scooter dragged along: the instant it went to.
    const long handle = chart.addScooter(At(kStart + 3 * 3600));
    chart.pump();
    double percent = 0;
    {
        // The pointer lives in a block of its own, so the interface is released before the drag
        // begins.
        PlotviaPtr<IKvScooters> scooters;
        ASSERT_EQ(chart.control()->get_Scooters(scooters.Out()), S_OK);
        ASSERT_EQ(scooters->GetLocation(handle, &percent), S_OK);
    }
    RECT plot{};
    LONG left = 0, right = 0, top = 0, bottom = 0;
    chart.control()->GetMargins(&left, &right, &top, &bottom);
    GetClientRect(window, &plot);
    // The scooter's percentage counts across the plot without its margins. Three of six hours is
    // about 50 percent, so x comes out in the middle of the plot, where the press has to hit the
    // scooter.
    const int x = left + static_cast<int>((plot.right - left - right) * percent / 100.0);
    input.MoveToClient(window, x, 160);
    input.ButtonDown();
    input.MoveToClient(window, x + 60, 160);
    input.ButtonUp();
    chart.pump();
    EXPECT_EQ(moved, handle);
    EXPECT_LT(std::chrono::abs(movedTo - chart.scooterTime(handle)), 1min);
    // The pointer went 60 pixels to the right, so the instant must be later than the one the
    // scooter was added at.
    EXPECT_GT(movedTo, At(kStart + 3 * 3600));

    // No pump() is needed here: the callback has already run when zoom() returns.
    chart.zoom(plotvia::Area{10, 50, 0, 100});
    EXPECT_EQ(seen.back(), "zoom 1");
}

TEST_F(ChartTest, ACallbacksExceptionComesOutOfTheCallThatCausedIt) {
    plotvia::Chart chart(320, 200);
    chart.addTrend(times, values);
    chart.onZoomChanged([](int) { throw std::logic_error("from the host"); });
    // The exception leaves the callback inside the control's work and is raised again from zoom(),
    // with its own type and not as a plotvia::Error.
    EXPECT_THROW(chart.zoom(plotvia::Area{10, 50, 0, 100}), std::logic_error);
    EXPECT_EQ(chart.zoomLevel(), 1); // the control went on
    EXPECT_NO_THROW(chart.pump());   // and it is raised once
    // An empty function takes the callback away; otherwise unzoom(), which changes the level too,
    // would raise the exception again.
    chart.onZoomChanged({});
    EXPECT_NO_THROW(chart.unzoom());
}

} // namespace
