// Replacing a file's contents as one step: the new contents go to a temporary file of a name no
// other save (thread or process) uses, which is flushed to disk and renamed over the target (the
// directory flushed too, so that the change survives a crash once the call returns). A
// reader sees the old file or the new one, never an empty or partly written one, and a failed
// save leaves the target as it was and no temporary file behind.
//
// A symbolic link is followed to the file it leads to (which need not exist yet): that file is
// replaced and the link stays a link. A path that leads to anything but a regular file (a
// directory, a device, a pipe) is never replaced: the save fails and leaves it untouched.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// False when the file could not be written: errno tells why, and so does why (when given),
// without the path: "is a directory", "is not a regular file", "No space left on device".
// New files get mode & ~umask.
bool ReplaceFileContents(const std::string& path, std::string_view contents, mode_t mode = 0666,
                         std::string* why = nullptr);

// The file path leads to: through symbolic links (relative ones from their own directory), at
// most 40 of them.
std::string FileBehindLinks(const std::string& path);
