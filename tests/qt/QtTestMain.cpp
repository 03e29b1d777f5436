// The main of the Qt tests: a QApplication on the platform CTest names (QT_QPA_PLATFORM offscreen
// or xcb), the qt backend known by name, then the tests. Without an X display the xcb run skips
// (exit code 77), or fails under PLOTVIA_REQUIRE_ALL.
#include "plotvia/qt/Backend.h"
#include "tests/RequireAll.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    if (platform && std::string(platform) == "xcb" && (!display || !*display)) {
        std::fprintf(stderr, "no X display for the xcb platform%s\n",
                     PlotviaRequireAll() ? " (PLOTVIA_REQUIRE_ALL is set)" : ": skipped");
        return PlotviaRequireAll() ? 1 : 77;
    }
    QApplication app(argc, argv);
    plotvia::qt::registerBackend();
    return RUN_ALL_TESTS();
}
