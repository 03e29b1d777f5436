// Command-line options of `plotvia render` and `plotvia view`, parsed from the argument list.
#pragma once

#include <optional>
#include <string>
#include <vector>

class RenderOptions {
public:
    std::string dataPath;
    std::string outputPath;
    int width = 800;
    int height = 600;
    std::vector<std::string> tags; // empty: every value column
    std::string from;              // empty: from the first sample
    std::string to;                // empty: to the last sample
    bool stepped = false;
    int markerStyle = 0; // 0: no markers
    int lineWidth = 0;
    std::optional<int> look;
    std::string snapshotPath; // view: write the first complete picture here and exit
    bool help = false;

    // Parses the arguments that follow the word "render". Returns false and a message on error.
    bool Parse(const std::vector<std::string>& args, std::string& error);
    // The same for the arguments that follow "view": no output file, --snapshot instead.
    bool ParseView(const std::vector<std::string>& args, std::string& error);

    // The marker style for a name ("circle", "empty-square", ...) or a number 0..13; -1 if none.
    static int MarkerStyleFromName(const std::string& name);
    // The look for a name ("classic", "blue", "system") or its number; -1 if unknown.
    static int LookFromName(const std::string& name);
    static const char* UsageText();
    static const char* ViewUsageText();

private:
    bool ParseOne(const std::vector<std::string>& args, size_t& i, std::string& error);
    bool TakeValue(const std::vector<std::string>& args, size_t& i, std::string& value,
                   std::string& error);
    bool ParseSize(const std::string& text, std::string& error);

    bool m_view = false;
};
