/*
 * Turns the command lines of render and view into checked options. Parse binds an option straight
 * to a member or, where its text needs converting or its mere presence matters, to a local Given.
 * Check and its helpers then convert these and test them against each other, stopping at the first
 * failure, which leaves its message in error. Their order matters: the size is read before the
 * dots per inch, and the decimal sign, axes, encoding and chart kind before the checks that
 * consult them. Members change along the way, so after a false return they may be partly filled.
 */
#include "tools/plotvia/RenderOptions.h"

#include "kvsamples/KvCsvText.h"
#include "kvtime/KvTimeZone.h"
#include "look/PictureFile.h"
#include "look/TrendGaps.h"
#include "look/XYChartSetup.h"
#include "sources/KvMqttUrl.h"
#include "sources/KvTableUrl.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>

namespace {

// The position in this table is the style number, so "circle" is 3 and "star" is 13. Reordering
// the names would change what a stored or typed number means against its name, and an added name
// needs the bound of 13 in MarkerStyleFromName raised with it.
const char* const kMarkerNames[] = {"none",
                                    "square",
                                    "diamond",
                                    "circle",
                                    "up-triangle",
                                    "down-triangle",
                                    "plus",
                                    "x",
                                    "empty-square",
                                    "empty-diamond",
                                    "empty-circle",
                                    "empty-up-triangle",
                                    "empty-down-triangle",
                                    "star"};

// Accepts the text only as a whole: from_chars skips no blanks and takes no plus sign, and the
// test of ptr refuses a tail, so "12" is read while " 12", "+12" and "12px" are not. A number too
// large for an int comes back as an error code instead of wrapping. For "12px" value already holds
// 12 when false is returned, so callers must test the result before using it.
bool ToInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// As strict as ToInt, and independent of the locale: the decimal sign is a point. from_chars also
// reads "inf" and "nan", which isfinite turns away here, so callers can calculate with the value
// at once.
bool ToDouble(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty() && std::isfinite(value);
}

// Splits at commas and drops empty items, so "A,,B," gives A and B, and "," gives an empty list,
// which Check reports for --tags. Blanks are kept: "A, B" gives "A" and " B".
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    // start equals the size for an empty text or after a trailing comma. That pass finds an empty
    // item, drops it and moves start past the end, which ends the loop.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        if (comma > start)
            items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

} // namespace

// Takes a style's number or its name and returns -1 for anything else. Numbers are tried first:
// "3" and "circle" both give 3, while "14" is refused at once without a look at the names. Names
// must match exactly, in lower case.
int RenderOptions::MarkerStyleFromName(const std::string& name) {
    int number = 0;
    if (ToInt(name, number))
        return number >= 0 && number <= 13 ? number : -1;
    for (int i = 0; i <= 13; ++i)
        if (name == kMarkerNames[i])
            return i;
    return -1;
}

// Returns the look's number, or -1 when the name is unknown. A number that is not negative passes
// through as given, so "3401" and "blue" choose the same look; whether a look with that number
// exists is not tested here.
int RenderOptions::LookFromName(const std::string& name) {
    int number = 0;
    if (ToInt(name, number))
        return number >= 0 ? number : -1;
    if (name == "classic")
        return 3400;
    if (name == "blue")
        return 3401;
    if (name == "system")
        return 3402;
    return -1;
}

