// examples/qt-trend as a person starts it: it opens its window with the example data, and with
// --snapshot writes the window's picture and quits on its own, with success.
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ExampleApp, StartsShowsTheDataAndQuits) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString picture = dir.filePath("window.png");
    QProcess app;
    app.start(PLOTVIA_QT_TREND_EXE,
              {PLOTVIA_SOURCE_DIR "/examples/data/process.csv", "--snapshot", picture});
    ASSERT_TRUE(app.waitForFinished(60000)) << app.errorString().toStdString();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();

    QImage shown(picture);
    ASSERT_FALSE(shown.isNull());
    EXPECT_GE(shown.width(), 900);
    // Every one of the file's five tags is drawn in its palette colour.
    const QRgb palette[] = {0x0072B2, 0xD55E00, 0x009E73, 0xCC79A7, 0xE69F00};
    for (QRgb color : palette) {
        int count = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                count += (shown.pixel(x, y) & 0xFFFFFF) == color ? 1 : 0;
        EXPECT_GT(count, 200) << std::hex << color;
    }
}
