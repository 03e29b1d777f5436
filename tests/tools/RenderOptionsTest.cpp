/*
 * Feeds argument lists to RenderOptions::Parse, and to ParseView for the view command, then checks
 * the fields they fill or the message they give. The tests create none of the files they name, so
 * a successful parse shows that data and property paths are stored without being opened; the
 * folder of an output, however, must exist. Tables of refused arguments give each row a fresh
 * RenderOptions, so no row sees what another one set. Where a table holds messages, each is
 * compared with the start of the error, and a row may stop after the part that matters.
 */
#include "tools/plotvia/RenderOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(RenderOptions, ReadsEveryOption) {
    RenderOptions o;
    std::string error;
    ASSERT_TRUE(o.Parse({"data.csv",
                         "-o",
                         "c.png",
                         "--size",
                         "1024x300",
                         "--tags",
                         "TI101,,PI201",
                         "--from",
                         "2026-03-02T06:00:00",
                         "--to",
                         "2026-03-02",
                         "--stepped",
                         "--markers",
                         "empty-circle",
                         "--line-width",
                         "2",
                         "--look",
                         "system",
                         "--title",
                         "Unit 3",
                         "--no-legend",
                         "--annotate",
                         "notes.csv"},
                        error))
        << error;
    EXPECT_EQ(o.dataPath, "data.csv");
    EXPECT_EQ(o.outputPath, "c.png");
    EXPECT_EQ(o.width, 1024);
    EXPECT_EQ(o.height, 300);
    // The empty item between the two commas of "TI101,,PI201" is dropped, not kept as a tag
    // without a name.
    EXPECT_EQ(o.tags, (std::vector<std::string>{"TI101", "PI201"}));
    // Both ends of the range stay as the text given, with or without a time of day; Parse does not
    // turn them into times.
    EXPECT_EQ(o.from, "2026-03-02T06:00:00");
    EXPECT_EQ(o.to, "2026-03-02");
    EXPECT_TRUE(o.stepped);
    // Marker and look names are stored as numbers, so these values tie the spelling on the command
    // line to the number the chart receives.
    EXPECT_EQ(o.markerStyle, 10);
    EXPECT_EQ(o.lineWidth, 2);
    EXPECT_EQ(o.look, 3402);
    EXPECT_EQ(o.title, "Unit 3");
    // The field is an optional, and an unset optional does not equal false. The check therefore
    // shows that --no-legend set it, where EXPECT_FALSE(o.legend.has_value()) would describe the
    // default.
    EXPECT_EQ(o.legend, false);
    EXPECT_EQ(o.annotatePath, "notes.csv");
}

TEST(RenderOptions, HowTheDataFileIsRead) {
    RenderOptions o;
    std::string error;
    ASSERT_TRUE(o.Parse({"d.csv", "-o", "c.png", "--quality", "opc-ua", "--uncertain", "bad",
                         "--strict", "--encoding", "latin-1", "--gaps", "1.5min"},
                        error))
        << error;
    EXPECT_EQ(o.quality, KvQuality::Convention::OpcUa);
    EXPECT_TRUE(o.uncertainAsBad);
    EXPECT_TRUE(o.strict);
    // latin-1 is read as Windows-1252.
    EXPECT_EQ(o.encoding, KvCsvEncoding::Encoding::Windows1252);
    // A fraction is allowed in a duration: 1.5 min is 90 s, stored in ticks.
    EXPECT_EQ(o.gaps, 90 * KV_TICKS_PER_SECOND);
    RenderOptions defaults;
    ASSERT_TRUE(defaults.Parse({"d.csv", "-o", "c.png"}, error));
    EXPECT_EQ(defaults.quality, KvQuality::Convention::Automatic);
    EXPECT_FALSE(defaults.uncertainAsBad || defaults.strict);
    EXPECT_EQ(defaults.encoding, KvCsvEncoding::Encoding::Automatic);
    // The field has three kinds of value: -1 for automatic, 0 for none, and a positive number of
    // ticks for a given duration. Code that tests it for "not zero" would treat automatic as a
    // duration.
    EXPECT_EQ(defaults.gaps, -1) << "automatic";
    RenderOptions none;
    ASSERT_TRUE(none.Parse({"d.csv", "-o", "c.png", "--gaps", "none"}, error));
    EXPECT_EQ(none.gaps, 0);
}

