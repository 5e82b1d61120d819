#include "app/application.h"

#include "clientshell/quitonsignals.h"
#include "mainwindow/mainwindow.h"
#include "resources/pictures.h"

namespace packhound {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    describe();
}

void Application::describe() {
    setApplicationName(QStringLiteral("Packhound"));
    // No display name: Qt would append it to every window title, and the titles are the
    // program's own ("Packhound - Working", "Find").
    setDesktopFileName(QStringLiteral("packhound"));
}

int Application::run(const QString& catalogueStore) {
    // A logout or Ctrl+C ends Packhound as "E&xit" would, keeping the catalogue, without a question.
    // Taken from the start, as the window is on the bus as soon as it exists. The signal may come
    // while a dialog runs its own loop inside the window's, even inside the session's work: that
    // work is left to unwind first, and the exit happens here, once, with nothing left on the stack.
    MainWindow* window = nullptr;
    bool signalled = false;
    shell::onEndSignals(*this, [&window, &signalled] {
        signalled = true;
        if (window != nullptr)
            window->interrupt();
    });
    MainWindowOptions options;
    options.catalogueStore = catalogueStore;
    MainWindow shown(options);
    window = &shown;
    // The store's company key, so that the settings live under Vexal/Packhound.
    setOrganizationName(QStringLiteral("Vexal"));
    setWindowIcon(appIcon());
    shown.start();
    if (!signalled)
        shown.exec();
    window = nullptr;
    if (signalled)
        shown.endWithoutAsking();
    return 0;
}

} // namespace packhound
