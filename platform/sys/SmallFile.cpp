/*
 * Appends a file to the caller's string block by block until it ends or outgrows the limit.
 */
#include "platform/sys/SmallFile.h"

#include <fstream>

SmallFileRead ReadSmallFile(const std::string& path, std::size_t maxSize, std::string& text) {
    text.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return SmallFileRead::CannotOpen;
    char buffer[4096];
    // The last, shorter block makes read fail, yet gcount still reports its bytes.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > maxSize)
            return SmallFileRead::TooLarge;
    }
    return SmallFileRead::Ok;
}