TEST(RenderOptions, DefaultsDrawNoMarkersAt800x600) {
    RenderOptions o;
    std::string error;
    // The data file comes last here and first in other tests; its place among the options does not
    // matter.
    ASSERT_TRUE(o.Parse({"-o", "c.png", "d.csv"}, error));
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_EQ(o.markerStyle, 0);
    // Unset is kept apart from any chosen look, so that later code can tell a default from a
    // choice.
    EXPECT_FALSE(o.look.has_value());
    EXPECT_TRUE(o.tags.empty());
    EXPECT_FALSE(o.legend.has_value()) << "the chart decides by the number of tags";
    EXPECT_TRUE(o.title.empty());
}

TEST(RenderOptions, RejectsBadArgumentsWithAMessage) {
    // Each row has one thing wrong. "8x6y" starts as a valid size but has a character left over,
    // 14 is one more than the last marker style, 13, and "," names no tag once the empty items are
    // dropped.
    const std::vector<std::vector<std::string>> cases = {
        {"-o", "c.png"},                              // no data file
        {"d.csv"},                                    // no output
        {"d.csv", "e.csv", "-o", "c.png"},            // two data files
        {"d.csv", "-o"},                              // option without its value
        {"d.csv", "-o", "c.png", "--size", "800"},    // size without height
        {"d.csv", "-o", "c.png", "--size", "0x600"},  //
        {"d.csv", "-o", "c.png", "--size", "8x6y"},   //
        {"d.csv", "-o", "c.png", "--markers", "14"},  // beyond the last style
        {"d.csv", "-o", "c.png", "--markers", "dot"}, //
        {"d.csv", "-o", "c.png", "--line-width", "-1"},
        {"d.csv", "-o", "c.png", "--look", "dark"},
        {"d.csv", "-o", "c.png", "--tags", ","},
        {"d.csv", "-o", "c.png", "--colour"},
    };
    for (const auto& args : cases) {
        RenderOptions o;
        std::string error;
        EXPECT_FALSE(o.Parse(args, error)) << args.back();
        // Here any message will do; the exact wording is checked in ErrorsSayWhatIsWrong.
        EXPECT_FALSE(error.empty()) << args.back();
    }
}

TEST(RenderOptions, ValuesTakeEveryUsualSpelling) {
    // A short option takes its value as the next argument or joined to it, a long one as the next
    // argument or after an equals sign. Giving the option twice is no error: x.png is replaced by
    // c.png.
    const std::vector<std::vector<std::string>> spellings = {
        {"d.csv", "-o", "c.png"},
        {"d.csv", "-oc.png"},
        {"d.csv", "--output", "c.png"},
        {"d.csv", "--output=c.png"},
        {"-o", "x.png", "d.csv", "--output=c.png"}, // the last one given wins
    };
    for (const auto& args : spellings) {
        RenderOptions o;
        std::string error;
        ASSERT_TRUE(o.Parse(args, error)) << args.back() << ": " << error;
        EXPECT_EQ(o.outputPath, "c.png") << args.back();
        EXPECT_EQ(o.dataPath, "d.csv") << args.back();
    }
}

