/*
 * Opens and reads regular files, refusing other kinds of file and contents over a size limit.
 * ReadSmallFile gets its descriptor from OpenRegularFile, which reports failure through -1 and
 * errno, and turns that errno into a SmallFileRead value. Messages for the caller go through Tell,
 * which drops them when no string was given.
 */
#include "platform/sys/SmallFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Tell(std::string* why, std::string text) {
    if (why != nullptr)
        *why = std::move(text);
}

// Why a file of this kind is not read: empty for a regular file.
std::string KindProblem(const struct stat& st) {
    if (S_ISREG(st.st_mode))
        return {};
    return S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file";
}

} // namespace

std::string SizeText(std::size_t bytes) {
    // A larger unit is used only when it divides the size evenly: 1048576 gives "1 MB", 1572864
    // gives "1536 kB" and 1536 gives "1536 bytes".
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + " kB";
    return std::to_string(bytes) + " bytes";
}

int OpenRegularFile(const std::string& path, bool create, std::string* why) {
    struct stat st {};
    // A failed stat is not an error yet: the open below either creates the missing file or
    // supplies the errno for the message.
    if (::stat(path.c_str(), &st) == 0) {
        if (std::string problem = KindProblem(st); !problem.empty()) {
            Tell(why, problem);
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return -1;
        }
    }
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) {
        Tell(why, std::string("cannot open: ") + std::strerror(errno));
        return -1;
    }
    // The name may have been given to something else since the first look.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool directory = S_ISDIR(st.st_mode);
        Tell(why, KindProblem(st).empty() ? "cannot be examined" : KindProblem(st));
        ::close(fd);
        // Set after close, which may change errno itself; ReadSmallFile answers NotRegular on
        // these two values.
        errno = directory ? EISDIR : EINVAL;
        return -1;
    }
    // A regular file: plain blocking reads from here on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

SmallFileRead ReadSmallFile(const std::string& path, std::size_t maxSize, std::string& text,
                            std::string* why) {
    text.clear();
    const int fd = OpenRegularFile(path, false, why);
    if (fd < 0)
        return errno == EISDIR || errno == EINVAL ? SmallFileRead::NotRegular
                                                  : SmallFileRead::CannotOpen;
    struct stat st {};
    const bool measured = ::fstat(fd, &st) == 0;
    SmallFileRead result = SmallFileRead::Ok;
    // A size already over the limit is refused before any read; exactly maxSize bytes still pass.
    if (measured && static_cast<unsigned long long>(st.st_size) > maxSize)
        result = SmallFileRead::TooLarge;
    char buffer[65536];
    while (result == SmallFileRead::Ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal came before any data was read, so the read is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            Tell(why, std::string("cannot read: ") + std::strerror(errno));
            result = SmallFileRead::CannotOpen;
            break;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        // Checked after each chunk, so text runs past the limit by one buffer at most.
        if (text.size() > maxSize) // it grew while being read
            result = SmallFileRead::TooLarge;
    }
    ::close(fd);
    if (result == SmallFileRead::TooLarge) {
        text.clear();
        Tell(why, "is larger than " + SizeText(maxSize));
    }
    return result;
}