// The options both commands take.
#define PLOTVIA_CHART_OPTIONS                                                                      \
    "  --table NAME          with DATA a database, sqlite:PATH or\n"                               \
    "                        postgresql://USER@HOST:PORT/DB: the table to draw,\n"                 \
    "                        long (tag, time, value[, quality]) or, without a\n"                   \
    "                        tag column, wide (time and a column per tag)\n"                       \
    "  --tag-column NAME, --time-column NAME, --value-column NAME,\n"                              \
    "  --quality-column NAME the table's columns where they are not named tag,\n"                  \
    "                        time, value and quality (any letter case)\n"                          \
    "  --tags A,B,...        draw only these columns, in this order\n"                             \
    "  --from TIME           start of the time range, kept exactly\n"                              \
    "  --to TIME             end of the time range, kept exactly\n"                                \
    "                        TIME as 2026-03-02T06:00:00 or 2026-03-02\n"                          \
    "                        (default: the data's range widened to whole steps\n"                  \
    "                        of the clock, such as every 3 hours)\n"                               \
    "  --parse-time FORMAT   read the file's times in this strftime-style format,\n"               \
    "                        e.g. '%d.%m.%Y %H:%M:%S' (default: ISO 8601 or\n"                     \
    "                        spreadsheet day numbers); --from/--to take it too\n"                  \
    "  --decimal SEP         the file's decimal separator: point or comma\n"                       \
    "                        (default: as the file shows it)\n"                                    \
    "  --quality CONVENTION  how quality columns are read: minus-one (-1 good),\n"                 \
    "                        opc-da (192 good, 64-127 uncertain, 0-63 bad), opc-ua\n"              \
    "                        (status codes by their top two bits) or auto (default:\n"             \
    "                        as the numbers show; a note says when it is not\n"                    \
    "                        minus-one); the words Good, Uncertain, Bad always read\n"             \
    "  --uncertain HOW       keep (default): uncertain samples are drawn and used in\n"            \
    "                        the figures; bad: left out as bad samples are\n"                      \
    "  --utc                 read and show times as UTC (default: local time)\n"                   \
    "  --tz ZONE             read and show times in ZONE, e.g. Europe/Berlin\n"                    \
    "  --axes MODE           value axes: per-tag (each tag its own range), shared\n"               \
    "                        (one range for all) or by-unit (one per unit);\n"                     \
    "                        default: by-unit when units are known, else per-tag\n"                \
    "                        up to six tags and shared beyond\n"                                   \
    "  --stepped             hold each value until the next sample\n"                              \
    "  --markers STYLE       a marker at every sample: square, diamond, circle,\n"                 \
    "                        up-triangle, down-triangle, plus, x, empty-square,\n"                 \
    "                        empty-diamond, empty-circle, empty-up-triangle,\n"                    \
    "                        empty-down-triangle, star or none (default none)\n"                   \
    "  --line-width N        line width in pixels (default 0: thinnest)\n"                         \
    "  --look LOOK           colour look: classic, blue or system (default: the\n"                 \
    "                        user's setting)\n"                                                    \
    "  --title TEXT          a title above the plot\n"                                             \
    "  --legend, --no-legend name every tag in its colour above the plot, or\n"                    \
    "                        not (default: a legend, for a single tag too)\n"                      \
    "  --annotate FILE       texts to put on the chart, one area,x,y,text per line\n"              \
    "                        (see README)\n"                                                       \
    "  --chart KIND          trend (default): each column over time; xy: each\n"                   \
    "                        column's values against those of --master at the\n"                   \
    "                        same times, with circle markers unless --markers;\n"                  \
    "                        histogram: how often each column's values fall into\n"                \
    "                        each of --bins ranges, one histogram per column\n"                    \
    "                        (render only); custom: the x,y datasets of DATA.csv\n"                \
    "                        (pairs of columns, see README)\n"                                     \
    "  --master TAG          the column along x of an xy chart\n"                                  \
    "  --regression TYPE     fit each column of an xy chart against the master:\n"                 \
    "                        linear, quadratic, inverse, logarithmic,\n"                           \
    "                        exponential or power\n"                                               \
    "  --bins N              the number of ranges of a histogram, 4 to 1000\n"                     \
    "                        (default 10)\n"                                                       \
    "  --properties FILE     the chart's stored properties (back colour, border,\n"                \
    "                        plot type, orientation, selection, scooters, scales)\n"               \
    "                        from a property file (see README); the other options\n"               \
    "                        apply after it\n"                                                     \
    "  --describe FILE.json  also write the chart as data: its axes' labels with\n"                \
    "                        their instants and values, its trends (with their\n"                  \
    "                        samples, uncertain and bad ones, and gaps) and\n"                     \
    "                        scooters\n"                                                           \
    "  -h, --help            show this text\n"                                                     \
    "  --version             show the version\n"

// A macro, like the option list above, because only string literals can be joined with their
// neighbours into one text at compile time. Both are undefined again after the last usage text.
#define PLOTVIA_EXIT_STATUSES                                                                      \
    "\n"                                                                                           \
    "exit status: 0 done, 2 bad input or options, 1 a failure of the system (a disk\n"             \
    "that is full, a display that is lost)\n"

// The whole text is one literal, so the pointer stays valid as long as the program runs and nobody
// frees it. The text is kept by hand apart from the add_option calls in Parse and the limits in
// the checks: a changed option, default or range has to be changed in both places.
const char* RenderOptions::UsageText() {
    return "usage: plotvia render DATA.csv -o CHART.png [options]\n"
           "\n"
           "Draws one trend per value column of DATA.csv and writes the chart as a\n"
           "picture, of the type CHART's extension names: .png, .jpg or .jpeg, or a\n"
           "document with its texts kept as text: .pdf, .svg or .ps.\n"
           "\n"
           "options:\n"
           "  -o, --output FILE     the picture to write (required; .png, .jpg, .jpeg,\n"
           "                        .pdf, .svg, .ps)\n"
           "  --size WxH            picture size in pixels (default 800x600, at least\n"
           "                        320x200), or in millimetres or inches: 180x120mm,\n"
           "                        7x5in\n"
           "  --dpi N               dots per inch of a PNG or JPEG (default 96, the\n"
           "                        screen's: the layout stays the same in inches); for\n"
           "                        .pdf, .svg and .ps the finest detail a trend keeps\n"
           "                        (default 300)\n"
           "  --stats               print each column's samples (uncertain and bad among\n"
           "                        them), mean, standard deviation and fit against the\n"
           "                        master, and what each left out (with --chart xy)\n"
           "  --save-properties FILE  write the chart's stored properties as a property\n"
           "                        file\n" PLOTVIA_CHART_OPTIONS PLOTVIA_EXIT_STATUSES;
}

