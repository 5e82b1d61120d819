// clientsim: plays the IRC client for Packhound. It publishes the client's DDE service, executes the
// command lines poked to it, runs the script Packhound has it load, and answers from a world file
// or from a real IRC server.

#include "clientsim/clientsimnames.h"
#include "clientsim/simclient.h"
#include "clientsim/simcontrol.h"
#include "clientsim/trafficlog.h"
#include "clientsim/world.h"
#include "simcontroladaptor.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <csignal>
#include <optional>
#include <tuple>
#include <utility>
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

/// "host:port", "host" (port 6667) or "[v6 address]:port".
std::optional<std::pair<QString, quint16>> parseServer(const QString& text) {
    QString host = text;
    quint16 port = 6667;
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    const qsizetype bracket = text.lastIndexOf(QLatin1Char(']'));
    if (colon > bracket && (bracket >= 0 || text.count(QLatin1Char(':')) == 1)) {
        bool ok = false;
        const uint number = text.mid(colon + 1).toUInt(&ok);
        if (!ok || number == 0 || number > 65535)
            return std::nullopt;
        port = static_cast<quint16>(number);
        host = text.left(colon);
    }
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (host.isEmpty())
        return std::nullopt;
    return std::pair{host, port};
}

} // namespace

int main(int argc, char** argv) {
    using namespace packhound::sim;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("clientsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays the IRC client for Packhound: publishes the client's DDE service on the session bus and "
        "answers from a world file (--world), or is a small real IRC client on a server (--server)."));
    parser.addHelpOption();
    const QCommandLineOption serviceOption(QStringLiteral("service"),
                                           QStringLiteral("The client's DDE service name (default mIRC)."),
                                           QStringLiteral("NAME"), QStringLiteral("mIRC"));
    const QCommandLineOption worldOption(QStringLiteral("world"), QStringLiteral("The world file (JSON)."),
                                         QStringLiteral("FILE"));
    const QCommandLineOption logOption(QStringLiteral("log"),
                                       QStringLiteral("Writes every command, request and event to FILE."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption serverOption(
        QStringLiteral("server"), QStringLiteral("Connects to a real IRC server instead of playing a world."),
        QStringLiteral("HOST:PORT"));
    const QCommandLineOption nickOption(QStringLiteral("nick"), QStringLiteral("The nick on the server."),
                                        QStringLiteral("NICK"), QStringLiteral("Seeker"));
    const QCommandLineOption realnameOption(QStringLiteral("realname"),
                                            QStringLiteral("The real name on the server."), QStringLiteral("TEXT"),
                                            QStringLiteral("Packhound user"));
    const QCommandLineOption passwordOption(
        QStringLiteral("password-file"),
        QStringLiteral("Reads the server password from the first line of FILE (never from the command line, "
                       "where every user of the machine could read it)."),
        QStringLiteral("FILE"));
    const QCommandLineOption downloadsOption(
        QStringLiteral("downloads"), QStringLiteral("Where files that bots send are saved (default: %1).")
                                         .arg(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)),
        QStringLiteral("DIR"), QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    parser.addOptions(
        {serviceOption, worldOption, logOption, serverOption, nickOption, realnameOption, passwordOption, downloadsOption});
    parser.process(app);
    const bool onServer = parser.isSet(serverOption);
    if (onServer == parser.isSet(worldOption))
        return fail(QStringLiteral("either --world FILE or --server HOST:PORT is needed; see --help"));

    QString error;
    std::optional<World> world = onServer ? World() : loadWorld(parser.value(worldOption), &error);
    if (!world)
        return fail(parser.value(worldOption) + QStringLiteral(": ") + error);
    IrcServer server;
    if (onServer) {
        const auto address = parseServer(parser.value(serverOption));
        if (!address)
            return fail(QStringLiteral("--server %1: expected HOST:PORT").arg(parser.value(serverOption)));
        std::tie(server.host, server.port) = *address;
        server.nick = parser.value(nickOption);
        server.realname = parser.value(realnameOption);
        if (server.nick.isEmpty() || server.nick.contains(QLatin1Char(' ')))
            return fail(QStringLiteral("--nick: one word is needed"));
        if (parser.isSet(passwordOption)) {
            QFile file(parser.value(passwordOption));
            if (!file.open(QIODevice::ReadOnly))
                return fail(file.fileName() + QStringLiteral(": ") + file.errorString());
            server.password = QString::fromUtf8(file.readLine()).trimmed();
        }
    }
    TrafficLog log;
    if (parser.isSet(logOption) && !log.open(parser.value(logOption)))
        return fail(parser.value(logOption) + QStringLiteral(": ") + log.errorString());

    const QString service = parser.value(serviceOption);
    SimClient client(std::move(*world), service, log);
    if (onServer)
        client.useServer(server, parser.value(downloadsOption));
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
