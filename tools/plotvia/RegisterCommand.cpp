/*
 * Registers or removes the chart's classes and type library, as m_registering says. Run handles
 * the arguments, starts the chart module without a display, calls the matching entry point, stops
 * the module and turns the status into an exit code. The text for the user is left in m_output or,
 * through Fail, in m_error.
 */
#include "tools/plotvia/RegisterCommand.h"

#include "platform/sys/RegistryStore.h"
#include "plotvia/PlotviaHost.h"

#include <cstdio>

namespace {

std::string Hex(HRESULT hr) {
    // "0x", eight digits and the terminator take 11 characters. The unsigned cast prints a
    // failing, negative status as its usual eight hex digits.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

std::string Where() {
    const RegistryStore& store = RegistryStore::Instance();
    return store.IsMemoryOnly() ? "the registry in memory (PLOTVIA_REGISTRY=memory)"
                                : store.FilePath();
}

} // namespace

const char* RegisterCommand::UsageText() {
    return "usage: plotvia register\n"
           "       plotvia unregister\n"
           "\n"
           "Writes the chart's creatable classes (Norvane.Plotvia.1 and the others) and\n"
           "its type library KvPlotvias 1.0 into the registry, so that hosts create them\n"
           "by name, or removes them again. The registry is the file PLOTVIA_REGISTRY\n"
           "names, else ~/.config/plotvia/registry.\n";
}

int RegisterCommand::Fail(int status, std::string message) {
    m_error = std::move(message);
    return status;
}

int RegisterCommand::Run(const std::vector<std::string>& args) {
    // Cleared first so that a second Run does not show the texts of the one before.
    m_error.clear();
    m_output.clear();
    // The first argument decides: "--help" prints the usage, and anything else is refused even
    // when "--help" follows it.
    for (const std::string& arg : args) {
        if (arg == "-h" || arg == "--help") {
            m_output = UsageText();
            return kOk;
        }
        return Fail(kBadInput, "unexpected argument '" + arg + "' (try --help)");
    }
    std::string error;
    if (!PlotviaStart("headless", &error))
        return Fail(kFailed, "cannot start the chart module: " + error);
    const HRESULT hr = m_registering ? DllRegisterServer() : DllUnregisterServer();
    PlotviaStop();
    // Why the registry file took no change, when it did not: "FILE: is not a regular file".
    const std::string& writeError = RegistryStore::Instance().WriteError();
    // Tested before the status codes, because a registry file that cannot be written explains the
    // failure better than the number does.
    if (FAILED(hr) && !writeError.empty())
        return Fail(kFailed, std::string(m_registering ? "cannot register the chart's classes: "
                                                       : "cannot remove the chart's classes: ") +
                                 writeError);
    const std::string where = Where();
    // This status concerns the type library alone; other failures are reported below as a class's.
    if (hr == SELFREG_E_TYPELIB)
        return Fail(kFailed, m_registering
                                 ? "the type library KvPlotvias 1.0 could not be written to " +
                                       where + " (" + Hex(hr) + ")"
                                 : "the type library KvPlotvias 1.0 is not registered in " + where +
                                       " (" + Hex(hr) + ")");
    if (FAILED(hr))
        return Fail(kFailed, std::string("a class could not be ") +
                                 (m_registering ? "registered in " : "removed from ") + where +
                                 " (" + Hex(hr) + ")");
    m_output = m_registering
                   ? "registered the chart's classes and the type library KvPlotvias 1.0 in " +
                         where + "\n"
                   : "removed the chart's classes and the type library KvPlotvias 1.0 from " +
                         where + "\n";
    return kOk;
}
