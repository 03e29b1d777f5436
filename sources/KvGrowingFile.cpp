#include "sources/KvGrowingFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

KvGrowingFile::~KvGrowingFile() {
    Close();
}

void KvGrowingFile::Restart() {
    m_offset = 0;
    m_pending.clear();
    m_skipping = false;
    m_linesHanded = 0;
    m_raw.clear();
    m_sniffed = false;
    m_utf16 = false;
    m_bigEndian = false;
    m_tail.clear();
}

void KvGrowingFile::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    Restart();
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

std::string KvGrowingFile::Decode(bool final) {
    if (!m_sniffed) {
        if (m_raw.size() < 2 && !final)
            return {}; // a byte-order mark may still be coming
        const KvCsvEncoding::Mark mark = KvCsvEncoding::MarkOf(m_raw);
        m_utf16 = mark == KvCsvEncoding::Mark::Utf16Le || mark == KvCsvEncoding::Mark::Utf16Be;
        m_bigEndian = mark == KvCsvEncoding::Mark::Utf16Be;
        if (m_utf16)
            m_raw.erase(0, 2);
        else if (mark == KvCsvEncoding::Mark::None &&
                 m_encoding == KvCsvEncoding::Encoding::Utf16) {
            m_utf16 = true;
            m_bigEndian = m_raw.size() >= 2 && m_raw[0] == '\0' && m_raw[1] != '\0';
        }
        m_sniffed = true;
    }
    if (!m_utf16)
        return std::move(m_raw);
    // Whole code units, and a pair of surrogates only once both halves are there.
    std::size_t cut = m_raw.size() & ~std::size_t{1};
    if (!final && cut >= 2) {
        const auto a = static_cast<unsigned char>(m_raw[cut - 2]);
        const auto b = static_cast<unsigned char>(m_raw[cut - 1]);
        const unsigned unit = m_bigEndian ? (a << 8) | b : (b << 8) | a;
        if (unit >= 0xD800 && unit <= 0xDBFF)
            cut -= 2;
    }
    if (final)
        cut = m_raw.size();
    std::string text;
    std::string_view rest(m_raw.data(), cut);
    while (!rest.empty()) {
        std::string part;
        std::size_t bad = 0;
        if (KvCsvEncoding::FromUtf16(rest, m_bigEndian, part, bad)) {
            text += part;
            break;
        }
        // What makes no character (a lone surrogate, an odd last byte) reads as U+FFFD.
        KvCsvEncoding::FromUtf16(rest.substr(0, bad), m_bigEndian, part, bad);
        text += part;
        text += "\xEF\xBF\xBD";
        rest.remove_prefix(std::min(rest.size(), bad + 2));
    }
    m_raw.erase(0, cut);
    return text;
}

bool KvGrowingFile::SameTail() const {
    if (m_tail.empty())
        return true;
    std::string now(m_tail.size(), '\0');
    const ssize_t n =
        ::pread(m_fd, now.data(), now.size(), m_offset - static_cast<off_t>(m_tail.size()));
    return n != static_cast<ssize_t>(now.size()) || now == m_tail; // a failed read says nothing
}

// Reads from the offset to the end; the complete lines go out, a last line without its end waits
// (unless final: the file will not grow, and the line goes out as it is).
bool KvGrowingFile::ReadRest(std::vector<Lines>& out, bool restarted, bool final,
                             std::string& error) {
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
        m_raw.append(buffer, static_cast<size_t>(n));
        m_offset += n;
        m_tail.append(buffer, static_cast<size_t>(n));
        if (m_tail.size() > kTail)
            m_tail.erase(0, m_tail.size() - kTail);
    }
    std::string added = Decode(final);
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
        out.push_back(Lines{std::string(), m_linesHanded + 1, restarted, true, m_utf16});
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
            out.push_back(Lines{std::string(), 1, true, false, m_utf16});
        return true;
    }
    Lines lines;
    lines.text = m_pending.substr(0, end + 1);
    lines.firstLine = m_linesHanded + 1;
    lines.restarted = restarted;
    lines.fromUtf16 = m_utf16;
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
    if (::fstat(m_fd, &held) == 0 && (held.st_size < m_offset || !SameTail())) {
        // Truncated and written again from its start: the partial line is gone with it.
        Restart();
        return ReadRest(out, true, false, error);
    }
    return ReadRest(out, false, false, error);
}