// Shares the chart options with render through the macro, so an option described there shows up in
// both texts. What is written out here belongs to the window and to live data, matching the
// options Parse registers when m_view is set.
const char* RenderOptions::ViewUsageText() {
    return "usage: plotvia view DATA.csv [options]\n"
           "       plotvia view --follow DATA.csv [options]\n"
           "       plotvia view mqtt://HOST[:PORT]/TOPIC-FILTER [options]\n"
           "\n"
           "Shows one trend per value column of DATA.csv in a window on the X display\n"
           "named by DISPLAY. Close the window, or press q or Escape, to quit.\n"
           "\n"
           "in the window:\n"
           "  double-click          add a scooter: a line with every trend's value there\n"
           "  drag a scooter        move it; drop it outside the plot to remove it\n"
           "  drag across the plot  zoom into that area (the title shows the level, or\n"
           "                        why it did not zoom: a band too small, 10 levels)\n"
           "  u or Backspace        zoom out one level\n"
           "  Home                  zoom out all the way\n"
           "  End                   live data: back to the newest samples\n"
           "  Escape                cancel a drag; otherwise quit, as q does\n"
           "  Ctrl+P                print the view as it is (zoom, scooters) to a PDF\n"
           "                        file in the current directory; the title names it\n"
           "\n"
           "options:\n"
           "  --size WxH            window client size in pixels (default 800x600, at\n"
           "                        least 320x200), or in millimetres or inches:\n"
           "                        180x120mm, 7x5in\n"
           "  --snapshot FILE       write the window's first complete picture (.png,\n"
           "                        .jpg, .jpeg, .pdf, .svg or .ps) and exit\n"
           "  --dpi N               dots per inch of the snapshot (as for "
           "render)\n" PLOTVIA_CHART_OPTIONS "\n"
           "live data (the chart follows the newest samples; End comes back to them\n"
           "after a zoom, a selection or a scooter drag paused it):\n"
           "  --follow              DATA.csv is still being written: show each line as\n"
           "                        it is completed, also after the file is rotated\n"
           "  mqtt://HOST[:PORT]/TOPIC-FILTER, mqtts://... (TLS) as the data: one trend\n"
           "                        per topic; a payload is a number or JSON\n"
           "                        {\"t\": time, \"v\": value, \"q\": quality}\n"
           "  --window LENGTH       how much is shown, such as 10min (default), 90s, 2h\n"
           "  --clock               the window ends at the current time, not at the\n"
           "                        newest sample\n"
           "  --mqtt-user USER      the broker's user; the password is read from the\n"
           "                        environment variable PLOTVIA_MQTT_PASSWORD\n"
           "  --mqtt-ca FILE        trust this CA for mqtts:// (default: the "
           "system's)\n" PLOTVIA_EXIT_STATUSES;
}

#undef PLOTVIA_CHART_OPTIONS
#undef PLOTVIA_EXIT_STATUSES

// PLOTVIA_VERSION has to expand to a string literal, since it is joined with its neighbours at
// compile time.
const char* RenderOptions::VersionText() {
    return "plotvia " PLOTVIA_VERSION "\n";
}

// Looks at the extension alone and ignores its letter case: "Chart.JPG" and "chart.jpeg" are JPEG
// names, "jpg" without a dot is not.
bool RenderOptions::IsJpegName(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes beyond ASCII.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".jpg" || ext == ".jpeg";
}

// Asks FormatFor for its verdict alone; the format it fills in is dropped.
bool RenderOptions::IsPictureName(const std::string& path) {
    PictureFile::Format format;
    return PictureFile::FormatFor(path, &format);
}

bool RenderOptions::CheckPicture(const char* option, const std::string& path,
                                 std::string& error) const {
    // Empty means the option was not given, which is no error at this point: Parse asks for a
    // missing --output at its very end, and --snapshot may be left out.
    if (path.empty())
        return true;
    // The name is judged before the folder, so "missing/chart.bmp" is reported for its type and
    // "missing/chart.png" for its folder.
    if (IsPictureName(path))
        return CheckFolder(option, path, error);
    error = std::string(option) + ": '" + path +
            "' is not a picture name the chart can be written as (use .png, .jpg, .jpeg, .pdf, "
            ".svg or .ps)";
    return false;
}

// The description is a text file of its own: never the picture or the data it is made of.
bool RenderOptions::CheckDescription(std::string& error) const {
    if (describePath.empty())
        return true;
    namespace fs = std::filesystem;
    // The overloads taking an error code keep a file-system error from being thrown out of the
    // option checks.
    std::error_code ec;
    // The paths are compared in canonical form, with links and dot segments resolved, so that two
    // spellings of one existing file are recognised as the same. Comparing the texts alone would
    // let the description overwrite the data it was made from. Paths that were not given are
    // skipped.
    for (const std::string* other : {&outputPath, &snapshotPath, &dataPath})
        if (!other->empty() &&
            fs::weakly_canonical(*other, ec) == fs::weakly_canonical(describePath, ec)) {
            error = "--describe: '" + describePath + "' is also the data or the picture file";
            return false;
        }
    return true;
}

// A file to write goes into a folder that is there.
bool RenderOptions::CheckFolder(const char* option, const std::string& path, std::string& error) {
    // For "out/chart.png" this is "out". A bare "chart.png" has an empty parent, meaning the
    // current directory, and is accepted without a look at the disk.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // is_directory answers false when the folder cannot be examined, so that case gets the same
    // message as a folder that is not there.
    if (path.empty() || folder.empty() || std::filesystem::is_directory(folder, ec))
        return true;
    error = std::string(option) + ": the folder '" + folder.string() + "' does not exist";
    return false;
}

