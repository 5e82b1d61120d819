// packhound-irc: Packhound's own IRC client, for users without a client of their own or behind a
// bouncer. It publishes the client's DDE service on the session bus, executes the command lines
// Packhound pokes, runs the script Packhound has it load, and is a real client on one IRC server.

#include "clientshell/quitonsignals.h"
#include "clientshell/trafficlog.h"
#include "ircclient/commandline.h"
#include "ircclient/networkclient.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "packhound-irc: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace packhound;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("packhound-irc"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PACKHOUND_VERSION));
    auto read = irc::readCommandLine(app);
    if (const QString* error = std::get_if<QString>(&read))
        return fail(*error);
    const irc::CommandLine& line = std::get<irc::CommandLine>(read);

    shell::TrafficLog log;
    if (line.logFile && !log.open(*line.logFile))
        return fail(*line.logFile + QStringLiteral(": ") + log.errorString());

    irc::NetworkClient client(line.server, line.service, line.downloadFolder, log);
    QString error;
    if (!client.start(&error))
        return fail(error);

    shell::quitOnSignals(app);
    std::printf("packhound-irc ready: service %s, server %s:%u, configuration file %s\n",
                qPrintable(line.service), qPrintable(line.server.host), unsigned(line.server.port),
                qPrintable(client.iniFile()));
    std::fflush(stdout);
    return app.exec();
}
