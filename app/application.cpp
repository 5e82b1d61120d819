#include "app/application.h"

#include "clientshell/quitonsignals.h"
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
    // A logout or Ctrl+C ends Packhound as "E&xit" would, keeping the catalogue, without a question.
    // Taken from the start, as the window is on the bus as soon as it exists; acted on in the loop.
    MainWindow* ending = nullptr;
    shell::onEndSignals(*this, [&ending] {
        if (ending != nullptr)
            ending->endWithoutAsking();
        else
            QCoreApplication::quit();
    });
    MainWindowOptions options;
    options.catalogueStore = catalogueStore;
    MainWindow window(options);
    ending = &window;
    // The store's company key, so that the settings live under Vexal/Packhound.
    setOrganizationName(QStringLiteral("Vexal"));
    setWindowIcon(appIcon());
    window.start();
    window.exec();
    ending = nullptr;
    return 0;
}

} // namespace packhound
