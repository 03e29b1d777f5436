#include "plotvia/qt/Backend.h"

#include "QtBackend.h"

#include "plotvia/PlotviaHost.h"

namespace plotvia::qt {

void registerBackend() {
    QtBackend::Register();
}

bool start(std::string* error) {
    if (running())
        return true;
    registerBackend();
    if (PlotviaStart(QtBackend::kName, error))
        return true;
    PlotviaStop(); // the window system fell back to headless: leave nothing behind
    return false;
}

bool running() {
    return QtBackend::Running() != nullptr;
}

} // namespace plotvia::qt
