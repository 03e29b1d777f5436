// What `plotvia render` and `plotvia view` share: reading the process data named by the options,
// working out the time range, and filling a chart control with one trend per value column.
#pragma once

#include "kvsamples/KvSampleTypes.h"
#include "platform/ole/IUnknown.h"
#include "tools/plotvia/RenderOptions.h"

#include <filesystem>
#include <string>
#include <vector>

class ChartSetup {
public:
    explicit ChartSetup(const RenderOptions& options) : m_options(options) {}

    // Shows a progress bar on standard error while the file loads.
    void SetShowProgress(bool show) { m_showProgress = show; }
    // Reads the data file and resolves --from / --to. False with Error() on bad input.
    bool Load();
    // Creates a chart control filling host and gives it the loaded trends (their samples move
    // into the chart, so call it once per Load). Null when the control cannot be made; the caller
    // gives the control back with PlotviaReleaseControl.
    IUnknown* CreateChart(HWND host);
    const std::string& Error() const { return m_error; }

    // Writes the window as a PNG through a temporary file beside path, so a failure never leaves
    // a half-written file. A symbolic link is followed to the file it leads to (the link stays);
    // a path that is there but not a regular file is refused. False with *error on failure.
    static bool SavePicture(HWND window, const std::string& path, std::string* error = nullptr);

private:
    static std::filesystem::path FileBehind(const std::string& path);
    bool ResolveRange(LONGLONG dataStart, LONGLONG dataEnd);

    const RenderOptions& m_options;
    bool m_showProgress = false;
    std::vector<KvTagSamples> m_tags;
    LONGLONG m_from = 0;
    LONGLONG m_to = 0;
    std::string m_error;
};
