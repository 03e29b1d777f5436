/*
 * Draws the chart off screen and writes it to files. Run loads the data through ChartSetup first,
 * so bad input ends it before the window system starts; then it creates the host window and the
 * chart and saves the picture with its side files. Once PlotviaStart has succeeded, every way out
 * passes PlotviaStop.
 */
#include "tools/plotvia/RenderCommand.h"

#include "plotvia/PlotviaHost.h"
#include "tools/plotvia/ChartSetup.h"

int RenderCommand::Fail(int status, std::string message) {
    m_error = std::move(message);
    return status;
}

int RenderCommand::Run() {
    m_error.clear();
    m_statistics.clear();
    ChartSetup setup(m_options);
    setup.SetShowProgress(m_showProgress);
    setup.SetNoteSink(m_noteSink);
    if (!setup.Load())
        return Fail(kBadInput, setup.Error());
    std::string error;
    if (!PlotviaStart("headless", &error))
        return Fail(kFailed, "cannot start the window system: " + error);
    HWND host = PlotviaCreateHostWindow(m_options.width, m_options.height);
    IUnknown* control = setup.CreateChart(host);
    // No control means nothing to release, just the window system to stop.
    if (control == nullptr) {
        PlotviaStop();
        return Fail(setup.BadInput() ? kBadInput : kFailed, setup.Error());
    }
    // The host holds every chart: one, or a histogram per tag. The properties and the description
    // are saved with the picture: when they cannot be, no picture is left either.
    const auto saveProperties = [&](std::string* why) {
        return (m_options.savePropertiesPath.empty() ||
                SUCCEEDED(PlotviaSaveControlProperties(control, m_options.savePropertiesPath,
                                                       why))) &&
               (m_options.describePath.empty() ||
                ChartSetup::SaveText(setup.Describe(control), m_options.describePath, why));
    };
    bool saved =
        ChartSetup::SavePicture(host, m_options.outputPath, m_options.dpi, &error, saveProperties);
    // The figures come from the control, so they are taken before it is released.
    m_statistics = m_options.stats && saved ? setup.StatisticsText(control) : std::string();
    setup.StopFollowing();
    setup.ReleasePanels();
    PlotviaReleaseControl(control);
    PlotviaStop();
    if (!saved)
        return Fail(kFailed, error);
    return kOk;
}