// WIDTHxHEIGHT in pixels, or in millimetres or inches (a unit after the height): the window
// gets as many screen pixels (96 to the inch).
bool RenderOptions::ParseSize(const std::string& text, std::string& error) {
    std::string numbers = text;
    double perUnit = 0; // screen pixels per unit; 0: whole pixels
    // A unit found at the end is cut off and its scale remembered, which leaves plain WIDTHxHEIGHT
    // for the code below. The scale is 96 / 25.4, about 3.78 pixels, for a millimetre and 96 for
    // an inch.
    for (const auto& [unit, pixels] : {std::pair<const char*, double>{"mm", 96 / 25.4},
                                       std::pair<const char*, double>{"in", 96.0}}) {
        const std::string u = unit;
        // The text must be longer than the unit, so that the start position given to compare
        // cannot wrap below zero.
        if (numbers.size() > u.size() &&
            numbers.compare(numbers.size() - u.size(), u.size(), u) == 0) {
            numbers.resize(numbers.size() - u.size());
            perUnit = pixels;
        }
    }
    // The first x separates the two numbers. A second one stays in the height part, where the
    // number readers refuse it: "800x600x2" leaves "600x2".
    size_t x = numbers.find_first_of("xX");
    int w = 0;
    int h = 0;
    bool read = x != std::string::npos;
    if (read && perUnit > 0) {
        double a = 0, b = 0;
        // Fractions are allowed with a unit. 180x120mm becomes 680.3 by 453.5, rounded to 680x454
        // pixels, and 7x5in becomes 672x480. The limit of 1e6 is tested before rounding so that
        // the results fit an int; the real upper limit follows below.
        read = ToDouble(numbers.substr(0, x), a) && ToDouble(numbers.substr(x + 1), b) && a > 0 &&
               b > 0 && a * perUnit < 1e6 && b * perUnit < 1e6;
        w = read ? static_cast<int>(std::lround(a * perUnit)) : 0;
        h = read ? static_cast<int>(std::lround(b * perUnit)) : 0;
    } else if (read) {
        // Without a unit the numbers must be whole, since there is no half pixel: "800.5x600" is
        // refused.
        read = ToInt(numbers.substr(0, x), w) && ToInt(numbers.substr(x + 1), h);
    }
    // Unreadable text and sizes out of range share this message. The smaller readable limit is
    // tested separately afterwards, so that a size such as 100x100, which is well formed, gets an
    // answer that says why it is refused.
    if (!read || w < 16 || h < 16 || w > 16384 || h > 16384) {
        error = "--size wants WIDTHxHEIGHT between 16 and 16384 pixels (or the same in mm or "
                "in, as 180x120mm), not '" +
                text + "'";
        return false;
    }
    // Below this the axis labels, legend and title run into each other.
    if (w < kMinWidth || h < kMinHeight) {
        error = "--size " + text + " is too small to read: at least " + std::to_string(kMinWidth) +
                "x" + std::to_string(kMinHeight);
        return false;
    }
    // Set once all tests have passed, so a refused size leaves the earlier width and height in
    // place.
    width = w;
    height = h;
    return true;
}

// --dpi, and whether the picture it makes fits the largest one written.
bool RenderOptions::ParseDpi(const std::string& text, std::string& error) {
    // ToInt writes straight into dpi, so a refused number may stay there; the false result has to
    // end the parsing.
    if (!ToInt(text, dpi) || dpi < 10 || dpi > 2400) {
        error = "--dpi wants a number of dots per inch from 10 to 2400, not '" + text + "'";
        return false;
    }
    // render writes the --output picture, view the one named by --snapshot. This is why both paths
    // must be bound before the checks run.
    const std::string& picture = m_view ? snapshotPath : outputPath;
    PictureFile::Format format = PictureFile::Format::Png;
    // A name without a known picture type, including one not given, is left to CheckPicture, which
    // has the fitting message. Documents are not made of pixels, so the limit on a side does not
    // concern them.
    if (!PictureFile::FormatFor(picture, &format) || PictureFile::IsDocument(format))
        return true;
    // Scales the size from 96 to dpi dots per inch, rounding up: 800x600 at 300 gives 2500x1875,
    // while 800 wide at 2400 gives 20000 and is refused. Taking off 1e-6 keeps a quotient a hair
    // above a whole number from gaining a pixel. The width and height must be final here, so Check
    // runs ParseSize first.
    const long w = std::lround(std::ceil(width * double(dpi) / 96 - 1e-6));
    const long h = std::lround(std::ceil(height * double(dpi) / 96 - 1e-6));
    if (w > 16384 || h > 16384) {
        error = "--dpi " + text + " makes the picture " + std::to_string(w) + "x" +
                std::to_string(h) + " pixels; at most 16384 on a side";
        return false;
    }
    return true;
}

// Turns the values as given into the options, in the order of the usage text.
bool RenderOptions::Check(const Given& given, std::string& error) {
    // For the texts in given, empty stands for an option that was not used: its block is skipped
    // and the member keeps its default.
    if (!given.size.empty() && !ParseSize(given.size, error))
        return false;
    if (!given.dpi.empty() && !ParseDpi(given.dpi, error))
        return false;
    // Presence is tracked apart from the text, so that --tags with an empty value or just "," is
    // reported instead of quietly drawing all columns.
    if (given.tagsGiven) {
        tags = SplitList(given.tags);
        if (tags.empty()) {
            error = "--tags wants a comma-separated list of column names";
            return false;
        }
    }
    // The style is assigned inside the condition, after the test that one was given. Without
    // --markers the default stays, which CheckChart may still replace for an xy chart.
    if (!given.markers.empty() && (markerStyle = MarkerStyleFromName(given.markers)) < 0) {
        error = "unknown marker style '" + given.markers + "'";
        return false;
    }
    if (!given.lineWidth.empty() &&
        (!ToInt(given.lineWidth, lineWidth) || lineWidth < 0 || lineWidth > 50)) {
        error = "--line-width wants a number of pixels from 0 to 50, not '" + given.lineWidth + "'";
        return false;
    }
    if (!given.look.empty()) {
        // Kept in a local so that look never takes the -1 of an unknown name.
        const int id = LookFromName(given.look);
        if (id < 0) {
            error = "unknown look '" + given.look + "' (classic, blue or system)";
            return false;
        }
        look = id;
    }
    // decimal stays 0 when the option is absent. Later checks read a value other than 0 as
    // "--decimal was given", so 0 must not be used for a real choice.
    if (!given.decimal.empty()) {
        if (given.decimal != "point" && given.decimal != "comma") {
            error = "--decimal wants point or comma, not '" + given.decimal + "'";
            return false;
        }
        decimal = given.decimal == "point" ? '.' : ',';
    }
    if (!given.axes.empty() && !ValueAxisPlan::ModeFromName(given.axes, axes)) {
        error = "unknown --axes '" + given.axes + "' (per-tag, shared or by-unit)";
        return false;
    }
    if (given.utc && given.zoneGiven) {
        error = "--utc and --tz each choose the time zone: give one of them";
        return false;
    }
    // Without either option the zone is empty. --utc is no more than a short form of the zone
    // "UTC" from here on.
    zone = given.utc ? "UTC" : given.zone;
    // An empty zone is an error when --tz was written with an empty value, but not when the option
    // is absent; zoneGiven tells the two apart.
    if (given.zoneGiven && (zone.empty() || !KvTimeZone::IsKnown(zone))) {
        error = "--tz: unknown time zone '" + zone +
                "' (a name of the zone database, such as Europe/Berlin or UTC)";
        return false;
    }
    // The chain stops at the first false, so error holds the message of that check and later ones
    // cannot overwrite it. CheckReading comes before CheckChart because the table options in there
    // look at the encoding it sets. CheckDescription is last, after the picture names and folders
    // have passed.
    return CheckReading(given, error) && CheckChart(given, error) &&
           CheckPicture("--output", outputPath, error) &&
           CheckFolder("--save-properties", savePropertiesPath, error) &&
           CheckFolder("--describe", describePath, error) &&
           CheckPicture("--snapshot", snapshotPath, error) && CheckLive(given, error) &&
           CheckDescription(error);
}

