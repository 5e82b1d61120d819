// Takes the README's picture of the main window on a real (virtual) X display, after
// SCREENSHOT_WAIT_MS milliseconds. Usage: window_screenshot OUTPUT.png
// Run it beside the client simulator's demo world, and the catalogue fills from it. With
// SCREENSHOT_QUERY set, that query is typed into the search before the picture is taken.

#include "mainwindow/mainwindow.h"
#include "mainwindow/searchpanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_screenshot OUTPUT.png\n");
        return 2;
    }
    QTemporaryDir dir;
    packhound::MainWindowOptions options;
    options.settingsFile = dir.filePath(QStringLiteral("Packhound.conf"));
    {
        // The demo asks its bots by itself and shows their answers opened up.
        QSettings demo(options.settingsFile, QSettings::IniFormat);
        demo.setValue(QStringLiteral("Preferences/Auto Ask"), 1);
        demo.setValue(QStringLiteral("Preferences/Auto Expand"), 1);
    }
    packhound::MainWindow window(options);
    window.start();
    window.show();
    const int waitMs = qEnvironmentVariableIntValue("SCREENSHOT_WAIT_MS");
    const QString query = qEnvironmentVariable("SCREENSHOT_QUERY");
    if (!query.isEmpty())
        QTimer::singleShot(std::max(waitMs - 500, 0), &app,
                           [&] { window.search().queryBox().setText(query); });
    QTimer::singleShot(waitMs > 0 ? waitMs : 500, &app, [&] {
        window.grab().save(QString::fromLocal8Bit(argv[1]));
        app.quit();
    });
    return app.exec();
}
