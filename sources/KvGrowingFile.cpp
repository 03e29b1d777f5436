#include "sources/KvGrowingFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

KvGrowingFile::~KvGrowingFile() {
    Close();
}

void KvGrowingFile::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_offset = 0;
    m_pending.clear();
    m_skipping = false;
    m_linesHanded = 0;
}

bool KvGrowingFile::Open(std::string& error) {
    Close();
    m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        error = m_path + ": cannot open: " + std::strerror(errno);
        Close();
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = m_path + ": cannot follow: not a regular file";
        Close();
        return false;
    }
    m_device = st.st_dev;
    m_inode = st.st_ino;
    return true;
}

// Reads from the offset to the end; the complete lines go out, a last line without its end waits
// (unless final: the file will not grow, and the line goes out as it is).
bool KvGrowingFile::ReadRest(std::vector<Lines>& out, bool restarted, bool final,
                             std::string& error) {
    std::string added;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::pread(m_fd, buffer, sizeof buffer, m_offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = m_path + ": cannot read: " + std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        added.append(buffer, static_cast<size_t>(n));
        m_offset += n;
    }
    if (m_skipping) {
        // The rest of a line too long to keep goes, up to its end.
        const size_t end = added.find('\n');
        if (end == std::string::npos)
            return true;
        added.erase(0, end + 1);
        m_skipping = false;
        ++m_linesHanded;
    }
    m_pending += added;
    const size_t firstEnd = m_pending.find('\n');
    if ((firstEnd == std::string::npos ? m_pending.size() : firstEnd) > kLongestLine) {
        // A line no reader takes: said once, and never held whole.
        out.push_back(Lines{std::string(), m_linesHanded + 1, restarted, true});
        restarted = false;
        if (firstEnd == std::string::npos) {
            m_pending.clear();
            m_skipping = true;
            return true;
        }
        m_pending.erase(0, firstEnd + 1);
        ++m_linesHanded;
    }
    size_t end = m_pending.rfind('\n');
    if (final && !m_pending.empty() && end != m_pending.size() - 1) {
        m_pending += '\n';
        end = m_pending.size() - 1;
    }
    if (end == std::string::npos) {
        if (restarted)
            out.push_back(Lines{std::string(), 1, true, false});
        return true;
    }
    Lines lines;
    lines.text = m_pending.substr(0, end + 1);
    lines.firstLine = m_linesHanded + 1;
    lines.restarted = restarted;
    for (char c : lines.text)
        m_linesHanded += c == '\n';
    m_pending.erase(0, end + 1);
    out.push_back(std::move(lines));
    return true;
}

bool KvGrowingFile::Poll(std::vector<Lines>& out, std::string& error) {
    if (m_fd < 0 && !Open(error))
        return false;
    struct stat now {
    }, held{};
    const bool named = ::stat(m_path.c_str(), &now) == 0;
    if (named && (now.st_dev != m_device || now.st_ino != m_inode)) {
        // Replaced: what the old file holds still counts, then the new one from its start.
        std::string ignored;
        ReadRest(out, false, true, ignored);
        if (!Open(error))
            return false;
        return ReadRest(out, true, false, error);
    }
    if (::fstat(m_fd, &held) == 0 && held.st_size < m_offset) {
        // Truncated and written again from its start: the partial line is gone with it.
        m_offset = 0;
        m_pending.clear();
        m_skipping = false;
        m_linesHanded = 0;
        return ReadRest(out, true, false, error);
    }
    return ReadRest(out, false, false, error);
}
