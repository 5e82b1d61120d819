#include "app/application.h"

#include "mainwindow/mainwindow.h"
#include "resources/pictures.h"

namespace packhound {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Packhound"));
    setApplicationDisplayName(QStringLiteral("Packhound"));
    setDesktopFileName(QStringLiteral("packhound"));
}

int Application::run() {
    MainWindow window;
    // The store's company key, so that the settings live under Vexal/Packhound.
    setOrganizationName(QStringLiteral("Vexal"));
    setWindowIcon(appIcon());
    window.start();
    window.exec();
    return 0;
}

} // namespace packhound
