// plotvia: the command a user runs. `plotvia render DATA.csv -o CHART.png` draws process data.
#include "tools/plotvia/RenderOptions.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "-h" || args[0] == "--help") {
        std::fputs(RenderOptions::UsageText(), args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    if (args[0] != "render") {
        std::fprintf(stderr, "plotvia: unknown command '%s'\n", args[0].c_str());
        return 2;
    }
    RenderOptions options;
    std::string error;
    if (!options.Parse({args.begin() + 1, args.end()}, error)) {
        std::fprintf(stderr, "plotvia render: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(RenderOptions::UsageText(), stdout);
        return 0;
    }
    std::fprintf(stderr, "plotvia render: the chart is not wired in yet\n");
    return 1;
}
