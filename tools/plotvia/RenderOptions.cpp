#include "tools/plotvia/RenderOptions.h"

#include <charconv>

namespace {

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

bool ToInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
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

int RenderOptions::MarkerStyleFromName(const std::string& name) {
    int number = 0;
    if (ToInt(name, number))
        return number >= 0 && number <= 13 ? number : -1;
    for (int i = 0; i <= 13; ++i)
        if (name == kMarkerNames[i])
            return i;
    return -1;
}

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
    "  --tags A,B,...        draw only these columns, in this order\n"                             \
    "  --from TIME           start of the time range (default: first sample)\n"                    \
    "  --to TIME             end of the time range (default: last sample)\n"                       \
    "                        TIME as 2026-03-02T06:00:00 or 2026-03-02\n"                          \
    "  --stepped             hold each value until the next sample\n"                              \
    "  --markers STYLE       a marker at every sample: square, diamond, circle,\n"                 \
    "                        up-triangle, down-triangle, plus, x, empty-square,\n"                 \
    "                        empty-diamond, empty-circle, empty-up-triangle,\n"                    \
    "                        empty-down-triangle, star or none (default none)\n"                   \
    "  --line-width N        line width in pixels (default 0: thinnest)\n"                         \
    "  --look LOOK           colour look: classic, blue or system (default: the\n"                 \
    "                        user's setting)\n"                                                    \
    "  -h, --help            show this text\n"

const char* RenderOptions::UsageText() {
    return "usage: plotvia render DATA.csv -o CHART.png [options]\n"
           "\n"
           "Draws one trend per value column of DATA.csv and writes the chart as a PNG.\n"
           "\n"
           "options:\n"
           "  -o, --output FILE     the PNG to write (required)\n"
           "  --size WxH            picture size in pixels (default "
           "800x600)\n" PLOTVIA_CHART_OPTIONS;
}

const char* RenderOptions::ViewUsageText() {
    return "usage: plotvia view DATA.csv [options]\n"
           "\n"
           "Shows one trend per value column of DATA.csv in a window on the X display\n"
           "(DISPLAY; PLOTVIA_BACKEND chooses another window system). Close the window,\n"
           "or press q or Escape, to quit.\n"
           "\n"
           "options:\n"
           "  --size WxH            window client size in pixels (default 800x600)\n"
           "  --snapshot FILE       write the window's first complete picture as a PNG\n"
           "                        and exit\n" PLOTVIA_CHART_OPTIONS;
}

#undef PLOTVIA_CHART_OPTIONS

bool RenderOptions::TakeValue(const std::vector<std::string>& args, size_t& i, std::string& value,
                              std::string& error) {
    if (i + 1 >= args.size()) {
        error = "option " + args[i] + " needs a value";
        return false;
    }
    value = args[++i];
    return true;
}

bool RenderOptions::ParseSize(const std::string& text, std::string& error) {
    size_t x = text.find_first_of("xX");
    int w = 0;
    int h = 0;
    if (x == std::string::npos || !ToInt(text.substr(0, x), w) || !ToInt(text.substr(x + 1), h) ||
        w < 16 || h < 16 || w > 16384 || h > 16384) {
        error = "--size wants WIDTHxHEIGHT between 16 and 16384 pixels, not '" + text + "'";
        return false;
    }
    width = w;
    height = h;
    return true;
}

bool RenderOptions::ParseOne(const std::vector<std::string>& args, size_t& i, std::string& error) {
    const std::string& arg = args[i];
    std::string value;
    if (arg == "-h" || arg == "--help") {
        help = true;
        return true;
    }
    if (arg == "--stepped") {
        stepped = true;
        return true;
    }
    if (arg.size() > 1 && arg[0] == '-' && !TakeValue(args, i, value, error))
        return false;
    if ((arg == "-o" || arg == "--output") && !m_view) {
        outputPath = value;
    } else if (arg == "--snapshot" && m_view) {
        snapshotPath = value;
    } else if (arg == "--size") {
        return ParseSize(value, error);
    } else if (arg == "--tags") {
        tags = SplitList(value);
        if (tags.empty()) {
            error = "--tags wants a comma-separated list of column names";
            return false;
        }
    } else if (arg == "--from") {
        from = value;
    } else if (arg == "--to") {
        to = value;
    } else if (arg == "--markers") {
        markerStyle = MarkerStyleFromName(value);
        if (markerStyle < 0) {
            error = "unknown marker style '" + value + "'";
            return false;
        }
    } else if (arg == "--line-width") {
        if (!ToInt(value, lineWidth) || lineWidth < 0 || lineWidth > 50) {
            error = "--line-width wants a number of pixels from 0 to 50, not '" + value + "'";
            return false;
        }
    } else if (arg == "--look") {
        int id = LookFromName(value);
        if (id < 0) {
            error = "unknown look '" + value + "' (classic, blue or system)";
            return false;
        }
        look = id;
    } else {
        error = "unknown option " + arg;
        return false;
    }
    return true;
}

bool RenderOptions::ParseView(const std::vector<std::string>& args, std::string& error) {
    m_view = true;
    return Parse(args, error);
}

bool RenderOptions::Parse(const std::vector<std::string>& args, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() > 1 && arg[0] == '-') {
            if (!ParseOne(args, i, error))
                return false;
        } else if (dataPath.empty()) {
            dataPath = arg;
        } else {
            error = "more than one data file given ('" + dataPath + "' and '" + arg + "')";
            return false;
        }
    }
    if (help)
        return true;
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