bool RenderOptions::IsMqtt() const {
    return KvMqttUrl::IsMqtt(dataPath);
}

// Reads a number followed directly by a unit, or by nothing for seconds: "90s" gives 90, "1.5h"
// 5400, "10min" 600 and "10" 10. Zero, unknown units and results that are not finite are refused.
// seconds may already be overwritten when the result is false.
bool RenderOptions::ParseDuration(const std::string& text, double& seconds) {
    static const std::pair<const char*, double> kUnits[] = {
        {"ms", 0.001}, {"s", 1}, {"sec", 1}, {"min", 60}, {"m", 60}, {"h", 3600}, {"d", 86400}};
    size_t end = 0;
    double number = 0;
    try {
        // stod throws for text without a number and for one out of range; both become a plain
        // false. end receives the position after the number, where the unit starts.
        number = std::stod(text, &end);
    } catch (const std::exception&) {
        return false;
    }
    // stod also takes leading blanks, signs, "inf" and "nan". Asking for a digit at the front
    // refuses them all, and ".5h" too, which has to be written "0.5h".
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    const std::string unit = text.substr(end);
    // A factor of 0 marks a unit that is not known, and the last line refuses it. The unit must
    // match a name entirely: "10 min" leaves " min" with its blank and fails.
    double factor = unit.empty() ? 1.0 : 0.0;
    for (const auto& [name, perUnit] : kUnits)
        if (unit == name)
            factor = perUnit;
    seconds = number * factor;
    return factor > 0 && std::isfinite(seconds) && seconds > 0;
}

// Live data: what --follow, --window, --clock and the MQTT options need and exclude.
bool RenderOptions::CheckLive(const Given& given, std::string& error) {
    const bool mqtt = IsMqtt();
    // The live options are registered for view alone, so render has nothing to check here.
    if (!m_view)
        return true;
    // ParseDuration writes into windowSeconds directly; without --window the default stays. The
    // upper limit is 100 years, in seconds.
    if (!given.window.empty() &&
        (!ParseDuration(given.window, windowSeconds) || windowSeconds > 100 * 365.25 * 86400)) {
        error =
            "--window wants a length of time such as 10min, 90s or 2h, not '" + given.window + "'";
        return false;
    }
    // Names the first option found that needs live data, for the message; nullptr means there is
    // none. The lists further down work the same way, so when several options are out of place,
    // one is reported per run.
    const char* liveOnly = !given.window.empty() ? "--window" : followClock ? "--clock" : nullptr;
    if (!IsLive() && liveOnly != nullptr) {
        error = std::string(liveOnly) + " belongs to live data (--follow, or an mqtt:// URL)";
        return false;
    }
    const char* mqttOnly = !mqttUser.empty()     ? "--mqtt-user"
                           : !mqttCaFile.empty() ? "--mqtt-ca"
                                                 : nullptr;
    if (!mqtt && mqttOnly != nullptr) {
        error = std::string(mqttOnly) + " belongs to an mqtt:// or mqtts:// URL";
        return false;
    }
    if (follow && mqtt) {
        error = "--follow reads a file; an mqtt:// URL is followed without it";
        return false;
    }
    // A histogram needs no mention: CheckKindOptions has already refused it for every view.
    if (IsLive() && (xyChart || customChart)) {
        error = "live data show as a time chart: leave out --chart";
        return false;
    }
    // These options deal with reading a file's columns, times and text, or with chart texts from a
    // file, which a feed of messages does not have. --follow does not rule them out, as it still
    // reads a file.
    const char* fileOnly = given.tagsGiven           ? "--tags"
                           : !timeFormat.empty()     ? "--parse-time"
                           : decimal != 0            ? "--decimal"
                           : !given.encoding.empty() ? "--encoding"
                           : strict                  ? "--strict"
                           : !annotatePath.empty()   ? "--annotate"
                                                     : nullptr;
    if (mqtt && fileOnly != nullptr) {
        error = std::string(fileOnly) + " does not apply to an MQTT feed";
        return false;
    }
    // A fixed time range would contradict a window that moves with the newest samples. --from is
    // named first when both are given.
    if (IsLive() && (!from.empty() || !to.empty())) {
        error = std::string(!from.empty() ? "--from" : "--to") +
                " does not apply to live data: --window sets how much is shown";
        return false;
    }
    // The address is parsed here just to report a malformed one before a window opens. The parts
    // are dropped, and Parse supplies the message.
    if (mqtt) {
        KvMqttUrl url;
        if (!KvMqttUrl::Parse(dataPath, url, error))
            return false;
    }
    return true;
}

