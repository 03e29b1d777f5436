// The bytes a CSV reader parses: text already in memory, or a file read in windows at given
// offsets, so a large file is never held whole and threads can read chunks of it at once.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class KvCsvInput {
public:
    // Memory a thread reads the file into, kept from one window to the next.
    struct Buffer {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
    };

    explicit KvCsvInput(std::string_view text) : m_text(text), m_size(text.size()) {}
    // A regular file of the given size, open for reading (the caller closes it).
    KvCsvInput(int fd, std::size_t size) : m_fd(fd), m_size(size) {}

    std::size_t Size() const { return m_size; }
    // The bytes from offset on, at most length of them: a view of the text, or of buffer filled
    // from the file. False with a message when the file cannot be read. Safe to call from
    // several threads with buffers of their own.
    bool Read(std::size_t offset, std::size_t length, Buffer& buffer, std::string_view& out,
              std::string& error) const;

private:
    std::string_view m_text;
    int m_fd = -1;
    std::size_t m_size = 0;
};
