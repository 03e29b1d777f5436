/*
 * Splits quote-free lines with memchr into views straight on the window; a line that holds a quote
 * goes to the character-by-character path, which copies each quoted field into a reused string.
 * The read position moves past a row only once that row is complete, so a row cut off by the
 * window's end can be read again with more text. Fields are valid only until the next row is read,
 * and while the window's text lives.
 */
#include "kvsamples/KvCsvRows.h"

#include <cstring>

KvCsvRows::Status KvCsvRows::Fail(long column, const char* message) {
    m_errorColumn = column;
    m_errorMessage = message;
    return Status::Error;
}

KvCsvRows::Status KvCsvRows::Next() {
    const char* data = m_text.data();
    const char* textEnd = data + m_text.size();
    while (m_pos < m_text.size()) {
        const char* begin = data + m_pos;
        const char* nl = static_cast<const char*>(std::memchr(begin, '\n', textEnd - begin));
        m_rowStart = m_pos;
        // The line may go on in the next window. Nothing has been counted yet, so the caller can
        // simply resume at m_rowStart.
        if (nl == nullptr && !m_final)
            return Status::More;
        const char* end = nl ? nl : textEnd;
        m_line = m_nextLine;
        // Only the first physical line is searched, which is enough: a row can span lines only
        // through a quote opened on it.
        if (std::memchr(begin, '"', end - begin))
            return Quoted();
        m_pos = (nl ? nl + 1 : textEnd) - data;
        ++m_nextLine;
        if (end > begin && end[-1] == '\r')
            --end;
        if (end == begin)
            continue; // blank line
        m_fields.clear();
        const char* p = begin;
        while (true) {
            // An empty remainder still makes a field: "a,,b" gives three and "a," gives two.
            const char* d = static_cast<const char*>(std::memchr(p, m_delimiter, end - p));
            m_fields.emplace_back(p, (d ? d : end) - p);
            if (!d)
                break;
            p = d + 1;
        }
        return Status::Row;
    }
    // All rows are used up, so the next window starts right after them.
    m_rowStart = m_pos;
    return m_final ? Status::End : Status::More;
}

// The slow path for rows with quotes, which may span lines.
KvCsvRows::Status KvCsvRows::Quoted() {
    m_fields.clear();
    const long firstLine = m_nextLine;
    // Takes back the line ends counted inside quotes, since the row will be read again from its
    // start.
    auto more = [&] {
        m_nextLine = firstLine;
        return Status::More;
    };
    std::size_t used = 0;
    const char* textEnd = m_text.data() + m_text.size();
    const char* p = m_text.data() + m_pos;
    while (true) {
        if (p < textEnd && *p == '"') {
            // Growing a deque at its end does not move its strings, so views of earlier fields in
            // this row hold.
            if (used == m_unquoted.size())
                m_unquoted.emplace_back();
            std::string& field = m_unquoted[used++];
            field.clear();
            ++p;
            while (true) {
                if (p == textEnd) {
                    if (!m_final)
                        return more();
                    return Fail(static_cast<long>(m_fields.size() + 1),
                                "unterminated quoted field");
                }
                if (*p == '"') {
                    if (p + 1 == textEnd && !m_final)
                        return more(); // a doubled quote may follow
                    if (p + 1 < textEnd && p[1] == '"') {
                        field += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                // Line ends inside quotes stay in the field but count, so later rows report their
                // true line.
                if (*p == '\n')
                    ++m_nextLine;
                field += *p++;
            }
            m_fields.emplace_back(field);
        } else {
            const char* start = p;
            while (p < textEnd && *p != m_delimiter && *p != '\n' && *p != '"')
                ++p;
            if (p < textEnd && *p == '"')
                return Fail(static_cast<long>(m_fields.size() + 1),
                            "quote inside an unquoted field");
            std::string_view field(start, p - start);
            if (!field.empty() && field.back() == '\r' && (p == textEnd || *p == '\n'))
                field.remove_suffix(1);
            m_fields.push_back(field);
        }
        if (p < textEnd && *p == '\r' && (p + 1 == textEnd || p[1] == '\n'))
            ++p;
        if (p == textEnd && !m_final)
            return more();
        if (p == textEnd || *p == '\n')
            break;
        // The field is already in m_fields here, so its size is the 1-based column without adding
        // one.
        if (*p != m_delimiter)
            return Fail(static_cast<long>(m_fields.size()), "text after a closing quote");
        ++p;
    }
    m_pos = (p == textEnd ? p : p + 1) - m_text.data();
    ++m_nextLine;
    return Status::Row;
}
