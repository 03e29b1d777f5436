// plotvia: the command a user runs. `plotvia render DATA.csv -o CHART.png` draws process data,
// `plotvia view DATA.csv` shows it in a window.
#include "tools/plotvia/RenderCommand.h"
#include "tools/plotvia/RenderOptions.h"
#include "tools/plotvia/ViewCommand.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// `plotvia view ...`: the arguments after the word "view".
int View(const std::vector<std::string>& args) {
    RenderOptions options;
    std::string error;
    if (!options.ParseView(args, error)) {
        std::fprintf(stderr, "plotvia view: %s\n", error.c_str());
        return ViewCommand::kBadInput;
    }
    if (options.help) {
        std::fputs(RenderOptions::ViewUsageText(), stdout);
        return ViewCommand::kOk;
    }
    ViewCommand command(options);
    command.SetShowProgress(isatty(fileno(stderr)) != 0);
    int status = command.Run();
    if (status != ViewCommand::kOk)
        std::fprintf(stderr, "plotvia view: %s\n", command.Error().c_str());
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "-h" || args[0] == "--help") {
        std::FILE* out = args.empty() ? stderr : stdout;
        std::fputs(RenderOptions::UsageText(), out);
        std::fputs("\n", out);
        std::fputs(RenderOptions::ViewUsageText(), out);
        return args.empty() ? RenderCommand::kBadInput : RenderCommand::kOk;
    }
    if (args[0] == "view")
        return View({args.begin() + 1, args.end()});
    if (args[0] != "render") {
        std::fprintf(stderr, "plotvia: unknown command '%s' (try plotvia --help)\n",
                     args[0].c_str());
        return RenderCommand::kBadInput;
    }
    RenderOptions options;
    std::string error;
    if (!options.Parse({args.begin() + 1, args.end()}, error)) {
        std::fprintf(stderr, "plotvia render: %s\n", error.c_str());
        return RenderCommand::kBadInput;
    }
    if (options.help) {
        std::fputs(RenderOptions::UsageText(), stdout);
        return RenderCommand::kOk;
    }
    RenderCommand command(options);
    command.SetShowProgress(isatty(fileno(stderr)) != 0);
    int status = command.Run();
    if (status != RenderCommand::kOk)
        std::fprintf(stderr, "plotvia render: %s\n", command.Error().c_str());
    return status;
}
