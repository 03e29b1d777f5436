// Splits CSV text into rows of fields: one row a line, blank lines skipped, a CR before the
// line end dropped, fields quoted with '"' ("a ""b""", which may hold delimiters and line
// ends). The text is a window of the input that starts at a row; rows that run past its end
// are asked for again with more text, unless the window reaches the end of the input.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

class KvCsvRows {
public:
    enum class Status {
        Row,   // Fields() holds the next row
        End,   // no more rows in a final window
        More,  // the next row runs past the window: read on from RowStart()
        Error, // ErrorColumn() and ErrorMessage() say what is wrong on Line()
    };

    KvCsvRows(std::string_view window, bool final, char delimiter, long firstLine)
        : m_text(window), m_final(final), m_delimiter(delimiter), m_nextLine(firstLine) {}

    Status Next();

    const std::vector<std::string_view>& Fields() const { return m_fields; }
    long Line() const { return m_line; }         // line of the row (or of the error)
    long NextLine() const { return m_nextLine; } // line after the rows read so far
    std::size_t RowStart() const { return m_rowStart; }
    std::size_t Position() const { return m_pos; } // where the next row starts
    std::string_view Text() const { return m_text; }
    bool Final() const { return m_final; }
    char Delimiter() const { return m_delimiter; }
    long ErrorColumn() const { return m_errorColumn; }
    const std::string& ErrorMessage() const { return m_errorMessage; }

    // After a row read by other means: it ran from Position() to position and took one line.
    void Skip(std::size_t position) {
        m_pos = position;
        ++m_nextLine;
    }

    // Reads the window's rows. fast(p, line, next) may take the row at p on line by other means:
    // true with next set to where it ends. take(rows) takes each row split here: false on an
    // error of its own. Returns End when the window is done, More when its last row runs past
    // it, Error when take failed or a row is malformed (ErrorMessage() set); consumed is where
    // the next window starts and nextLine its line.
    template <class Fast, class Take>
    Status ForEachRow(Fast&& fast, Take&& take, std::size_t& consumed, long& nextLine) {
        while (true) {
            const char* next = nullptr;
            if (m_pos < m_text.size() && fast(m_text.data() + m_pos, m_nextLine, next)) {
                Skip(static_cast<std::size_t>(next - m_text.data()));
                continue;
            }
            const Status status = Next();
            if (status == Status::Row) {
                if (!take(*this))
                    return Status::Error;
                continue;
            }
            consumed = status == Status::More ? m_rowStart : m_text.size();
            nextLine = m_nextLine;
            return status;
        }
    }

private:
    Status Quoted();
    Status Fail(long column, const char* message);

    std::string_view m_text;
    bool m_final;
    char m_delimiter;
    std::size_t m_pos = 0;
    std::size_t m_rowStart = 0;
    long m_line = 0;
    long m_nextLine;
    std::vector<std::string_view> m_fields;
    std::deque<std::string> m_unquoted; // stable: fields point into it
    long m_errorColumn = 0;
    std::string m_errorMessage;
};