// --gaps: auto, none or a length of time.
bool RenderOptions::ParseGaps(const std::string& text) {
    // "auto" and "none" become the two special values of TrendGaps, and any other text must be a
    // length of time, stored in ticks. A length under one tick is refused because the conversion
    // to a whole number would cut it to 0; one of 100 years or more is refused too, which bounds
    // the product before the cast.
    double seconds = 0;
    if (text == "auto" || text == "none")
        gaps = text == "auto" ? TrendGaps::kAutomatic : TrendGaps::kNone;
    else if (ParseDuration(text, seconds) && seconds * KV_TICKS_PER_SECOND >= 1 &&
             seconds < 100 * 365.25 * 86400)
        gaps = static_cast<LONGLONG>(seconds * KV_TICKS_PER_SECOND);
    else
        return false;
    return true;
}

// How the data file is read.
bool RenderOptions::CheckReading(const Given& given, std::string& error) {
    // "words" is refused ahead of the lookup, so it is an error whatever FromName makes of it; the
    // message lists the names a user may give. A known name is stored in quality by the same call.
    if (!given.quality.empty() &&
        (given.quality == "words" || !KvQuality::FromName(given.quality, quality))) {
        error = "--quality wants auto, minus-one, opc-da or opc-ua, not '" + given.quality + "'";
        return false;
    }
    if (!given.uncertain.empty() && given.uncertain != "keep" && given.uncertain != "bad") {
        error = "--uncertain wants keep or bad, not '" + given.uncertain + "'";
        return false;
    }
    // True for "bad" alone; both "keep" and an absent option leave uncertain samples in.
    uncertainAsBad = given.uncertain == "bad";
    using E = KvCsvEncoding::Encoding;
    static const std::pair<const char*, E> kEncodings[] = {
        {"utf-8", E::Utf8},
        {"utf-16", E::Utf16},
        {"windows-1252", E::Windows1252},
        {"latin-1", E::Windows1252}, // its printable characters are Windows-1252's
    };
    // The table has no entry for automatic detection. encoding therefore keeps its default unless
    // the option was used, and CheckTableOptions can tell from a value other than Automatic that
    // --encoding was given.
    if (!given.encoding.empty()) {
        const auto found = std::find_if(std::begin(kEncodings), std::end(kEncodings),
                                        [&](const auto& e) { return given.encoding == e.first; });
        if (found == std::end(kEncodings)) {
            error = "--encoding wants utf-8, utf-16, windows-1252 or latin-1, not '" +
                    given.encoding + "'";
            return false;
        }
        encoding = found->second;
    }
    if (!given.gaps.empty() && !ParseGaps(given.gaps)) {
        error = "--gaps wants auto, none or a duration such as 30min, 2h or 90s, not '" +
                given.gaps + "'";
        return false;
    }
    return true;
}

// The kind of chart and what belongs to the xy chart alone.
bool RenderOptions::CheckChart(const Given& given, std::string& error) {
    // The empty entry stands for --chart not given. It and "trend" leave all three flags below
    // false, which is how a chart over time is recognised.
    static const char* const kinds[] = {"", "trend", "xy", "histogram", "custom"};
    if (std::find(std::begin(kinds), std::end(kinds), given.chart) == std::end(kinds)) {
        error = "--chart wants trend, xy, histogram or custom, not '" + given.chart + "'";
        return false;
    }
    // Set before anything else is judged: the rest of this function, CheckKindOptions,
    // CheckTableOptions and later CheckLive all read these flags.
    xyChart = given.chart == "xy";
    histogramChart = given.chart == "histogram";
    customChart = given.chart == "custom";
    // A negative result means the name is unknown. regression then holds that negative value, but
    // the false result ends the parsing.
    if (!given.regression.empty() &&
        (regression = XYChartSetup::RegressionFromName(given.regression)) < 0) {
        error = "unknown regression '" + given.regression +
                "' (linear, quadratic, inverse, logarithmic, exponential or power)";
        return false;
    }
    // given.gaps is tested and not the member, because an explicit "--gaps auto" does not belong
    // to these charts either.
    if (!given.gaps.empty() && (xyChart || histogramChart || customChart)) {
        error = "--gaps belongs to a chart over time (--chart trend)";
        return false;
    }
    // view never registers --stats, so there it stays at its default and cannot cause this
    // message.
    const char* xyOnly = !master.empty()             ? "--master"
                         : !given.regression.empty() ? "--regression"
                         : stats                     ? "--stats"
                                                     : nullptr;
    if (!xyChart && xyOnly != nullptr) {
        error = std::string(xyOnly) + " belongs to an xy chart (--chart xy)";
        return false;
    }
    if (xyChart && master.empty()) {
        error = "--chart xy needs --master TAG: the column the others are drawn against";
        return false;
    }
    if (!CheckKindOptions(given, error) || !CheckTableOptions(given, error))
        return false;
    // given.markers tells whether the user chose a style: "--markers none" is respected, and only
    // an absent option becomes circles, style 3.
    if (xyChart && given.markers.empty())
        markerStyle = MarkerStyleFromName("circle"); // an xy chart shows its points
    return true;
}

