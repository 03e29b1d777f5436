/*
 * Writes new contents to a uniquely named neighbour of the target, flushes them, and renames that
 * file over the target. Symbolic links are resolved first, so the temporary file sits in the
 * directory of the real file and the rename stays within one directory. A failure after the
 * temporary file exists removes it again and reports the error that stopped the save.
 */
#include "platform/sys/FileReplace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens a new temporary file next to path; the name holds the process and a per-process count,
// and O_EXCL makes sure no other save holds it (a left-over of an earlier process is skipped).
int CreateTemporary(const std::string& path, mode_t mode, std::string& temp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // A name already taken is worth another try; a different error would just come back.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A write may take part of the data: with 60 of 100 bytes accepted, 40 remain for the next
        // turn.
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The rename itself reaches the disk with its directory.
void SyncDirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : path.substr(0, slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the rename has already happened, so a failure here does not fail the save.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::string FileBehindLinks(const std::string& path) {
    std::string file = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        // A missing file ends the walk too, so a dangling link yields the name it points to.
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        // One byte more than the reported length, so that a full buffer reveals a target that may
        // be cut short.
        std::string next(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(file.c_str(), next.data(), next.size());
        if (n <= 0 || static_cast<size_t>(n) >= next.size())
            break;
        next.resize(static_cast<size_t>(n));
        const auto slash = file.rfind('/');
        // A relative target counts from the link's own directory: a/link leading to ../b gives
        // a/../b.
        file = next.front() == '/' || slash == std::string::npos ? next
                                                                 : file.substr(0, slash + 1) + next;
    }
    return file;
}

bool ReplaceFileContents(const std::string& path, std::string_view contents, mode_t mode,
                         std::string* why) {
    const auto fail = [why](int error, const char* text) {
        if (why != nullptr)
            *why = text != nullptr ? text : std::strerror(error);
        errno = error;
        return false;
    };
    const std::string file = FileBehindLinks(path);
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? fail(EISDIR, "is a directory")
                                   : fail(EINVAL, "is not a regular file");
    std::string temp;
    const int fd = CreateTemporary(file, mode, temp);
    if (fd < 0)
        return fail(errno, nullptr);
    const bool written = WriteAll(fd, contents) && ::fsync(fd) == 0;
    // Saved at once, because close and unlink may overwrite errno.
    int error = errno;
    const bool closed = ::close(fd) == 0;
    if (written && !closed)
        error = errno;
    if (written && closed && std::rename(temp.c_str(), file.c_str()) == 0) {
        SyncDirectoryOf(file);
        return true;
    }
    if (written && closed)
        error = errno;
    ::unlink(temp.c_str());
    return fail(error, nullptr);
}
