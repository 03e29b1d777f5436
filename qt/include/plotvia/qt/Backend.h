// The window system on Qt, for programs that start it themselves. A ChartWidget needs none of
// this: it starts the window system on Qt when it is made.
//
// The "qt" backend shows the chart's own windows (tool tips, message boxes) as Qt windows, runs
// the chart's timers on Qt's clock and its drag and zoom loops inside Qt's event loop, so that
// the application never blocks. Everything runs on the thread of the QApplication.
#pragma once

#include <string>

namespace plotvia::qt {

// Makes "qt" a window-system backend that PlotviaStart("qt") and PLOTVIA_BACKEND=qt can choose.
void registerBackend();

// Starts the window system on Qt and the chart module, unless they run on Qt already. Windows of
// another backend that was running are destroyed. Needs a QApplication on this thread: false with
// the reason in *error otherwise.
bool start(std::string* error = nullptr);

// True when the window system runs on Qt.
bool running();

} // namespace plotvia::qt
