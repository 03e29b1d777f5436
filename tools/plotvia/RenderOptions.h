// Command-line options of `plotvia render` and `plotvia view`, parsed from the argument list.
#pragma once

#include "kvsamples/KvCsvEncoding.h"
#include "kvsamples/KvQuality.h"
#include "look/ChartOptions.h"

#include <string>
#include <vector>

namespace CLI {
class App;
}

class RenderOptions : public ChartOptions {
public:
    std::string dataPath;
    std::string outputPath;
    std::vector<std::string> tags;  // empty: every value column
    std::string from;               // empty: from the first sample
    std::string to;                 // empty: to the last sample
    std::string timeFormat;         // --parse-time: strftime-style format of the file's times
    char decimal = 0;               // --decimal: '.' or ','; 0 as the file shows
    std::string annotatePath;       // texts to put on the chart (area,x,y,text rows)
    std::string snapshotPath;       // view: write the first complete picture here and exit
    std::string propertiesPath;     // the chart's stored properties to load before it is filled
    std::string savePropertiesPath; // render: write the chart's stored properties here
    std::string describePath;       // the chart as data (JSON) is written here
    int dpi = 0;                    // --dpi: dots per inch of the picture; 0: the format's own
    // How the data file is read: the quality convention (--quality) and whether uncertain
    // samples count as bad (--uncertain bad).
    KvQuality::Convention quality = KvQuality::Convention::Automatic;
    bool uncertainAsBad = false;
    // --strict: a cell that is no number, or a row out of time order, is an error.
    bool strict = false;
    KvCsvEncoding::Encoding encoding = KvCsvEncoding::Encoding::Automatic; // --encoding
    // A table of a database (dataPath "sqlite:PATH" or "postgresql://..."), and its columns
    // where their names are not the defaults.
    std::string table;
    std::string tagColumn, timeColumn, valueColumn, qualityColumn;
    // --stats prints the figures of each column of an xy chart (render only).
    bool stats = false;
    // view: live data. --follow shows a CSV file that is still being written; an mqtt:// or
    // mqtts:// URL as the data subscribes to its topics. Either follows the newest data in a
    // window of windowSeconds (--window), ending at the newest sample or at the current time
    // (--clock). The MQTT user is --mqtt-user (the password comes from PLOTVIA_MQTT_PASSWORD,
    // never from the command line) and --mqtt-ca a CA file for TLS.
    bool follow = false;
    double windowSeconds = 600;
    bool followClock = false;
    std::string mqttUser;
    std::string mqttCaFile;
    bool IsMqtt() const;
    bool IsLive() const { return follow || IsMqtt(); }
    bool help = false;
    bool version = false;

    // Parses the arguments that follow the word "render". Returns false and a message on error.
    bool Parse(const std::vector<std::string>& args, std::string& error);
    // The same for the arguments that follow "view": no output file, --snapshot instead.
    bool ParseView(const std::vector<std::string>& args, std::string& error);

    // The marker style for a name ("circle", "empty-square", ...) or a number 0..13; -1 if none.
    static int MarkerStyleFromName(const std::string& name);
    // The look for a name ("classic", "blue", "system") or its number; -1 if unknown.
    static int LookFromName(const std::string& name);
    // True when the picture file's extension is one the commands write (.png, .jpg, .jpeg,
    // .pdf, .svg, .ps).
    static bool IsPictureName(const std::string& path);
    // True for .jpg and .jpeg (any letter case).
    static bool IsJpegName(const std::string& path);
    // The smallest --size a chart reads at.
    static constexpr int kMinWidth = 320;
    static constexpr int kMinHeight = 200;
    // A length of time: a number and a unit (ms, s, min, h, d), "10min", "90s"; a number alone
    // is seconds. False for anything else or a length not above 0.
    static bool ParseDuration(const std::string& text, double& seconds);
    static const char* UsageText();
    static const char* ViewUsageText();
    static const char* VersionText();

private:
    // The values as given, checked and converted by Check once every argument is read.
    struct Given {
        std::string size;
        std::string dpi;
        std::string tags;
        bool tagsGiven = false; // an empty list is refused, not taken as "every column"
        std::string markers;
        std::string lineWidth;
        std::string look;
        std::string zone;
        std::string axes;
        std::string decimal;
        bool utc = false;
        bool zoneGiven = false;
        std::string chart;
        std::string regression;
        std::string bins;
        std::string quality;
        std::string uncertain;
        std::string encoding;
        std::string gaps;
        std::string window;
    };
    bool CheckReading(const Given& given, std::string& error);
    bool ParseGaps(const std::string& text);
    bool CheckKindOptions(const Given& given, std::string& error);
    bool CheckTableOptions(const Given& given, std::string& error);
    bool CheckChart(const Given& given, std::string& error);
    bool Check(const Given& given, std::string& error);
    bool ParseSize(const std::string& text, std::string& error);
    bool CheckDescription(std::string& error) const;
    bool ParseDpi(const std::string& text, std::string& error);
    bool CheckPicture(const char* option, const std::string& path, std::string& error) const;
    static bool CheckFolder(const char* option, const std::string& path, std::string& error);
    std::string UnknownOption(const std::string& option, const CLI::App& app) const;
    bool CheckLive(const Given& given, std::string& error);

    bool m_view = false;
};
