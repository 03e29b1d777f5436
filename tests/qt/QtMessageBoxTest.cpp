// A message box of the chart on the qt backend is a QMessageBox: its own event loop waits for
// the person's answer while the application's timers go on, and the answer comes back as the
// chart's button number.
#include "platform/win/Platform.h"
#include "platform/win/WinUser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

TEST(QtMessageBox, WaitsForTheAnswerWhileTheApplicationRuns) {
    ASSERT_TRUE(PlatformStart("qt"));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    QString shownText;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    // The person reads the box for a moment, then presses Cancel.
    QTimer::singleShot(80, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                shownText = box->text();
                shownIcon = box->icon();
                box->button(QMessageBox::Cancel)->click();
            }
    });
    int answer = MessageBoxW(nullptr, u"The zoom area is too small.", u"Plotvia",
                             MB_OKCANCEL | MB_ICONWARNING);
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(shownText, "The zoom area is too small.");
    EXPECT_EQ(shownIcon, QMessageBox::Warning);
    EXPECT_GE(ticks, 5);
    ASSERT_EQ(GetRecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(GetRecordedMessageBoxes().front().type, MB_OKCANCEL | MB_ICONWARNING);
    PlatformStop();
}