TEST(RenderOptions, ErrorsSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Errors name the long form even when the short one was typed, so "-o" without a value is
    // reported as --output. For "--bogus=3" the value is cut off before the name is reported, and
    // "--tz=" counts as having no value. At 96 pixels to the inch, 6000x400 with --dpi 1200
    // becomes 6000 * 1200 / 96 = 75000 by 5000. A size of 1x1mm is about 4 pixels and fails the
    // lower limit of 16, while 100x50 passes that limit and gets the message about readability.
    const Case cases[] = {
        {{"d.csv", "-o", "c.png", "--bogus"}, "unknown option --bogus"},
        {{"--bogus=3", "d.csv", "-o", "c.png"}, "unknown option --bogus"},
        {{"d.csv", "-o", "c.png", "-q"}, "unknown option -q"},
        {{"d.csv", "-o"}, "option --output needs a value"},
        {{"d.csv", "e.csv", "-o", "c.png"}, "more than one data file given ('d.csv' and 'e.csv')"},
        // The picture type is checked before anything is read or drawn.
        {{"missing.csv", "-o", "chart.gif"},
         "--output: 'chart.gif' is not a picture name the chart can be written as (use .png, "
         ".jpg, .jpeg, .pdf, .svg or .ps)"},
        {{"d.csv", "-o", "c.png", "--dpi", "0"},
         "--dpi wants a number of dots per inch from 10 to 2400, not '0'"},
        {{"d.csv", "-o", "c.png", "--dpi", "300dpi"}, "--dpi wants a number of dots per inch"},
        {{"d.csv", "-o", "c.png", "--size", "6000x400", "--dpi", "1200"},
         "--dpi 1200 makes the picture 75000x5000 pixels; at most 16384 on a side"},
        {{"d.csv", "-o", "c.png", "--size", "2x1cm"}, "--size wants WIDTHxHEIGHT between 16"},
        {{"d.csv", "-o", "c.png", "--size", "1x1mm"}, "--size wants WIDTHxHEIGHT between 16"},
        {{"d.csv", "-o", "chart"}, "--output: 'chart' is not a picture name"},
        {{"d.csv", "-o", "c.png", "--tz", "Mars/Olympus"},
         "--tz: unknown time zone 'Mars/Olympus' (a name of the zone database, such as "
         "Europe/Berlin or UTC)"},
        {{"d.csv", "-o", "c.png", "--tz", "../../etc/passwd"}, "--tz: unknown time zone"},
        {{"d.csv", "-o", "c.png", "--tz="}, "option --tz needs a value"},
        {{"d.csv", "-o", "c.png", "--utc", "--tz", "UTC"}, "--utc and --tz each choose"},
        {{"d.csv", "-o", "c.png", "--legend", "--no-legend"},
         "--legend and --no-legend cannot both be given"},
        // Messages that say how to fix it.
        {{"d.csv", "-o", "c.png", "--tag", "A"}, "unknown option --tag; did you mean --tags?"},
        {{"d.csv", "-o", "c.png", "--size", "100x50"},
         "--size 100x50 is too small to read: at least 320x200"},
        {{"d.csv", "-o", "missing/dir/chart.png"},
         "--output: the folder 'missing/dir' does not exist"},
        {{"d.csv", "-o", "c.png", "--save-properties", "no/p.txt"},
         "--save-properties: the folder 'no' does not exist"},
        {{"d.csv", "-o", "c.png", "--quality", "opcda"},
         "--quality wants auto, minus-one, opc-da or opc-ua, not 'opcda'"},
        {{"d.csv", "-o", "c.png", "--uncertain", "drop"},
         "--uncertain wants keep or bad, not 'drop'"},
        {{"d.csv", "-o", "c.png", "--encoding", "ebcdic"},
         "--encoding wants utf-8, utf-16, windows-1252 or latin-1, not 'ebcdic'"},
        {{"d.csv", "-o", "c.png", "--gaps", "3 hours"},
         "--gaps wants auto, none or a duration such as 30min, 2h or 90s, not '3 hours'"},
        {{"d.csv", "-o", "c.png", "--gaps", "2h", "--chart", "histogram"},
         "--gaps belongs to a chart over time (--chart trend)"},
    };
    for (const Case& c : cases) {
        RenderOptions o;
        std::string error;
        EXPECT_FALSE(o.Parse(c.args, error)) << c.message;
        // Cuts the error to the length of the expected text. An error shorter than that text still
        // fails, because substr returns what there is.
        EXPECT_EQ(error.substr(0, std::string(c.message).size()), c.message);
    }
}

// Sizes in millimetres and inches become screen pixels (96 to the inch); --dpi is kept, and a
// document takes any --dpi (it sets the detail kept, not a pixel count).
TEST(RenderOptions, SizesInUnitsAndResolutions) {
    // Results are rounded to the nearest pixel: 180 mm is 180 / 25.4 * 96 = 680.3, so 680, and 120
    // mm is 453.5, so 454. Likewise 7.5 in is 720. A dpi of 0 means that none was given. The size
    // and dpi of the PDF row are refused for a PNG in ErrorsSayWhatIsWrong, where they would make
    // 75000 pixels.
    const struct {
        std::vector<std::string> args;
        int width, height, dpi;
    } cases[] = {
        {{"d.csv", "-o", "c.png", "--size", "180x120mm"}, 680, 454, 0},
        {{"d.csv", "-o", "c.png", "--size", "7.5x5in", "--dpi", "300"}, 720, 480, 300},
        {{"d.csv", "-o", "c.pdf", "--size", "6000x400", "--dpi", "1200"}, 6000, 400, 1200},
        {{"d.csv", "-o", "C.SVG"}, 800, 600, 0},
    };
    for (const auto& c : cases) {
        RenderOptions o;
        std::string error;
        ASSERT_TRUE(o.Parse(c.args, error)) << error;
        EXPECT_EQ(o.width, c.width);
        EXPECT_EQ(o.height, c.height);
        EXPECT_EQ(o.dpi, c.dpi);
    }
}

