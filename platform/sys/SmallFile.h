// Reading a small file whole, with a limit on its size, for the runtime's text formats (property
// files, resource modules).
#pragma once

#include <cstddef>
#include <string>

enum class SmallFileRead { Ok, CannotOpen, TooLarge };

// The whole of the file at path in text. TooLarge as soon as more than maxSize bytes were read
// (text then holds a part only).
SmallFileRead ReadSmallFile(const std::string& path, std::size_t maxSize, std::string& text);
