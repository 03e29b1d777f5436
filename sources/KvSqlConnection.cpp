/*
 * Builds quoted SQL identifiers, and copies one cell of the current row by asking for its type
 * first and then for the value of that type alone.
 */
#include "sources/KvSqlConnection.h"

std::string KvSqlConnection::QuoteName(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// A dot separates the schema from the table; a name with a dot of its own cannot be named.
std::string KvSqlConnection::QuoteTable(const std::string& table) {
    // The first dot splits: a.b.c becomes "a"."b.c", while x, .x and x. are quoted whole.
    const std::size_t dot = table.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == table.size())
        return QuoteName(table);
    return QuoteName(std::string_view(table).substr(0, dot)) + "." +
           QuoteName(std::string_view(table).substr(dot + 1));
}

KvSqlConnection::Cell KvSqlConnection::Rows::At(int column) const {
    Cell cell;
    cell.type = TypeOf(column);
    switch (cell.type) {
    case Value::Type::Integer:
        cell.integer = Integer(column);
        break;
    case Value::Type::Real:
        cell.real = Real(column);
        break;
    case Value::Type::Text:
        // This is a view, not a copy, so use it before the rows move on.
        cell.text = Text(column);
        break;
    case Value::Type::Null:
        break;
    }
    return cell;
}
