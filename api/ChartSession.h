// The window system and chart module behind plotvia::Session and plotvia::Chart: started on first
// use when nothing runs yet (on the calling thread, which becomes theirs), kept while anything
// holds it, and stopped when the last holder goes, unless the host started it itself.
#pragma once

#include <string>
#include <thread>

class ChartSession {
public:
    static ChartSession& Get();

    // Holds the module, starting it with the named backend (empty: PLOTVIA_BACKEND, else
    // headless) when nothing runs. Throws plotvia::Error when it cannot start, when it runs
    // another backend than the one named, or on another thread than the module's.
    void Enter(const std::string& backend);
    void Leave();
    // Throws plotvia::Error (RPC_E_WRONG_THREAD) on any thread but the module's.
    void CheckThread() const;
    std::string Backend() const;

private:
    ChartSession() = default;

    int m_holders = 0;
    bool m_startedHere = false; // false while the host's own PlotviaStart runs the module
    std::thread::id m_owner;
};
