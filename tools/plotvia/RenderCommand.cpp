#include "tools/plotvia/RenderCommand.h"

#include "include/plotvia/PlotviaHost.h"
#include "tools/plotvia/ChartSetup.h"

int RenderCommand::Fail(int status, std::string message) {
    m_error = std::move(message);
    return status;
}

int RenderCommand::Run() {
    m_error.clear();
    ChartSetup setup(m_options);
    setup.SetShowProgress(m_showProgress);
    if (!setup.Load())
        return Fail(kBadInput, setup.Error());
    std::string error;
    if (!PlotviaStart("headless", &error))
        return Fail(kFailed, "cannot start the window system: " + error);
    HWND host = PlotviaCreateHostWindow(m_options.width, m_options.height);
    IUnknown* control = setup.CreateChart(host);
    if (control == nullptr) {
        PlotviaStop();
        return Fail(kFailed, setup.Error());
    }
    bool saved =
        ChartSetup::SavePicture(PlotviaGetControlWindow(control), m_options.outputPath, &error);
    PlotviaReleaseControl(control);
    PlotviaStop();
    if (!saved)
        return Fail(kFailed, error);
    return kOk;
}
