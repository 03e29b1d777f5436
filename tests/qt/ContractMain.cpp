// The window system's backend contract on the qt backend: a QApplication on the platform CTest
// names (QT_QPA_PLATFORM offscreen or xcb), then the same table of scripts every backend runs.
#include "plotvia/qt/Backend.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    plotvia::qt::registerBackend();
    return RUN_ALL_TESTS();
}
