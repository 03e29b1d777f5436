// Whether a file may have changed since the last look. inotify tells it: a watch on the file's
// folder hears of the file written, replaced under its name or created anew. Where inotify is
// missing or refuses the folder, every look counts as a change (polling). Either way a look
// comes at least once a second, for file systems whose changes inotify does not hear of.
#pragma once

#include <cstdint>
#include <string>

class KvFileChanges {
public:
    enum class Mode { Inotify, Polling };

    // Watches path's folder with inotify unless polling is asked for or inotify fails.
    explicit KvFileChanges(const std::string& path, Mode wanted = Mode::Inotify);
    ~KvFileChanges();
    KvFileChanges(const KvFileChanges&) = delete;
    KvFileChanges& operator=(const KvFileChanges&) = delete;

    Mode GetMode() const { return m_fd >= 0 ? Mode::Inotify : Mode::Polling; }
    // True when the file may have changed since the last call that answered true; nowMs is a
    // steady clock's milliseconds.
    bool Changed(std::uint64_t nowMs);

private:
    bool Drain(); // reads the pending events; true when one concerns the file

    int m_fd = -1;
    std::string m_name; // the file's name in its folder
    std::uint64_t m_lastLook = 0;
    bool m_looked = false;
};
