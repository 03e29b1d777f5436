// plotvia-qt-trend: the example process data as a chart in a Qt main window.
//
//     plotvia-qt-trend [data.csv] [--snapshot picture.png]
//
// With --snapshot the window's first complete picture is written and the program ends.
#include "TrendWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString snapshot;
    if (int at = static_cast<int>(args.indexOf("--snapshot")); at >= 0) {
        if (at + 1 >= args.size()) {
            std::fprintf(stderr, "plotvia-qt-trend: --snapshot needs a file name\n");
            return 2;
        }
        snapshot = args[at + 1];
        args.remove(at, 2);
    }
    QString path = args.isEmpty() ? "examples/data/process.csv" : args.front();
    ProcessFile data;
    std::string error;
    if (!data.Load(path.toStdString(), &error)) {
        std::fprintf(stderr, "plotvia-qt-trend: %s\n", error.c_str());
        return 2;
    }
    try {
        TrendWindow window(std::move(data), "Plotvia - " + QFileInfo(path).fileName());
        window.show();
        if (!snapshot.isEmpty()) {
            // Once the chart has painted in the shown window, the window's picture and the end.
            auto* poll = new QTimer(&window);
            QObject::connect(poll, &QTimer::timeout, &window, [&, poll] {
                if (window.chartWidget().picture().isNull() || !window.isVisible())
                    return;
                poll->stop();
                bool saved = window.grab().save(snapshot);
                if (!saved)
                    std::fprintf(stderr, "plotvia-qt-trend: cannot write %s\n",
                                 snapshot.toLocal8Bit().constData());
                app.exit(saved ? 0 : 1);
            });
            poll->start(20);
        }
        return app.exec();
    } catch (const plotvia::Error& failure) {
        std::fprintf(stderr, "plotvia-qt-trend: %s\n", failure.what());
        return 1;
    }
}
