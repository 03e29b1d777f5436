// A message box of the chart on the qt backend is a QMessageBox: its own event loop waits for
// the person's answer while the application's timers go on, and the answer comes back as the
// chart's button number.
#include "platform/win/Platform.h"
#include "platform/win/WinUser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

TEST(QtMessageBox, WaitsForTheAnswerWhileTheApplicationRuns) {
    ASSERT_TRUE(PlatformStart("qt"));
    // The application's timer: it counts its ticks while the box is up, and after a few of them
    // (or after five seconds, whatever happens) the person reads the box and presses Cancel.
    int ticksWhileShown = 0;
    QString shownText;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    QElapsedTimer clock;
    clock.start();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            if (++ticksWhileShown < 5 && clock.elapsed() < 5000)
                return;
            shownText = box->text();
            shownIcon = box->icon();
            box->button(QMessageBox::Cancel)->click();
        }
    });
    ticker.start(5);
    int answer = MessageBoxW(nullptr, u"The zoom area is too small.", u"Plotvia",
                             MB_OKCANCEL | MB_ICONWARNING);
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_GE(ticksWhileShown, 5);
    EXPECT_EQ(shownText, "The zoom area is too small.");
    EXPECT_EQ(shownIcon, QMessageBox::Warning);
    ASSERT_EQ(GetRecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(GetRecordedMessageBoxes().front().type, MB_OKCANCEL | MB_ICONWARNING);
    PlatformStop();
}
