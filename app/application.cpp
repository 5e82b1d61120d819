#include "app/application.h"

#include "clientshell/quitonsignals.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/qtprompter.h"
#include "resources/pictures.h"
#include "session/session.h"

#include <QGuiApplication>

#include <iostream>
#include <string_view>

namespace packhound {

namespace {

void sayAlreadyRunning() {
    constexpr std::string_view text = "Packhound already runs in this session.";
    std::cerr << "packhound: " << text << '\n';
    // Started from the desktop's menu, its standard error is read by nobody. A platform that shows
    // nothing to anyone (offscreen, minimal) gets no box, which nobody could close.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        QtPrompter prompter;
        prompter.messageBox(text, "Packhound", Prompter::Icon::Information, Prompter::Buttons::Ok);
    }
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    describe();
}

void Application::describe() {
    setApplicationName(QStringLiteral("Packhound"));
    // No display name: Qt would append it to every window title, and the titles are the
    // program's own ("Packhound - Working", "Find").
    setDesktopFileName(QStringLiteral("packhound"));
}

int Application::run(const QString& catalogueStore, const QString& requestStore) {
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
    options.requestStore = requestStore;
    // The store's company key, so that the settings live under Vexal/Packhound.
    setOrganizationName(QStringLiteral("Vexal"));
    setWindowIcon(appIcon());
    MainWindow shown(options);
    window = &shown;
    // Two would take the client's events in turn and keep their catalogues over each other's. The
    // window has only published its service yet: nothing is read, nothing will be written.
    if (shown.session().isServiceTaken()) {
        sayAlreadyRunning();
        return 1;
    }
    shown.start();
    if (!signalled)
        shown.exec();
    window = nullptr;
    if (signalled)
        shown.endWithoutAsking();
    return 0;
}

} // namespace packhound