TEST(RenderOptions, AnXYChartOfColumnsAgainstAMaster) {
    RenderOptions o;
    std::string error;
    ASSERT_TRUE(o.Parse({"d.csv", "-o", "c.png", "--chart", "xy", "--master", "TI101",
                         "--regression", "power", "--stats"},
                        error))
        << error;
    EXPECT_TRUE(o.xyChart);
    EXPECT_EQ(o.master, "TI101");
    // The power fit is number 6, and 0 below stands for no regression.
    EXPECT_EQ(o.regression, 6);
    EXPECT_TRUE(o.stats);
    EXPECT_EQ(o.markerStyle, 3) << "circles unless --markers says otherwise";
    RenderOptions squares;
    // An explicit --markers wins over the circles an xy chart has by default. Without --regression
    // no fit is chosen.
    ASSERT_TRUE(squares.Parse(
        {"d.csv", "-o", "c.png", "--chart=xy", "--master=A", "--markers", "square"}, error));
    EXPECT_EQ(squares.markerStyle, 1);
    EXPECT_EQ(squares.regression, 0);
    RenderOptions trend;
    ASSERT_TRUE(trend.Parse({"d.csv", "-o", "c.png", "--chart", "trend"}, error));
    EXPECT_FALSE(trend.xyChart);

    // The options that depend on an xy chart are refused without one, not ignored, and an xy chart
    // is refused without its master. A wrong name is answered with the list of accepted ones.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"d.csv", "-o", "c.png", "--chart", "bar"},
         "--chart wants trend, xy, histogram or custom, not 'bar'"},
        {{"d.csv", "-o", "c.png", "--chart", "xy"}, "--chart xy needs --master TAG"},
        {{"d.csv", "-o", "c.png", "--master", "A"}, "--master belongs to an xy chart"},
        {{"d.csv", "-o", "c.png", "--regression", "linear"}, "--regression belongs to an xy"},
        {{"d.csv", "-o", "c.png", "--stats"}, "--stats belongs to an xy chart"},
        {{"d.csv", "-o", "c.png", "--chart", "xy", "--master", "A", "--regression", "cubic"},
         "unknown regression 'cubic' (linear, quadratic, inverse, logarithmic, exponential or "
         "power)"},
    };
    for (const auto& c : cases) {
        RenderOptions bad;
        EXPECT_FALSE(bad.Parse(c.args, error)) << c.message;
        // The same error string serves all the parses of this test, so the comparison also shows
        // that each failure replaces the text of the one before.
        EXPECT_EQ(error.substr(0, std::string(c.message).size()), c.message);
    }
    RenderOptions view;
    // ParseView needs no output. It recognises an option that belongs to render and says so,
    // instead of calling it merely unknown; the whole message is compared to keep that hint.
    EXPECT_FALSE(view.ParseView({"d.csv", "--chart", "xy", "--master", "A", "--stats"}, error));
    EXPECT_EQ(error, "unknown option --stats (plotvia render takes it)")
        << "figures are printed by render";
}

// Histograms take --bins; a custom chart's file has no times, and view draws no histograms.
TEST(RenderOptions, HistogramAndCustomCharts) {
    RenderOptions o;
    std::string error;
    ASSERT_TRUE(o.Parse({"d.csv", "-o", "c.png", "--chart", "histogram", "--bins", "25"}, error))
        << error;
    EXPECT_TRUE(o.histogramChart);
    EXPECT_EQ(o.bins, 25);
    RenderOptions plain;
    ASSERT_TRUE(plain.Parse({"d.csv", "-o", "c.png", "--chart=histogram"}, error));
    // The number of bins when --bins is not given.
    EXPECT_EQ(plain.bins, 10);
    RenderOptions custom;
    // A custom chart accepts the options on drawing used here, while those that select by time or
    // tag are refused in the table below.
    ASSERT_TRUE(custom.Parse(
        {"d.csv", "-o", "c.png", "--chart", "custom", "--axes", "per-tag", "--stepped"}, error))
        << error;
    EXPECT_TRUE(custom.customChart);
    EXPECT_FALSE(custom.histogramChart);
    RenderOptions view;
    EXPECT_TRUE(view.ParseView({"d.csv", "--chart", "custom"}, error)) << error;

    // 3 and 1001 lie just outside the accepted range of 4 to 1000, and a word gets the same
    // message as a number out of range. --axes is allowed for a custom chart with shared or
    // per-tag, so the by-unit row fails on its value, not on the option.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"d.csv", "-o", "c.png", "--bins", "20"},
         "--bins belongs to a histogram (--chart histogram)"},
        {{"d.csv", "-o", "c.png", "--chart", "histogram", "--bins", "3"},
         "--bins wants a whole number from 4 to 1000, not '3'"},
        {{"d.csv", "-o", "c.png", "--chart", "histogram", "--bins", "1001"},
         "--bins wants a whole number from 4 to 1000, not '1001'"},
        {{"d.csv", "-o", "c.png", "--chart", "histogram", "--bins", "ten"},
         "--bins wants a whole number from 4 to 1000, not 'ten'"},
        {{"d.csv", "-o", "c.png", "--chart", "custom", "--from", "2026-03-02"},
         "--from does not apply to a custom chart (--chart custom)"},
        {{"d.csv", "-o", "c.png", "--chart", "custom", "--utc"},
         "--utc does not apply to a custom chart"},
        {{"d.csv", "-o", "c.png", "--chart", "custom", "--tags", "A"},
         "--tags does not apply to a custom chart"},
        {{"d.csv", "-o", "c.png", "--chart", "custom", "--axes", "by-unit"},
         "the datasets of a custom chart have no units: --axes shared or per-tag"},
    };
    for (const auto& c : cases) {
        RenderOptions bad;
        EXPECT_FALSE(bad.Parse(c.args, error)) << c.message;
        EXPECT_EQ(error.substr(0, std::string(c.message).size()), c.message);
    }
    RenderOptions histogramView;
    // The chart type is a valid one, so the message points to the command that draws it instead of
    // listing the types.
    EXPECT_FALSE(histogramView.ParseView({"d.csv", "--chart", "histogram"}, error));
    EXPECT_EQ(error, "--chart histogram draws with plotvia render, not in a window");
}

