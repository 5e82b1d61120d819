// Takes the README's picture of the main window: a few bots that have answered, drawn on a real
// (virtual) X display. Usage: window_screenshot OUTPUT.png
// With the client simulator running the demo world, the catalogue fills from it instead.

#include "catalogue/catalogue.h"
#include "mainwindow/mainwindow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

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
    packhound::MainWindow window(options);
    window.start();
    window.show();
    const int waitMs = qEnvironmentVariableIntValue("SCREENSHOT_WAIT_MS");
    QTimer::singleShot(waitMs > 0 ? waitMs : 500, &app, [&] {
        window.grab().save(QString::fromLocal8Bit(argv[1]));
        app.quit();
    });
    return app.exec();
}
