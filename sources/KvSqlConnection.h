// One connection to a database that the table sources read: a statement runs with its values
// bound as parameters (never written into the text), and its rows are read cell by cell. SQLite
// files and PostgreSQL servers implement it; errors carry the database's own message.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KvSqlConnection {
public:
    // A parameter or a cell.
    struct Value {
        enum class Type { Null, Integer, Real, Text };
        Type type = Type::Null;
        long long integer = 0;
        double real = 0.0;
        std::string text;

        static Value Int(long long v) {
            Value x;
            x.type = Type::Integer;
            x.integer = v;
            return x;
        }
        static Value Real(double v) {
            Value x;
            x.type = Type::Real;
            x.real = v;
            return x;
        }
        static Value Text(std::string v) {
            Value x;
            x.type = Type::Text;
            x.text = std::move(v);
            return x;
        }
    };

    // One cell as read: its storage and its value in that storage.
    struct Cell {
        Value::Type type = Value::Type::Null;
        long long integer = 0;
        double real = 0.0;
        std::string_view text;
    };

    // What kind of data a result column holds, as far as the database tells.
    enum class ColumnType { Unknown, Integer, Real, Text, Timestamp, TimestampZone, Other };

    // The rows of one statement; Next moves to the first row, then to each next one.
    class Rows {
    public:
        virtual ~Rows() = default;
        // False after the last row, and on an error (then Error() says it).
        virtual bool Next() = 0;
        virtual const std::string& Error() const = 0;
        virtual int Columns() const = 0;
        virtual std::string Name(int column) const = 0;
        // The type the database declares for the column (for a table's own columns).
        virtual ColumnType Declared(int column) const = 0;
        // The name of that type as the database writes it ("timestamp with time zone", "REAL").
        virtual std::string DeclaredName(int column) const = 0;
        // Of the current row's cell: Null, Integer, Real or Text (a database that sends every
        // cell as text answers by the column's declared type).
        virtual Value::Type TypeOf(int column) const = 0;
        virtual long long Integer(int column) const = 0;
        virtual double Real(int column) const = 0;
        virtual std::string_view Text(int column) const = 0;
        // The cell of the current row.
        Cell At(int column) const;
    };

    virtual ~KvSqlConnection() = default;
    // Runs sql with params bound to its placeholders (Placeholder(1), ...). Null with error set
    // when the statement cannot run.
    virtual std::unique_ptr<Rows> Query(const std::string& sql, const std::vector<Value>& params,
                                        std::string& error) = 0;
    // The placeholder of the n-th parameter (1-based): "?1" or "$1".
    virtual std::string Placeholder(int n) const = 0;
    // Where a statement reads a whole table of a schema: "schema"."table" for "schema.table".
    static std::string QuoteTable(const std::string& table);
    // A name quoted as an identifier: "name", with any " doubled.
    static std::string QuoteName(std::string_view name);
};