TEST(RenderOptions, PictureTypesByExtension) {
    // The type is taken from the last extension in either case; the dot inside "/tmp/./c.jpg" must
    // not be mistaken for its start. That folder has to exist, because Parse checks it.
    for (const char* name : {"c.png", "C.PNG", "/tmp/./c.jpg", "c.JPEG"}) {
        RenderOptions o;
        std::string error;
        EXPECT_TRUE(o.Parse({"d.csv", "-o", name}, error)) << name << ": " << error;
    }
    EXPECT_TRUE(RenderOptions::IsJpegName("a.Jpg"));
    EXPECT_FALSE(RenderOptions::IsJpegName("a.png"));
    // A name that consists of the letters alone has no extension.
    EXPECT_FALSE(RenderOptions::IsJpegName("jpg"));
}

TEST(RenderOptions, StoredPropertiesInAndOut) {
    RenderOptions o;
    std::string error;
    ASSERT_TRUE(o.Parse({"d.csv", "-o", "c.png", "--properties", "in.properties",
                         "--save-properties", "out.properties"},
                        error))
        << error;
    EXPECT_EQ(o.propertiesPath, "in.properties");
    EXPECT_EQ(o.savePropertiesPath, "out.properties");
    RenderOptions view;
    ASSERT_TRUE(view.ParseView({"d.csv", "--properties", "in.properties"}, error)) << error;
    EXPECT_EQ(view.propertiesPath, "in.properties");
    // Stored properties can be read by both commands, but saving them belongs to render, so view
    // refuses the option with a hint.
    EXPECT_FALSE(view.ParseView({"d.csv", "--save-properties", "out.properties"}, error));
    EXPECT_EQ(error, "unknown option --save-properties (plotvia render takes it)");
    // As the last argument, the option has nothing to take as its value.
    EXPECT_FALSE(o.Parse({"d.csv", "-o", "c.png", "--properties"}, error));
    EXPECT_EQ(error, "option --properties needs a value");
}

TEST(RenderOptions, HelpNeedsNoFiles) {
    RenderOptions o;
    std::string error;
    // Without --help the missing data file and output would be errors, so the request for help has
    // to take effect before those checks. The same holds for --version.
    ASSERT_TRUE(o.Parse({"--help"}, error));
    EXPECT_TRUE(o.help);
    RenderOptions v;
    ASSERT_TRUE(v.Parse({"--version"}, error));
    EXPECT_TRUE(v.version);
}

TEST(RenderOptions, MarkerStylesByNameAndNumber) {
    // Styles run from 0, none, to 13, star, and a number may be given in place of a name. The text
    // "-1" comes back as -1, which is outside that range.
    EXPECT_EQ(RenderOptions::MarkerStyleFromName("none"), 0);
    EXPECT_EQ(RenderOptions::MarkerStyleFromName("square"), 1);
    EXPECT_EQ(RenderOptions::MarkerStyleFromName("star"), 13);
    EXPECT_EQ(RenderOptions::MarkerStyleFromName("7"), 7);
    EXPECT_EQ(RenderOptions::MarkerStyleFromName("-1"), -1);
}

} // namespace
