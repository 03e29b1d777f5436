// A file another program writes to: hands out the complete lines added since the last call and
// keeps a partly written last line until its end arrives. A file replaced under its name (as
// rotation by renaming does) is read to its end and the new one opened from its start; a file
// truncated and written again is read again from its start, also when it is already longer than
// what was read (the bytes last read are no longer there). A file in UTF-16 (by its byte-order
// mark, or without one when told so) is handed out as UTF-8.
#pragma once

#include "kvsamples/KvCsvEncoding.h"

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

class KvGrowingFile {
public:
    // Lines of one file, each with its line end.
    struct Lines {
        std::string text;
        long firstLine = 1;     // the 1-based number of the first line in its file
        bool restarted = false; // the text starts a file anew (its header comes first)
        bool tooLong = false;   // no text: line firstLine is longer than kLongestLine, left out
        bool fromUtf16 = false; // the file is UTF-16; text is its UTF-8
    };
    static constexpr std::size_t kLongestLine = std::size_t{1} << 20;

    // encoding: Utf16 reads a file without a byte-order mark as UTF-16 too; a mark always decides.
    explicit KvGrowingFile(std::string path,
                           KvCsvEncoding::Encoding encoding = KvCsvEncoding::Encoding::Automatic)
        : m_path(std::move(path)), m_encoding(encoding) {}
    ~KvGrowingFile();
    KvGrowingFile(const KvGrowingFile&) = delete;
    KvGrowingFile& operator=(const KvGrowingFile&) = delete;

    // Opens the file; false with error when it cannot be opened.
    bool Open(std::string& error);
    // Appends to out what was added since the last call: the lines of the file read so far and,
    // after a rotation or truncation, those of the file read anew. False with error when the file
    // cannot be read now (what was read is kept; a later call tries again).
    bool Poll(std::vector<Lines>& out, std::string& error);
    const std::string& Path() const { return m_path; }

private:
    bool ReadRest(std::vector<Lines>& out, bool restarted, bool final, std::string& error);
    // The text of the bytes read (held in m_raw); bytes that make no character yet wait.
    std::string Decode(bool final);
    // Whether the bytes last read still stand where they were read.
    bool SameTail() const;
    void Restart();
    void Close();

    std::string m_path;
    KvCsvEncoding::Encoding m_encoding;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    off_t m_offset = 0;      // bytes read from the open file
    std::string m_pending;   // a last line without its end yet
    bool m_skipping = false; // inside a line too long to keep, up to its end
    long m_linesHanded = 0;  // complete lines handed out of the open file
    std::string m_raw;       // bytes read and not decoded yet
    bool m_sniffed = false;  // the file's first bytes told its encoding
    bool m_utf16 = false;
    bool m_bigEndian = false;
    std::string m_tail; // the last bytes read, up to kTail, to tell a rewritten file
    static constexpr std::size_t kTail = 64;
};
