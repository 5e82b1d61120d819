// clientsim: plays the IRC client for Packhound. It publishes the client's DDE service, executes the
// command lines poked to it, runs the script Packhound has it load, and answers from a world file.

#include "clientsim/clientsimnames.h"
#include "clientsim/simclient.h"
#include "clientsim/simcontrol.h"
#include "clientsim/trafficlog.h"
#include "clientsim/world.h"
#include "simcontroladaptor.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

/// SIGTERM and SIGINT end the event loop, so that the client's temporary directory is removed.
void quitOnSignals(QCoreApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

int fail(const QString& message) {
    std::fprintf(stderr, "clientsim: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace packhound::sim;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("clientsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays the IRC client for Packhound: publishes the client's DDE service on the session bus and "
        "answers from a world file."));
    parser.addHelpOption();
    const QCommandLineOption serviceOption(QStringLiteral("service"),
                                           QStringLiteral("The client's DDE service name (default mIRC)."),
                                           QStringLiteral("NAME"), QStringLiteral("mIRC"));
    const QCommandLineOption worldOption(QStringLiteral("world"), QStringLiteral("The world file (JSON)."),
                                         QStringLiteral("FILE"));
    const QCommandLineOption logOption(QStringLiteral("log"),
                                       QStringLiteral("Writes every command, request and event to FILE."),
                                       QStringLiteral("FILE"));
    parser.addOptions({serviceOption, worldOption, logOption});
    parser.process(app);
    if (!parser.isSet(worldOption))
        return fail(QStringLiteral("--world FILE is needed; see --help"));

    QString error;
    std::optional<World> world = loadWorld(parser.value(worldOption), &error);
    if (!world)
        return fail(parser.value(worldOption) + QStringLiteral(": ") + error);
    TrafficLog log;
    if (parser.isSet(logOption) && !log.open(parser.value(logOption)))
        return fail(parser.value(logOption) + QStringLiteral(": ") + log.errorString());

    const QString service = parser.value(serviceOption);
    SimClient client(std::move(*world), service, log);
    if (!client.start(&error))
        return fail(error);

    const QString controlName = controlBusName(service.toLatin1().toStdString());
    SimControl control(client);
    new SimControlAdaptor(&control);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(kControlPath, &control) || !bus.registerService(controlName))
        return fail(QStringLiteral("cannot own %1 on the session bus").arg(controlName));

    quitOnSignals(app);
    std::printf("clientsim ready: service %s, control %s, configuration file %s\n", qPrintable(service),
                qPrintable(controlName), qPrintable(client.iniFile()));
    std::fflush(stdout);
    return app.exec();
}
