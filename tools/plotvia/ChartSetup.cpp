#include "tools/plotvia/ChartSetup.h"

#include "kvsamples/KvCsvReader.h"
#include "kvtime/KvTimeZone.h"
#include "plotvia/PlotviaHost.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

void DrawProgress(double fraction) {
    const int width = 40;
    const int filled = static_cast<int>(fraction * width + 0.5);
    std::fprintf(stderr, "\rreading [%.*s%*s] %3d%%", filled,
                 "########################################", width - filled, "",
                 static_cast<int>(fraction * 100 + 0.5));
    if (fraction >= 1.0)
        std::fputs("\r\033[K", stderr); // clear the line once done
    std::fflush(stderr);
}

// A file next to the output that a rename can move into place.
std::string TemporaryPath(const std::string& output) {
    return output + ".tmp-" + std::to_string(getpid());
}

} // namespace

// A time given on the command line, in the zone the data is read in (already the process's).
bool ChartSetup::ParseOptionTime(const char* option, const std::string& text, const char* example,
                                 std::optional<LONGLONG>& time) {
    if (text.empty())
        return true;
    LONGLONG parsed = 0;
    if (!KvCsvReader::ParseTime(text, true, parsed) &&
        (m_options.timeFormat.empty() ||
         !KvCsvReader::ParseTime(text, true, parsed, m_options.timeFormat))) {
        m_error = std::string(option) + ": '" + text + "' is not a time (e.g. " + example + ")";
        return false;
    }
    time = parsed;
    return true;
}

bool ChartSetup::ResolveRange(LONGLONG dataStart, LONGLONG dataEnd) {
    std::optional<LONGLONG> from, to;
    if (!ParseOptionTime("--from", m_options.from, "2026-03-02T06:00:00", from) ||
        !ParseOptionTime("--to", m_options.to, "2026-03-02T18:00:00", to))
        return false;
    if (!m_layout.PlanTime(dataStart, dataEnd, from, to)) {
        m_error = !from && !to
                      ? m_options.dataPath + ": the data span no time (fewer than two time stamps)"
                  : from && to ? "the time range is empty: --to must come after --from"
                  : from       ? "--from: '" + m_options.from + "' is not before the last sample"
                               : "--to: '" + m_options.to + "' is not after the first sample";
        return false;
    }
    return true;
}

bool ChartSetup::Load() {
    m_error.clear();
    m_tags.clear();
    KvCsvReader::Options readOptions;
    readOptions.tags = m_options.tags;
    readOptions.timeFormat = m_options.timeFormat;
    if (m_options.decimal != 0)
        readOptions.decimal =
            m_options.decimal == ',' ? KvCsvReader::Decimal::Comma : KvCsvReader::Decimal::Point;
    const std::string& master = m_options.master;
    if (m_options.xyChart && !readOptions.tags.empty() &&
        std::find(readOptions.tags.begin(), readOptions.tags.end(), master) ==
            readOptions.tags.end())
        readOptions.tags.push_back(master); // the x of an xy chart, also when --tags leaves it out
    if (m_showProgress)
        readOptions.progress = DrawProgress;
    KvCsvReader reader(readOptions);
    // Times without an offset, in the file and in --from / --to, are in the chosen zone.
    KvTimeZone::ScopedProcessZone zone(m_options.zone);
    if (!reader.ReadFile(m_options.dataPath, m_tags)) {
        m_error = reader.LastError().ToString();
        return false;
    }
    if (m_tags.empty()) {
        m_error = m_options.dataPath + ": no value columns";
        return false;
    }
    if (m_options.xyChart && std::none_of(m_tags.begin(), m_tags.end(),
                                          [&](const auto& tag) { return tag.name == master; })) {
        m_error = "--master: " + m_options.dataPath + " has no column '" + master + "'";
        return false;
    }
    LONGLONG first = 0, last = 0;
    if (!ChartLayout::DataRange(m_tags, first, last)) {
        m_error = m_options.dataPath + ": no data rows";
        return false;
    }
    std::vector<AnnotationFile::Row> notes;
    if (!m_options.annotatePath.empty() &&
        !AnnotationFile::Read(m_options.annotatePath, notes, m_error))
        return false;
    m_layout.SetNotes(std::move(notes));
    return ResolveRange(first, last);
}

IUnknown* ChartSetup::CreateChart(HWND host) {
    IUnknown* control = host != nullptr ? PlotviaCreateControl(host) : nullptr;
    if (control == nullptr || FAILED(m_layout.Fill(control, m_tags))) {
        if (control != nullptr)
            PlotviaReleaseControl(control);
        m_error = "cannot create the chart";
        return nullptr;
    }
    return control;
}

bool ChartSetup::SavePicture(HWND window, const std::string& path) {
    const std::string temporary = TemporaryPath(path);
    std::error_code ec;
    const bool written = RenderOptions::IsJpegName(path) ? PlotviaSaveWindowJpeg(window, temporary)
                                                         : PlotviaSaveWindowPng(window, temporary);
    if (written) {
        std::filesystem::rename(temporary, path, ec);
        if (!ec)
            return true;
    }
    std::filesystem::remove(temporary, ec);
    return false;
}
