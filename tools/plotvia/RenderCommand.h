// `plotvia render`: reads process data from a CSV file, draws one trend per value column on a
// headless chart control and writes the picture (PNG or JPEG). It is written to a temporary file
// beside the output and renamed into place, so a failure never leaves a half-written file.
#pragma once

#include "tools/plotvia/RenderOptions.h"

#include <functional>
#include <string>

class RenderCommand {
public:
    // Exit statuses: 0 done, 1 the picture could not be made or written, 2 bad input.
    static constexpr int kOk = 0;
    static constexpr int kFailed = 1;
    static constexpr int kBadInput = 2;

    explicit RenderCommand(RenderOptions options) : m_options(std::move(options)) {}

    // Shows a progress bar on standard error while the file loads (when it is a terminal).
    void SetShowProgress(bool show) { m_showProgress = show; }
    // Told each note on the data as it is read (for standard error).
    void SetNoteSink(std::function<void(const std::string&)> sink) { m_noteSink = std::move(sink); }
    int Run();
    // What went wrong, for the message on standard error (empty after success).
    const std::string& Error() const { return m_error; }
    // With --stats, the figures of each trend (for standard output), after a successful run.
    const std::string& Statistics() const { return m_statistics; }

private:
    int Fail(int status, std::string message);

    RenderOptions m_options;
    bool m_showProgress = false;
    std::function<void(const std::string&)> m_noteSink;
    std::string m_error;
    std::string m_statistics;
};
