// Which columns of a table hold what, found from the table's columns and the names asked for.
// A long table has a tag, a time and a value column (and maybe a quality column), a row per
// sample; a wide table has a time column and a column per tag, each with an optional quality
// column named "<tag>.quality", as in a wide CSV file.
#pragma once

#include "sources/KvSqlConnection.h"
#include "sources/KvTableSettings.h"
#include "sources/KvTimeColumn.h"

#include <string>
#include <vector>

class KvTableLayout {
public:
    struct Column {
        std::string name;
        KvSqlConnection::ColumnType type = KvSqlConnection::ColumnType::Unknown;
        std::string typeName; // as the database writes it
    };
    // Where one tag's samples are: a long table's tag value, or a wide table's columns.
    struct Tag {
        std::string name;
        std::string valueColumn;   // wide: the tag's own column
        std::string qualityColumn; // "" without one
    };

    // Finds the columns of settings among columns. False with error when a column asked for (or the
    // time and value columns every table needs) is missing, or is of a type that cannot be a
    // time, a number or a quality; the message names it and lists the table's columns.
    bool Resolve(const std::vector<Column>& columns, const KvTableSettings& settings,
                 std::string& error);
    // A wide table's tag of that name (the column's name as stored, in any letter case); false
    // when there is none.
    bool FindWideTag(const std::string& name, Tag& tag) const;

    bool wide = false;
    std::string tagColumn;     // long tables
    std::string valueColumn;   // long tables
    std::string qualityColumn; // long tables; "" without one
    std::string timeColumn;
    KvSqlConnection::ColumnType timeType = KvSqlConnection::ColumnType::Unknown;
    // Whether quality cells are words (Good, Bad, Uncertain) rather than numbers.
    bool qualityIsText = false;
    std::vector<Tag> wideTags; // wide tables, in the table's column order

private:
    static const Column* Find(const std::vector<Column>& columns, const std::string& name);
    static std::string List(const std::vector<Column>& columns);
    static bool CanBeNumber(KvSqlConnection::ColumnType type);
    static bool CanBeQuality(KvSqlConnection::ColumnType type);
    static bool CanBeTime(KvSqlConnection::ColumnType type);
};
