// clientsim: plays the IRC client for Packhound in the demo and the tests. It publishes the
// client's DDE service, executes the command lines poked to it, runs the script Packhound has it
// load, and answers from a world file.

#include "clientshell/quitonsignals.h"
#include "clientshell/trafficlog.h"
#include "clientsim/clientsimnames.h"
#include "clientsim/simclient.h"
#include "clientsim/simcontrol.h"
#include "clientsim/world.h"
#include "simcontroladaptor.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <utility>

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "clientsim: %s\n", qPrintable(message));
    return 2;
}

// The installed demo world beside the program (share/packhound/worlds), or the source tree's when
// the program runs from its build folder.
QString demoWorld() {
    const QString installed =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/packhound/worlds/demo.json");
    // canonicalFilePath() is empty for a file that does not exist, so the check has to come first;
    // it also takes the ".." out of the path that error messages quote.
    if (QFileInfo(installed).isFile())
        return QFileInfo(installed).canonicalFilePath();
    // CLIENTSIM_SOURCE_WORLDS has to be a string literal, as it is joined with "/demo.json" at
    // compile time. An empty result tells main that neither place has the file.
    const QString built = QStringLiteral(CLIENTSIM_SOURCE_WORLDS "/demo.json");
    return QFileInfo(built).isFile() ? built : QString();
}

} // namespace

int main(int argc, char** argv) {
    using namespace packhound::sim;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("clientsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays the IRC client for Packhound: publishes the client's DDE service on the session bus and "
        "answers from a world file. packhound-irc is the client for a real IRC server."));
    parser.addHelpOption();
    const QCommandLineOption serviceOption(QStringLiteral("service"),
                                           QStringLiteral("The client's DDE service name (default mIRC)."),
                                           QStringLiteral("NAME"), QStringLiteral("mIRC"));
    const QCommandLineOption worldOption(
        QStringLiteral("world"), QStringLiteral("The world file (JSON); the demo world when not given."),
        QStringLiteral("FILE"));
    const QCommandLineOption logOption(QStringLiteral("log"),
                                       QStringLiteral("Writes every command, request and event to FILE."),
                                       QStringLiteral("FILE"));
    parser.addOptions({serviceOption, worldOption, logOption});
    parser.process(app);
    // The demo world is looked up only when --world is absent, so a wrong path given there fails
    // in loadWorld() instead of falling back to the demo.
    const QString worldFile = parser.isSet(worldOption) ? parser.value(worldOption) : demoWorld();
    if (worldFile.isEmpty())
        return fail(QStringLiteral("the demo world was not found; name a world with --world FILE"));

    QString error;
    std::optional<World> world = loadWorld(worldFile, &error);
    if (!world)
        return fail(worldFile + QStringLiteral(": ") + error);
    TrafficLog log;
    if (parser.isSet(logOption) && !log.open(parser.value(logOption)))
        return fail(parser.value(logOption) + QStringLiteral(": ") + log.errorString());

    const QString service = parser.value(serviceOption);
    // The world is moved out of the optional and must not be read from it after this. The log was
    // declared earlier and is therefore destroyed after the client that was handed a reference to
    // it.
    SimClient client(std::move(*world), service, log);
    if (!client.start(&error))
        return fail(error);

    const QString controlName = controlBusName(service.toLatin1().toStdString());
    SimControl control(client);
    // The adaptor has control as its parent, which deletes it, and must exist before
    // registerObject() so that its interface is exported.
    new SimControlAdaptor(&control);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name, so whoever sees the name appear can call it at
    // once. A name that another process owns makes registerService() fail, so two simulators
    // cannot share one control name.
    if (!bus.registerObject(kControlPath, &control) || !bus.registerService(controlName))
        return fail(QStringLiteral("cannot own %1 on the session bus").arg(controlName));

    packhound::shell::quitOnSignals(app);
    std::printf("clientsim ready: service %s, control %s, configuration file %s\n", qPrintable(service),
                qPrintable(controlName), qPrintable(client.iniFile()));
    // Into a pipe stdout is fully buffered, so without the flush a program waiting for the ready
    // line would not see it while the event loop runs.
    std::fflush(stdout);
    return app.exec();
}