// What belongs to the histogram and to the custom chart.
bool RenderOptions::CheckKindOptions(const Given& given, std::string& error) {
    // Tested before the number itself, so "--bins 2" on a trend is answered with the chart kind it
    // needs and not with the range.
    if (!given.bins.empty() && !histogramChart) {
        error = "--bins belongs to a histogram (--chart histogram)";
        return false;
    }
    // ToInt writes straight into bins, so 2 or 5000 is in the member when it is refused. "10.5" is
    // no whole number and fails as well.
    if (!given.bins.empty() && (!ToInt(given.bins, bins) || bins < 4 || bins > 1000)) {
        error = "--bins wants a whole number from 4 to 1000, not '" + given.bins + "'";
        return false;
    }
    if (histogramChart && m_view) {
        error = "--chart histogram draws with plotvia render, not in a window";
        return false;
    }
    // A custom chart's file has no times.
    const char* timeOnly = !from.empty()              ? "--from"
                           : !to.empty()              ? "--to"
                           : !timeFormat.empty()      ? "--parse-time"
                           : given.utc                ? "--utc"
                           : given.zoneGiven          ? "--tz"
                           : decimal != 0             ? "--decimal"
                           : given.tagsGiven          ? "--tags"
                           : !given.quality.empty()   ? "--quality"
                           : !given.uncertain.empty() ? "--uncertain"
                           : !given.encoding.empty()  ? "--encoding"
                           : strict                   ? "--strict"
                                                      : nullptr;
    if (customChart && timeOnly != nullptr) {
        error = std::string(timeOnly) + " does not apply to a custom chart (--chart custom)";
        return false;
    }
    // By-unit has nothing to group by here. axes was read in Check before this, and only an axes
    // mode of by-unit is refused.
    if (customChart && axes == ValueAxisPlan::Mode::ByUnit) {
        error = "the datasets of a custom chart have no units: --axes shared or per-tag";
        return false;
    }
    return true;
}

// The table options belong to a database, and what reads files does not apply to one.
bool RenderOptions::CheckTableOptions(const Given&, std::string& error) {
    // The form of DATA alone decides between file and database; nothing is opened here.
    const bool database = KvTableUrl::KindOf(dataPath) != KvTableUrl::Kind::None;
    const char* tableOnly = !table.empty()           ? "--table"
                            : !tagColumn.empty()     ? "--tag-column"
                            : !timeColumn.empty()    ? "--time-column"
                            : !valueColumn.empty()   ? "--value-column"
                            : !qualityColumn.empty() ? "--quality-column"
                                                     : nullptr;
    // Without a database a column or table name would have no effect, so it is an error and not
    // passed over in silence.
    if (!database && tableOnly != nullptr) {
        error = std::string(tableOnly) +
                " belongs to a database: DATA as sqlite:PATH or postgresql://USER@HOST/DB";
        return false;
    }
    if (!database)
        return true;
    // --tags, --from and --to are absent from this list because they also make sense for a table.
    // "--chart custom" is on it since its x,y pairs are columns of a file. The encoding and
    // decimal tests depend on both having been converted before CheckChart was called.
    const char* fileOnly = !timeFormat.empty()                              ? "--parse-time"
                           : decimal != 0                                   ? "--decimal"
                           : encoding != KvCsvEncoding::Encoding::Automatic ? "--encoding"
                           : customChart                                    ? "--chart custom"
                           : follow                                         ? "--follow"
                                                                            : nullptr;
    if (fileOnly != nullptr) {
        error = std::string(fileOnly) + " belongs to a file, not to a database table";
        return false;
    }
    // Asked last, so a file option given along with a database is reported before the missing
    // table.
    if (table.empty()) {
        error = "a database needs --table: the table (or view) to draw";
        return false;
    }
    return true;
}

namespace {

// The library's message for an option without its value names the option before a colon.
std::string MismatchMessage(const CLI::ParseError& e) {
    // A message such as "--size: 1 required TEXT missing" becomes "option --size needs a value".
    // Anything without a colon and the word "missing" is passed on as the library wrote it.
    const std::string what = e.what();
    const size_t colon = what.find(':');
    if (colon != std::string::npos && what.find("missing") != std::string::npos)
        return "option " + what.substr(0, colon) + " needs a value";
    return what;
}

} // namespace

// An unknown option, with the other command that takes it or the option nearest to it.
std::string RenderOptions::UnknownOption(const std::string& option, const CLI::App& app) const {
    // Kept by hand: an option that Parse registers for one command alone can be listed here, so
    // that the other command points to it. The short form -o needs its own entry, as the
    // comparison is on the exact text.
    static const char* const kRenderOnly[] = {"-o", "--output", "--stats", "--save-properties"};
    static const char* const kViewOnly[] = {"--snapshot"};
    const auto other = [&](const auto& list) {
        return std::find(std::begin(list), std::end(list), option) != std::end(list);
    };
    // Each command searches the other one's list: "plotvia view -o x.png" is answered with
    // "unknown option -o (plotvia render takes it)".
    if (m_view ? other(kRenderOnly) : other(kViewOnly))
        return "unknown option " + option + " (plotvia " + (m_view ? "render" : "view") +
               " takes it)";
    std::vector<std::string> names;
    // Taken from the registered options, so suggestions always fit the command being parsed. The
    // library keeps long names without their dashes, which is why the dashes are cut from the
    // option below and put back in the message.
    for (const CLI::Option* known : app.get_options())
        for (const std::string& name : known->get_lnames())
            names.push_back(name);
    // For text made of dashes alone find_first_not_of returns npos, and substr would throw for it.
    // Limiting it to the size gives an empty name instead.
    const std::size_t dashes = std::min(option.find_first_not_of('-'), option.size());
    const std::string nearest = KvCsvText::Nearest(option.substr(dashes), names);
    return "unknown option " + option +
           (nearest.empty() ? "" : "; did you mean --" + nearest + "?");
}

