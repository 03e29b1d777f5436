/*
 * Ties the window system to one thread and keeps the list of closers that give back what Python
 * holds on the chart's side. A call goes through Enter, which starts the system if needed, checks
 * the thread and runs closers queued by other threads, and ends with Leave; m_depth counts the
 * nesting, so a callback's error waits for the outermost call. The mutex guards the holds, the
 * queue and the shutdown mark, and closers run outside it because they may come back here.
 */
#include "PyApartment.h"

#include "plotvia/PlotviaHost.h"

#include <algorithm>
#include <cstdlib>

PyApartment& PyApartment::Get() {
    // A pointer, so no destructor runs at process exit, when closers or a kept Python error could
    // no longer be destroyed properly.
    static PyApartment* apartment = new PyApartment; // lives to the process's end
    return *apartment;
}

std::string PyApartment::ThreadName() const {
    try {
        return py::module_::import("threading")
            .attr("current_thread")()
            .attr("name")
            .cast<std::string>();
    } catch (const py::error_already_set&) {
        // The name only serves messages, so a failed lookup must not replace the error being
        // reported.
        return "?";
    }
}

void PyApartment::CheckThread() const {
    if (std::this_thread::get_id() == m_owner)
        return;
    throw PyThreadError("plotvia was called from thread '" + ThreadName() +
                        "', but its charts live on thread '" + m_ownerName +
                        "', which started the module: make every plotvia call from that thread");
}

void PyApartment::Start(const std::string& requested) {
    std::string backend = requested;
    if (backend.empty()) {
        const char* named = std::getenv("PLOTVIA_BACKEND");
        backend = named != nullptr && *named != '\0' ? named : "headless";
    }
    {
        // The lock ends with this block: OpenWindows below takes the same non-recursive mutex and
        // would deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_shutDown)
            throw std::runtime_error("plotvia has shut down");
    }
    if (m_started) {
        CheckThread();
        // An empty request was resolved above, so it does not mean "keep what runs": after
        // start('x11'), start() with PLOTVIA_BACKEND unset asks for headless.
        if (backend == m_backend)
            return;
        const int open = OpenWindows();
        if (open > 0)
            throw std::runtime_error("plotvia already runs the " + m_backend +
                                     " window system with " + std::to_string(open) +
                                     " chart window(s) open; choose the window system with "
                                     "plotvia.start('" +
                                     backend + "') before the first chart");
        PlotviaStop();
        // Cleared before the new start, so if that fails the next Enter tries again.
        m_started = false;
    }
    std::string error;
    if (!PlotviaStart(backend, &error)) {
        PlotviaStop(); // a failed start leaves the headless system running; nothing stays
        throw std::runtime_error("plotvia cannot start the window system '" + backend +
                                 "': " + error);
    }
    m_started = true;
    m_backend = backend;
    m_owner = std::this_thread::get_id();
    m_ownerName = ThreadName();
}

std::string PyApartment::Backend() const {
    return m_started ? m_backend : std::string();
}

bool PyApartment::IsShutDown() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shutDown;
}

void PyApartment::Enter() {
    if (IsShutDown())
        throw std::runtime_error("plotvia has shut down (the interpreter is exiting)");
    if (!m_started)
        Start(std::string());
    CheckThread();
    RunLetGo();
    // Counted last: an entry that throws above leaves the depth as it was and needs no Leave.
    ++m_depth;
}

void PyApartment::Leave() {
    if (--m_depth == 0 && m_kept) {
        // The call itself failed as well: its error is the one raised; report this one here.
        m_kept = nullptr;
        PySys_WriteStderr("plotvia: an event callback also raised an error, shown above\n");
    }
}

void PyApartment::KeepCallbackError(std::exception_ptr error) {
    if (!m_kept)
        m_kept = std::move(error); // the first one; later ones are usually its consequences
}

void PyApartment::RaiseKeptError() {
    // Must run before Leave, while the outermost call still counts as depth 1. At depth 2, inside
    // a callback, the error stays kept.
    if (m_depth != 1 || !m_kept)
        return;
    std::exception_ptr error = std::move(m_kept);
    m_kept = nullptr;
    std::rethrow_exception(error);
}

std::uint64_t PyApartment::Hold(std::function<void()> closer, Order order) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::uint64_t id = m_nextId++;
    m_holds.emplace(id, Entry{std::move(closer), order});
    return id;
}

void PyApartment::Let(std::uint64_t id) {
    std::function<void()> closer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_holds.find(id);
        if (it == m_holds.end())
            return; // given back already (at exit)
        // Taken out and erased before it runs, so a second Let with this id finds nothing.
        closer = std::move(it->second.closer);
        m_holds.erase(it);
        if (std::this_thread::get_id() != m_owner) {
            m_letGo.push_back(std::move(closer));
            return;
        }
    }
    if (closer)
        closer();
}

bool PyApartment::IsHeld(std::uint64_t id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_holds.count(id) != 0;
}

int PyApartment::OpenWindows() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(std::count_if(m_holds.begin(), m_holds.end(), [](const auto& h) {
        return h.second.order == Order::Window;
    }));
}

void PyApartment::RunLetGo() {
    std::vector<std::function<void()>> closers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Swapped out under the lock and run after it, so a closer may itself call Hold or Let.
        closers.swap(m_letGo);
    }
    for (auto& closer : closers)
        if (closer)
            closer();
}

void PyApartment::Shutdown() {
    std::vector<Entry> entries;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_shutDown)
            return;
        // Set before any closer runs, so Enter refuses new calls from here on.
        m_shutDown = true;
        for (auto& [id, entry] : m_holds)
            entries.push_back(std::move(entry));
        m_holds.clear();
    }
    if (!m_started || std::this_thread::get_id() != m_owner)
        return;
    RunLetGo();
    // The entries come in id order, which is the order of creation, and the stable sort keeps it
    // within a kind: window 1, reference 2, connection 3, window 4 are closed as 3, 1, 4, 2.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    for (Entry& entry : entries)
        if (entry.closer)
            entry.closer();
    RunLetGo();
    PlotviaStop();
    m_started = false;
}
