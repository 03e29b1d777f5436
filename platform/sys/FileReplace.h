// Replacing a file's contents as one step: the new contents go to a temporary file of a name no
// other save (thread or process) uses, which is flushed to disk and renamed over the target (the
// directory flushed too, so that the change survives a crash once the call returns). A
// reader sees the old file or the new one, never an empty or partly written one, and a failed
// save leaves the target as it was and no temporary file behind.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// False when the file could not be written (errno tells why). New files get mode & ~umask.
bool ReplaceFileContents(const std::string& path, std::string_view contents, mode_t mode = 0666);
