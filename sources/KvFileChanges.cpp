/*
 * Answers whether a followed file is worth another look, from inotify events on its folder and
 * from the time since the last look. The constructor sets up the watch, and a failure on the way
 * leaves m_fd at -1, which from then on stands for polling. Changed is the entry point: it empties
 * the event queue through Drain and restarts the quiet period each time it answers true.
 */
#include "sources/KvFileChanges.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kLongestQuiet = 1000; // ms between looks at the latest

} // namespace

KvFileChanges::KvFileChanges(const std::string& path, Mode wanted) {
    const std::filesystem::path file(path);
    m_name = file.filename().string();
    if (wanted != Mode::Inotify)
        return;
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    std::string folder = file.parent_path().string();
    if (folder.empty())
        folder = ".";
    const uint32_t events = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM |
                            IN_DELETE | IN_ATTRIB;
    if (inotify_add_watch(m_fd, folder.c_str(), events) < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

KvFileChanges::~KvFileChanges() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool KvFileChanges::Drain() {
    bool concerned = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return concerned; // EAGAIN: nothing more for now
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const bool named = event->len > 0 && m_name == event->name;
            // An overflow loses events: look at the file in any case.
            concerned |= named || (event->mask & IN_Q_OVERFLOW) != 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

bool KvFileChanges::Changed(std::uint64_t nowMs) {
    const bool due = !m_looked || nowMs - m_lastLook >= kLongestQuiet;
    // Drain is asked before due, so pending events are read even when the time alone would answer
    // true; left queued, they would cause a needless second look.
    const bool changed = m_fd < 0 || Drain() || due;
    if (changed) {
        m_lastLook = nowMs;
        m_looked = true;
    }
    return changed;
}
