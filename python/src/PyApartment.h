// The one thread the Python module lives on. The chart runs on the thread that started it (its
// user-interface thread), so the module starts the window system on first use, remembers that
// thread and refuses calls from any other with ThreadError instead of letting them touch the
// chart. What Python objects hold on the chart's side is given back on that thread: at once when
// they go there, at the next call there when they go on another thread, and at interpreter exit
// for whatever is still held, before the window system stops.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace py = pybind11;

// Raised (as plotvia.ThreadError) for a call from a thread other than the module's.
class PyThreadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PyApartment {
public:
    // What a hold gives back, in this order at exit: event connections before the windows whose
    // controls they listen to, windows before the references to objects inside them.
    enum class Order { Connection = 0, Window = 1, Reference = 2 };

    static PyApartment& Get();

    // ---- starting ------------------------------------------------------------------------------
    // Starts the window system with the named backend ("headless", "x11"; empty: the one named by
    // PLOTVIA_BACKEND, else headless) on the calling thread, which becomes the module's thread.
    // A running backend may be exchanged for another only while no chart window is open.
    void Start(const std::string& backend);
    // The running backend's name, empty before the start.
    std::string Backend() const;
    bool IsShutDown() const;

    // ---- entries from Python (see PyEntry)
    // ------------------------------------------------------- Starts on first use, refuses other
    // threads and gives back what was let go elsewhere.
    void Enter();
    void Leave();
    // An error raised by a Python callback while the chart was calling it: the chart is told
    // nothing (no exception crosses into it); the outermost entry raises it once it returns.
    void KeepCallbackError(std::exception_ptr error);
    void RaiseKeptError();

    // ---- holds ---------------------------------------------------------------------------------
    std::uint64_t Hold(std::function<void()> closer, Order order);
    // Runs the closer now on the module's thread, later there when called on another one, and
    // never again once it has run (also at exit).
    void Let(std::uint64_t id);
    bool IsHeld(std::uint64_t id) const;
    int OpenWindows() const;

    // At interpreter exit, on the module's thread: gives back every hold in order and stops the
    // window system. Elsewhere it only marks the module shut down (what is held is left to the
    // process's end, since it cannot be touched from here).
    void Shutdown();

private:
    struct Entry {
        std::function<void()> closer;
        Order order;
    };
    void CheckThread() const;
    std::string ThreadName() const;
    void RunLetGo();

    mutable std::mutex m_mutex;
    bool m_started = false;
    bool m_shutDown = false;
    std::string m_backend;
    std::thread::id m_owner;
    std::string m_ownerName;
    int m_depth = 0;
    std::exception_ptr m_kept;
    std::uint64_t m_nextId = 1;
    std::map<std::uint64_t, Entry> m_holds;
    std::vector<std::function<void()>> m_letGo; // closers let go on other threads
};
