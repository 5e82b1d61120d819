#include "clientshell/quitonsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace packhound::shell {

namespace {

int g_signalPipe[2] = {-1, -1};

void handleEndSignalsWith(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void onSignal(int) {
    // The program's own end is under way from here on; a second signal ends it at once, as it would
    // end a program that takes none, should that end hang on a client that no longer answers.
    handleEndSignalsWith(SIG_DFL);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

void quitOnSignals(QCoreApplication& app) {
    onEndSignals(app, [] { QCoreApplication::quit(); });
}

void onEndSignals(QCoreApplication& app, std::function<void()> end) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    ::fcntl(g_signalPipe[0], F_SETFL, ::fcntl(g_signalPipe[0], F_GETFL) | O_NONBLOCK);
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app,
                     [end = std::move(end), ended = false]() mutable {
                         // The notifier fires for as long as a byte waits unread; the end must happen once.
                         char bytes[16];
                         while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
                         }
                         if (std::exchange(ended, true))
                             return;
                         end();
                     });
    handleEndSignalsWith(onSignal);
}

} // namespace packhound::shell
