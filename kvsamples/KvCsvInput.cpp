/*
 * Serves a window of the CSV bytes, either as a view into the text in memory or read from the file
 * into the caller's buffer.
 */
#include "kvsamples/KvCsvInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

bool KvCsvInput::Read(std::size_t offset, std::size_t length, Buffer& buffer, std::string_view& out,
                      std::string& error) const {
    // Clamping the offset first keeps the subtraction below from wrapping. With 100 bytes, offset
    // 90 and length 20 give 10 bytes; an offset past the end gives an empty view.
    offset = std::min(offset, m_size);
    length = std::min(length, m_size - offset);
    if (m_fd < 0) {
        out = m_text.substr(offset, length);
        return true;
    }
    if (buffer.size < length) {
        buffer.data.reset(new char[length]); // not cleared: read into next
        buffer.size = length;
    }
    std::size_t done = 0;
    while (done < length) {
        // pread takes its own offset and leaves the shared file position alone, which lets threads
        // read through one descriptor. It may return fewer bytes than asked, hence the loop.
        const ssize_t n = ::pread(m_fd, buffer.data.get() + done, length - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? std::string("cannot read: ") + std::strerror(errno)
                          : std::string("cannot read: the file became shorter while reading");
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // The view points into buffer, so the next file read with that buffer overwrites or frees its
    // bytes.
    out = std::string_view(buffer.data.get(), length);
    return true;
}
