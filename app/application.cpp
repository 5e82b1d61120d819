#include "app/application.h"

#include "mainwindow/mainwindow.h"
#include "resources/pictures.h"

namespace packhound {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) { describe(); }

void Application::describe() {
    setApplicationName(QStringLiteral("Packhound"));
    // No display name: Qt would append it to every window title, and the titles are the
    // program's own ("Packhound - Working", "Find").
    setDesktopFileName(QStringLiteral("packhound"));
}

int Application::run(const QString& catalogueStore) {
    MainWindowOptions options;
    options.catalogueStore = catalogueStore;
    MainWindow window(options);
    // The store's company key, so that the settings live under Vexal/Packhound.
    setOrganizationName(QStringLiteral("Vexal"));
    setWindowIcon(appIcon());
    window.start();
    window.exec();
    return 0;
}

} // namespace packhound