bool RenderOptions::Parse(const std::vector<std::string>& args, std::string& error) {
    CLI::App app;
    // Called without arguments this removes the library's own help flag, so that -h can be
    // registered below as an ordinary flag and does not end the parse with an exception.
    app.set_help_flag();
    app.allow_extras(); // unknown arguments are reported below, in our words
    // A repeated option takes its last value: "--dpi 96 --dpi 300" means 300. It has to be set
    // before the first add_option, because options copy these defaults when they are created.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // The options are bound by reference to its fields and to the members, so it must live until
    // the parse is done.
    Given given;
    app.add_option("data", dataPath);
    // The option set depends on the command. An option of the other command is thus unknown to the
    // library and ends up among the extras, where UnknownOption explains it.
    if (m_view) {
        app.add_option("--snapshot", snapshotPath);
        app.add_flag("--follow", follow);
        app.add_option("--window", given.window);
        app.add_flag("--clock", followClock);
        app.add_option("--mqtt-user", mqttUser);
        app.add_option("--mqtt-ca", mqttCaFile);
    } else {
        app.add_option("-o,--output", outputPath);
    }
    app.add_option("--size", given.size);
    app.add_option("--dpi", given.dpi);
    // The handle is kept for its count, which shows after the parse whether the option was used,
    // even with an empty value. The one for --tz serves the same end.
    CLI::Option* tagList = app.add_option("--tags", given.tags);
    app.add_option("--from", from);
    app.add_option("--to", to);
    app.add_flag("--stepped", stepped);
    app.add_option("--markers", given.markers);
    app.add_option("--line-width", given.lineWidth);
    app.add_option("--look", given.look);
    app.add_option("--axes", given.axes);
    app.add_option("--parse-time", timeFormat);
    app.add_option("--decimal", given.decimal);
    app.add_option("--quality", given.quality);
    app.add_option("--uncertain", given.uncertain);
    app.add_option("--encoding", given.encoding);
    app.add_flag("--strict", strict);
    app.add_option("--gaps", given.gaps);
    app.add_flag("--utc", given.utc);
    CLI::Option* zoneOption = app.add_option("--tz", given.zone);
    app.add_option("--title", title);
    // Two flags and not one with a negation, so that giving both can be noticed and refused.
    bool withLegend = false, withoutLegend = false;
    app.add_flag("--legend", withLegend);
    app.add_flag("--no-legend", withoutLegend);
    app.add_option("--annotate", annotatePath);
    app.add_option("--chart", given.chart);
    app.add_option("--master", master);
    app.add_option("--regression", given.regression);
    app.add_option("--bins", given.bins);
    app.add_option("--properties", propertiesPath);
    app.add_option("--table", table);
    app.add_option("--tag-column", tagColumn);
    app.add_option("--time-column", timeColumn);
    app.add_option("--value-column", valueColumn);
    app.add_option("--quality-column", qualityColumn);
    app.add_option("--describe", describePath);
    if (!m_view) {
        app.add_flag("--stats", stats);
        app.add_option("--save-properties", savePropertiesPath);
    }
    app.add_flag("-h,--help", help);
    app.add_flag("--version", version);
    // This overload of parse takes its arguments from the back of the vector, so they are handed
    // over in reverse.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        error = MismatchMessage(e);
        return false;
    }
    // Unknown options are looked for first, so a mistyped one is reported as such and its value is
    // not mistaken for a second data file. A lone "-" is no option and falls through to the test
    // below.
    for (const std::string& extra : app.remaining())
        if (extra.size() > 1 && extra[0] == '-') {
            // Cuts off an attached value, so "--colour=red" is reported as "--colour"; without an
            // equals sign the whole text is kept.
            error = UnknownOption(extra.substr(0, extra.find('=')), app);
            return false;
        }
    if (!app.remaining().empty()) {
        error =
            "more than one data file given ('" + dataPath + "' and '" + app.remaining()[0] + "')";
        return false;
    }
    // Leaves before any checks, so "--help" works without a data file and next to bad values. The
    // caller has to look at help and version before it uses the other options, which are unchecked
    // here.
    if (help || version)
        return true;
    if (withLegend && withoutLegend) {
        error = "--legend and --no-legend cannot both be given";
        return false;
    }
    // With neither flag, legend is left as it was, which keeps "not given" distinct from a choice
    // of on or off.
    if (withLegend || withoutLegend)
        legend = withLegend;
    // The counts are known only after the parse, and Check depends on both, so they are filled in
    // between the two.
    given.tagsGiven = tagList->count() > 0;
    given.zoneGiven = zoneOption->count() > 0;
    if (!Check(given, error))
        return false;
    // Missing files are reported after the checks, so a bad value among the options is named
    // first. view needs no output, since its picture goes to a window.
    if (dataPath.empty()) {
        error = "no data file given";
        return false;
    }
    if (outputPath.empty() && !m_view) {
        error = "no output file given (-o CHART.png)";
        return false;
    }
    return true;
}

bool RenderOptions::ParseView(const std::vector<std::string>& args, std::string& error) {
    // Must be set before Parse, which registers options by it; ParseDpi, CheckKindOptions,
    // CheckLive and UnknownOption also depend on it. Nothing here sets it back, so the object
    // stays a view's from then on.
    m_view = true;
    return Parse(args, error);
}
