// packhound-irc: Packhound's own IRC client, for users without a client of their own or behind a
// bouncer. It publishes the client's DDE service on the session bus, executes the command lines
// Packhound pokes, runs the script Packhound has it load, and is a real client on one IRC server.

#include "clientshell/quitonsignals.h"
#include "clientshell/trafficlog.h"
#include "ircclient/networkclient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <cstdio>
#include <optional>
#include <tuple>
#include <utility>

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "packhound-irc: %s\n", qPrintable(message));
    return 2;
}

/// "host:port", "host" (the default port) or "[v6 address]:port".
std::optional<std::pair<QString, quint16>> parseServer(const QString& text, quint16 defaultPort) {
    QString host = text;
    quint16 port = defaultPort;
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
    using namespace packhound;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("packhound-irc"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PACKHOUND_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Packhound's IRC client: connects to one IRC server and is the IRC client that Packhound drives "
        "over the session bus."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption serverOption(QStringLiteral("server"),
                                          QStringLiteral("The IRC server (port 6667, or 6697 with --tls)."),
                                          QStringLiteral("HOST[:PORT]"));
    const QCommandLineOption serviceOption(QStringLiteral("service"),
                                           QStringLiteral("The client's DDE service name (default mIRC)."),
                                           QStringLiteral("NAME"), QStringLiteral("mIRC"));
    const QCommandLineOption logOption(QStringLiteral("log"),
                                       QStringLiteral("Writes every command, request, event and server notice to FILE."),
                                       QStringLiteral("FILE"));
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
    parser.addOptions({serverOption, serviceOption, logOption, nickOption, realnameOption, passwordOption,
                       downloadsOption});
    // The send queue can be switched off only to see how a server treats a client without one.
    const QCommandLineOption sendQueueOption(
        QStringLiteral("send-queue"),
        QStringLiteral("on (the default) paces what is sent to stay within servers' flood limits; off sends "
                       "everything at once, for testing servers only: real servers throw such a client off."),
        QStringLiteral("on|off"), QStringLiteral("on"));
    parser.addOption(sendQueueOption);
    parser.process(app);
    if (!parser.isSet(serverOption))
        return fail(QStringLiteral("--server HOST[:PORT] is needed; see --help"));

    irc::IrcServer server;
    const auto address = parseServer(parser.value(serverOption), 6667);
    if (!address)
        return fail(QStringLiteral("--server %1: expected HOST[:PORT]").arg(parser.value(serverOption)));
    std::tie(server.host, server.port) = *address;
    server.nick = parser.value(nickOption);
    server.realname = parser.value(realnameOption);
    if (server.nick.isEmpty() || server.nick.contains(QLatin1Char(' ')))
        return fail(QStringLiteral("--nick: one word is needed"));
    if (const QString sendQueue = parser.value(sendQueueOption); sendQueue == QLatin1StringView("off"))
        server.sendLimits.on = false;
    else if (sendQueue != QLatin1StringView("on"))
        return fail(QStringLiteral("--send-queue takes on or off, not %1").arg(sendQueue));
    if (parser.isSet(passwordOption)) {
        QFile file(parser.value(passwordOption));
        if (!file.open(QIODevice::ReadOnly))
            return fail(file.fileName() + QStringLiteral(": ") + file.errorString());
        server.password = QString::fromUtf8(file.readLine()).trimmed();
    }

    shell::TrafficLog log;
    if (parser.isSet(logOption) && !log.open(parser.value(logOption)))
        return fail(parser.value(logOption) + QStringLiteral(": ") + log.errorString());

    const QString service = parser.value(serviceOption);
    irc::NetworkClient client(server, service, parser.value(downloadsOption), log);
    QString error;
    if (!client.start(&error))
        return fail(error);

    shell::quitOnSignals(app);
    std::printf("packhound-irc ready: service %s, server %s:%u, configuration file %s\n", qPrintable(service),
                qPrintable(server.host), unsigned(server.port), qPrintable(client.iniFile()));
    std::fflush(stdout);
    return app.exec();
}
