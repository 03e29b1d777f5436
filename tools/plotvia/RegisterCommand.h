// `plotvia register` and `plotvia unregister`: the chart module's self-registration. Writes the
// creatable classes ("Norvane.Plotvia.1", "Norvane.Trend.1", ...) and the type library
// "KvPlotvias" 1.0 into the registry a host reads them from (PLOTVIA_REGISTRY, else the user's
// registry file), or removes them.
#pragma once

#include <string>
#include <vector>

class RegisterCommand {
public:
    // Exit statuses: 0 done, 1 the registry could not be changed, 2 bad input.
    static constexpr int kOk = 0;
    static constexpr int kFailed = 1;
    static constexpr int kBadInput = 2;

    explicit RegisterCommand(bool registering) : m_registering(registering) {}

    // args: what follows the command's word (only -h / --help is known).
    int Run(const std::vector<std::string>& args);
    // What went wrong (for standard error) or what was done (for standard output).
    const std::string& Error() const { return m_error; }
    const std::string& Output() const { return m_output; }
    static const char* UsageText();

private:
    int Fail(int status, std::string message);

    bool m_registering;
    std::string m_error;
    std::string m_output;
};
