// plotvia: the command a user runs. `plotvia render DATA.csv -o CHART.png` draws process data,
// `plotvia view DATA.csv` shows it in a window, `plotvia register` / `unregister` write the
// chart's classes into the registry or remove them, `plotvia --version` names the version.
#include "tools/plotvia/RegisterCommand.h"
#include "tools/plotvia/RenderCommand.h"
#include "tools/plotvia/RenderOptions.h"
#include "tools/plotvia/ViewCommand.h"

#include <cstdio>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace {

// `plotvia render ...` or `plotvia view ...`: the arguments after the command's word.
template <class Command> int RunCommand(const std::vector<std::string>& args) {
    // One body serves both commands, so each must offer the same constructor, setters, Run and
    // Error; what differs hangs on this constant, known at compile time.
    constexpr bool view = std::is_same_v<Command, ViewCommand>;
    const char* name = view ? "plotvia view" : "plotvia render";
    RenderOptions options;
    std::string error;
    // A failed parse ends the command with the bad input status before version or help is looked
    // at.
    if (!(view ? options.ParseView(args, error) : options.Parse(args, error))) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return Command::kBadInput;
    }
    if (options.version) {
        std::fputs(RenderOptions::VersionText(), stdout);
        return Command::kOk;
    }
    if (options.help) {
        std::fputs(view ? RenderOptions::ViewUsageText() : RenderOptions::UsageText(), stdout);
        return Command::kOk;
    }
    Command command(options);
    // Progress is asked for only when standard error is a terminal, so messages sent to a file or
    // pipe stay free of it.
    command.SetShowProgress(isatty(fileno(stderr)) != 0);
    command.SetNoteSink(
        [name](const std::string& note) { std::fprintf(stderr, "%s: %s\n", name, note.c_str()); });
    int status = command.Run();
    if (status != Command::kOk)
        std::fprintf(stderr, "%s: %s\n", name, command.Error().c_str());
    // ViewCommand has no Statistics, so this must be decided at compile time: a plain if would
    // still compile the call for it and fail. For render the text is printed whatever the status.
    if constexpr (!view)
        std::fputs(command.Statistics().c_str(), stdout);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--version") {
        std::fputs(RenderOptions::VersionText(), stdout);
        return RenderCommand::kOk;
    }
    // The same text serves two cases: asked for, it goes to standard output with status 0; with no
    // arguments at all it counts as an error and goes to standard error with the bad input status.
    if (args.empty() || args[0] == "-h" || args[0] == "--help") {
        std::FILE* out = args.empty() ? stderr : stdout;
        std::fputs(RenderOptions::UsageText(), out);
        std::fputs("\n", out);
        std::fputs(RenderOptions::ViewUsageText(), out);
        std::fputs("\n", out);
        std::fputs(RegisterCommand::UsageText(), out);
        return args.empty() ? RenderCommand::kBadInput : RenderCommand::kOk;
    }
    if (args[0] == "register" || args[0] == "unregister") {
        RegisterCommand command(args[0] == "register");
        const int status = command.Run({args.begin() + 1, args.end()});
        if (status != RegisterCommand::kOk)
            std::fprintf(stderr, "plotvia %s: %s\n", args[0].c_str(), command.Error().c_str());
        // Printed after a failure too, so the output gathered up to then is not lost.
        std::fputs(command.Output().c_str(), stdout);
        return status;
    }
    if (args[0] == "view")
        return RunCommand<ViewCommand>({args.begin() + 1, args.end()});
    if (args[0] == "render")
        return RunCommand<RenderCommand>({args.begin() + 1, args.end()});
    std::fprintf(stderr, "plotvia: unknown command '%s' (try plotvia --help)\n", args[0].c_str());
    return RenderCommand::kBadInput;
}
