/*
 * Reads a CSV file into one shared list of times and, per tag, values and optional qualities at
 * the same row indexes, then looks up values by time. Load first maps the header's columns to tags
 * and uses that map for the unit line and the data rows. It appends without clearing, so it
 * expects a fresh object, and after a failure the rows read so far remain and may be incomplete.
 */
#include "ProcessFile.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
bool Fail(std::string* error, const std::string& path, int line, const std::string& what) {
    *error = path + ": line " + std::to_string(line) + ": " + what;
    return false;
}
} // namespace

bool ProcessFile::Load(const std::string& path, std::string* error) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = path + ": " + file.errorString().toStdString();
        return false;
    }
    QStringList header = QString::fromUtf8(file.readLine()).trimmed().split(',');
    if (header.size() < 2 || header.front() != "time")
        return Fail(error, path, 1, "the first column must be \"time\", then one per tag");
    // For each column: the tag it belongs to, and whether it holds qualities.
    std::vector<std::pair<int, bool>> columns;
    for (int c = 1; c < header.size(); ++c) {
        QString name = header[c];
        // A quality column must come after its own tag's column, before another tag starts;
        // otherwise it becomes a tag itself. The header "time,TI101,TI101.quality" gives the
        // columns (0, false) and (0, true). The 8 is the length of ".quality".
        if (name.endsWith(".quality") && !tags.empty() &&
            name.chopped(8).toStdString() == tags.back().name) {
            columns.emplace_back(static_cast<int>(tags.size()) - 1, true);
            continue;
        }
        tags.push_back(ProcessTag{name.toStdString(), {}, {}, {}});
        columns.emplace_back(static_cast<int>(tags.size()) - 1, false);
    }
    for (int line = 2; !file.atEnd(); ++line) {
        QStringList cells = QString::fromUtf8(file.readLine()).trimmed().split(',');
        if (cells.size() == 1 && cells.front().isEmpty())
            continue;
        if (line == 2 && cells.front() == "unit") {
            // The unit line may be shorter or longer than the header, so both sizes bound the
            // loop.
            for (int c = 1; c < cells.size() && c < header.size(); ++c)
                if (!columns[static_cast<std::size_t>(c) - 1].second)
                    tags[static_cast<std::size_t>(columns[static_cast<std::size_t>(c) - 1].first)]
                        .unit = cells[c].toStdString();
            continue;
        }
        // With equal counts, the index c + 1 below stays inside cells for every mapped column.
        if (cells.size() != header.size())
            return Fail(error, path, line,
                        "has " + std::to_string(cells.size()) + " cells, not " +
                            std::to_string(header.size()));
        QDateTime at = QDateTime::fromString(cells.front(), Qt::ISODate);
        if (!at.isValid())
            return Fail(error, path, line,
                        "column 1: \"" + cells.front().toStdString() + "\" is no ISO time");
        // Text without a zone parses as local time. Setting the zone keeps the clock reading, so
        // 12:00 means 12:00 UTC on any machine.
        at.setTimeZone(QTimeZone::utc());
        times.push_back(static_cast<double>(at.toMSecsSinceEpoch()) / 1000.0);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const QString& cell = cells[static_cast<int>(c) + 1];
            ProcessTag& tag = tags[static_cast<std::size_t>(columns[c].first)];
            bool ok = true;
            if (columns[c].second) {
                // The tag's value for this row is already stored, as its column comes first, so
                // resizing to that length makes back() this row's quality.
                tag.quality.resize(tag.values.size(), -1);
                tag.quality.back() = cell.isEmpty() ? -1 : cell.toInt(&ok);
            } else {
                // An empty cell leaves ok true: a gap is accepted as NaN, while unreadable text
                // fails below.
                tag.values.push_back(cell.isEmpty() ? std::numeric_limits<double>::quiet_NaN()
                                                    : cell.toDouble(&ok));
            }
            if (!ok)
                return Fail(error, path, line,
                            "column " + std::to_string(c + 2) + ": \"" + cell.toStdString() +
                                "\" is no number");
        }
    }
    if (times.empty())
        return Fail(error, path, 2, "no samples");
    return true;
}

double ProcessFile::ValueAt(const ProcessTag& tag, double unixSeconds) const {
    // The search needs times in ascending order, and Load keeps the file's order. With times 10,
    // 20, 30, asking for 20 finds 30 and steps back to index 1; asking for 5 finds the beginning
    // and gives NaN.
    auto after = std::upper_bound(times.begin(), times.end(), unixSeconds);
    if (after == times.begin())
        return std::numeric_limits<double>::quiet_NaN();
    auto i = static_cast<std::size_t>(after - times.begin() - 1);
    // A tag without qualities counts as good throughout; otherwise a quality other than -1 hides
    // the value as NaN.
    bool good = tag.quality.empty() || tag.quality[i] == -1;
    return good ? tag.values[i] : std::numeric_limits<double>::quiet_NaN();
}
