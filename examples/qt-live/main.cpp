// plotvia-qt-live: twenty simulated process values at 10 Hz, scrolling live in a Qt window.
//
//     plotvia-qt-live [--snapshot picture.png [--updates N]]
//
// Zoom with the mouse, drag scooters (double-click to add one): following pauses, End comes back
// to the newest samples. With --snapshot the window's picture after N updates (default 20) is
// written and the program ends.
#include "LiveWindow.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString snapshot;
    long updates = 20;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--snapshot" && i + 1 < args.size()) {
            snapshot = args[++i];
        } else if (args[i] == "--updates" && i + 1 < args.size()) {
            updates = args[++i].toLong();
        } else {
            std::fprintf(stderr, "usage: plotvia-qt-live [--snapshot picture.png [--updates N]]\n");
            return 2;
        }
    }
    try {
        LiveWindow window;
        window.show();
        if (!snapshot.isEmpty()) {
            auto* poll = new QTimer(&window);
            QObject::connect(poll, &QTimer::timeout, &window, [&, poll] {
                if (window.updates() < updates || window.chartWidget().picture().isNull())
                    return;
                poll->stop();
                const bool saved = window.grab().save(snapshot);
                if (!saved)
                    std::fprintf(stderr, "plotvia-qt-live: cannot write %s\n",
                                 snapshot.toLocal8Bit().constData());
                app.exit(saved ? 0 : 1);
            });
            poll->start(20);
        }
        return app.exec();
    } catch (const plotvia::Error& failure) {
        std::fprintf(stderr, "plotvia-qt-live: %s\n", failure.what());
        return 1;
    }
}
