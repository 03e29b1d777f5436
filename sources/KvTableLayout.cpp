/*
 * Turns the columns of a table and the names in the settings into a layout: which column is the
 * time, and where tags, values and quality codes are. Resolve does the work and fills the public
 * fields, using Find for names and the CanBe checks for types. A table where a tag column is found
 * is long; without one, and with none asked for, it is wide and its number columns become tags.
 * FindWideTag then looks among the tags Resolve collected, so it has nothing to find before
 * Resolve has run.
 */
#include "sources/KvTableLayout.h"

#include <cctype>

namespace {

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    // The sizes are equal here, so b can be indexed by i. The cast keeps bytes above 127 from
    // reaching tolower as negative values, for which its behaviour is undefined.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

const char* kQualitySuffix = ".quality";

bool EndsWithQuality(const std::string& name) {
    const std::string suffix = kQualitySuffix;
    // The name must be longer than the suffix: "flow.quality" matches, but a column named just
    // ".quality" does not, as no tag name would be left before it.
    return name.size() > suffix.size() &&
           SameName(name.substr(name.size() - suffix.size()), suffix);
}

} // namespace

// An exact match anywhere wins over a match in another letter case, so with columns "Time" and
// "time" a search for "time" gives the second. The result points into columns and lasts only as
// long as that vector is unchanged.
const KvTableLayout::Column* KvTableLayout::Find(const std::vector<Column>& columns,
                                                 const std::string& name) {
    for (const Column& c : columns)
        if (c.name == name)
            return &c;
    for (const Column& c : columns)
        if (SameName(c.name, name))
            return &c;
    return nullptr;
}

std::string KvTableLayout::List(const std::vector<Column>& columns) {
    std::string list;
    for (const Column& c : columns)
        list += (list.empty() ? "" : ", ") + c.name;
    return list;
}

bool KvTableLayout::CanBeNumber(KvSqlConnection::ColumnType type) {
    using T = KvSqlConnection::ColumnType;
    // Unknown passes because a database may declare no type for a column; the cells then have to
    // show what they hold.
    return type == T::Integer || type == T::Real || type == T::Unknown;
}

bool KvTableLayout::CanBeQuality(KvSqlConnection::ColumnType type) {
    using T = KvSqlConnection::ColumnType;
    return type == T::Integer || type == T::Real || type == T::Text || type == T::Unknown;
}

bool KvTableLayout::CanBeTime(KvSqlConnection::ColumnType type) {
    return type != KvSqlConnection::ColumnType::Other;
}

// Fields are filled as columns are found, so after false the layout may be partly set and must not
// be used.
bool KvTableLayout::Resolve(const std::vector<Column>& columns, const KvTableSettings& settings,
                            std::string& error) {
    auto missing = [&](const char* option, const std::string& name) {
        error = std::string(option) + " " + name +
                ": the table has no such column (its columns: " + List(columns) + ")";
        return false;
    };
    auto wrongType = [&](const Column& c, const char* what) {
        error = "column " + c.name + " is of type " + c.typeName + ", which cannot be " + what;
        return false;
    };
    const std::string timeName = settings.timeColumn.empty() ? "time" : settings.timeColumn;
    const Column* time = Find(columns, timeName);
    if (time == nullptr)
        return missing("--time-column", timeName);
    if (!CanBeTime(time->type))
        return wrongType(*time, "a time");
    timeColumn = time->name;
    timeType = time->type;

    // A missing default "tag" column means a wide table, while a missing column that was asked for
    // by name is an error.
    const Column* tag = Find(columns, settings.tagColumn.empty() ? "tag" : settings.tagColumn);
    if (tag == nullptr && !settings.tagColumn.empty())
        return missing("--tag-column", settings.tagColumn);
    wide = tag == nullptr;
    if (!wide) {
        tagColumn = tag->name;
        const std::string valueName = settings.valueColumn.empty() ? "value" : settings.valueColumn;
        const Column* value = Find(columns, valueName);
        if (value == nullptr)
            return missing("--value-column", valueName);
        if (!CanBeNumber(value->type))
            return wrongType(*value, "a number");
        valueColumn = value->name;
        const Column* quality =
            Find(columns, settings.qualityColumn.empty() ? "quality" : settings.qualityColumn);
        if (quality == nullptr && !settings.qualityColumn.empty())
            return missing("--quality-column", settings.qualityColumn);
        if (quality != nullptr) {
            if (!CanBeQuality(quality->type))
                return wrongType(*quality, "a quality");
            qualityColumn = quality->name;
            qualityIsText = quality->type == KvSqlConnection::ColumnType::Text;
        }
        return true;
    }
    if (!settings.valueColumn.empty() || !settings.qualityColumn.empty()) {
        error = std::string(settings.valueColumn.empty() ? "--quality-column" : "--value-column") +
                ": the table has no tag column, so it is wide: a column per tag (its columns: " +
                List(columns) + ")";
        return false;
    }
    // Every column that can hold numbers is a tag; its quality column is "<tag>.quality".
    for (const Column& c : columns) {
        // The time is recognised by its address, which works because Find returned a pointer into
        // this same vector. A ".quality" column is skipped even when no column bears its tag's
        // name.
        if (&c == time || EndsWithQuality(c.name) || !CanBeNumber(c.type))
            continue;
        Tag t;
        t.name = c.name;
        t.valueColumn = c.name;
        if (const Column* q = Find(columns, c.name + kQualitySuffix)) {
            if (!CanBeQuality(q->type))
                return wrongType(*q, "a quality");
            t.qualityColumn = q->name;
            qualityIsText |= q->type == KvSqlConnection::ColumnType::Text;
        }
        wideTags.push_back(t);
    }
    if (wideTags.empty()) {
        error = "the table has neither a tag column nor columns of numbers (its columns: " +
                List(columns) + ")";
        return false;
    }
    return true;
}

bool KvTableLayout::FindWideTag(const std::string& name, Tag& tag) const {
    // Same order as in Find: the exact name first, then any letter case, so that two columns
    // differing only in case can both be reached.
    for (const Tag& t : wideTags)
        if (t.name == name) {
            tag = t;
            return true;
        }
    for (const Tag& t : wideTags)
        if (SameName(t.name, name)) {
            tag = t;
            return true;
        }
    return false;
}
