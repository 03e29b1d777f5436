/*
 * Counts the holders of one process-wide window system and chart module, and ties them to a
 * thread. The first Enter starts the module if it is not running and records the calling thread;
 * later ones add to the count after the thread and backend checks. Leave balances an Enter that
 * returned, and the last one stops the module if it was started here.
 */
#include "api/ChartSession.h"

#include "api/ChartFailure.h"
#include "module/KvPlotviaApp.h"
#include "platform/win/Platform.h"
#include "plotvia/PlotviaHost.h"

#include <cstdlib>

namespace {

bool ModuleRuns() {
    return KvGetNeedScooterInfoMessage() != 0;
}

std::string BackendToStart(const std::string& named) {
    if (!named.empty())
        return named;
    const char* chosen = std::getenv("PLOTVIA_BACKEND");
    return chosen != nullptr && *chosen != '\0' ? chosen : "headless";
}

} // namespace

ChartSession& ChartSession::Get() {
    static ChartSession session;
    return session;
}

// With no holders any thread passes, so the next Enter may come from a different one.
void ChartSession::CheckThread() const {
    if (m_holders > 0 && std::this_thread::get_id() != m_owner)
        ChartFailure::Throw(RPC_E_WRONG_THREAD, "plotvia",
                            "a chart is used only on the thread that started the window system");
}

std::string ChartSession::Backend() const {
    return ModuleRuns() ? PlatformBackendName() : std::string();
}

void ChartSession::Enter(const std::string& backend) {
    CheckThread();
    if (m_holders == 0 && !ModuleRuns()) {
        const std::string name = BackendToStart(backend);
        std::string error;
        if (!PlotviaStart(name, &error)) {
            PlotviaStop(); // a failed start leaves the headless system running; nothing stays
            ChartFailure::Throw(E_FAIL, "plotvia",
                                "cannot start the window system '" + name + "': " + error);
        }
        m_startedHere = true;
    } else if (m_holders == 0) {
        m_startedHere = false; // the host's own start: it stops the module itself
    }
    // Checked before the count goes up, so an Enter that throws here needs no Leave.
    if (!backend.empty() && backend != PlatformBackendName()) {
        ChartFailure::Throw(E_UNEXPECTED, "plotvia",
                            "the window system runs '" + PlatformBackendName() + "', not '" +
                                backend + "': choose it before the first chart");
    }
    if (m_holders == 0)
        m_owner = std::this_thread::get_id();
    ++m_holders;
}

void ChartSession::Leave() {
    // A surplus Leave returns here without taking the count below 0.
    if (m_holders == 0 || --m_holders > 0)
        return;
    if (m_startedHere)
        PlotviaStop();
    m_startedHere = false;
}
