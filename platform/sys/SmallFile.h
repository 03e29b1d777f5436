// Reading a small file whole, with a limit on its size, for the runtime's and the tools' text
// formats (property files, resource modules, the registry file, annotation and dataset files).
// Only a regular file is read: a directory, a device or a pipe is refused before it is opened,
// and the file is opened without blocking, so that a pipe with no writer never hangs the reader.
#pragma once

#include <cstddef>
#include <string>

enum class SmallFileRead { Ok, CannotOpen, NotRegular, TooLarge };

// The whole of the file at path in text. TooLarge when it holds more than maxSize bytes (text is
// then empty). Except for Ok, why (when given) tells what is wrong, without the path: "is a
// directory", "is not a regular file", "cannot open: No such file or directory", "is larger than
// 16 MB".
SmallFileRead ReadSmallFile(const std::string& path, std::size_t maxSize, std::string& text,
                            std::string* why = nullptr);

// Opens a regular file for reading (through symbolic links) without blocking: its descriptor, or
// -1 with why set as for ReadSmallFile and errno telling the cause. With create set a missing
// file is created empty (mode 0600).
int OpenRegularFile(const std::string& path, bool create, std::string* why = nullptr);

// "16 MB", "512 kB", "100 bytes": a size limit as messages state it.
std::string SizeText(std::size_t bytes);
