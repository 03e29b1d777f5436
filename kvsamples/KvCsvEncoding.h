// The encodings of CSV files: UTF-8 (with or without a byte-order mark), UTF-16 with a byte-order
// mark (the "Unicode text" spreadsheets write), and Windows-1252 (also read for latin-1, whose
// printable characters it shares). Every text the reader keeps is UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class KvCsvEncoding {
public:
    enum class Encoding {
        Automatic, // a byte-order mark decides; without one UTF-8, and a text that is not valid
                   // UTF-8 is read as Windows-1252
        Utf8,
        Utf16, // little-endian unless a byte-order mark or the text says otherwise
        Windows1252,
    };

    // What the first bytes of a file say: UTF-16 little- or big-endian by a byte-order mark.
    enum class Mark { None, Utf8, Utf16Le, Utf16Be };
    static Mark MarkOf(std::string_view head);

    static bool IsUtf8(std::string_view text);
    static std::string FromWindows1252(std::string_view text);
    // UTF-16 bytes (after any byte-order mark) as UTF-8; false with the offset of the first
    // byte that makes no character (a lone surrogate, an odd last byte).
    static bool FromUtf16(std::string_view bytes, bool bigEndian, std::string& out,
                          std::size_t& badOffset);

    // A text kept from a file (a name, a unit, a cell quoted in a message) as UTF-8, read in
    // encoding (Automatic: as it is when it is valid UTF-8, else as Windows-1252, and then
    // fellBack is set; Utf8: bytes that are no UTF-8 become U+FFFD).
    static std::string Decode(std::string_view text, Encoding encoding, bool& fellBack);
};
