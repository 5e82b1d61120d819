// The installed program run as a real process: its command line answers --help and --version and
// says what is missing without a display, all before Qt would need one, and it ends cleanly on the
// signals that end a desktop session or a terminal's program.

#include "dde/ddename.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

struct Outcome {
    int status = -1;
    QByteArray out, err;
};

Outcome packhound(const QStringList& arguments, QProcessEnvironment environment) {
    // Whatever the program would keep goes to folders of the test's own, never into the home.
    const QTemporaryDir home;
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PACKHOUND_PATH), arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

QProcessEnvironment withoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

TEST(CommandLineTest, HelpAndVersionPrintAndExitWithoutADisplay) {
    struct Case {
        const char* argument;
        QByteArray startsWith;
    } cases[] = {
        {"--help", "Usage: packhound [--help] [--version]\n"},
        {"-h", "Usage: packhound"},
        {"--version", "packhound " PACKHOUND_VERSION "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const Outcome run = packhound({QString::fromLatin1(c.argument)}, withoutDisplay());
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.startsWith(c.startsWith)) << run.out.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
}

// Qt would abort with its platform plugin's error (status 134); the user gets one sentence.
TEST(CommandLineTest, WithoutADisplayItSaysWhatIsMissingAndExitsOne) {
    const Outcome run = packhound({}, withoutDisplay());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "packhound: no graphical display was found (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                       "start it from a desktop session.\n");
    EXPECT_TRUE(run.out.isEmpty());
}

} // namespace

namespace {

// A logout sends SIGTERM and Ctrl+C sends SIGINT: Packhound ends as "E&xit" would, without a
// question nobody is there to answer, and keeps the catalogue for the next start.
TEST(EndSignalsTest, AnEndSignalKeepsTheCatalogueAndEndsCleanly) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const QTemporaryDir home;
        const QString store = home.filePath(QStringLiteral("data/packhound/catalogue.pax"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(store).absolutePath()));
        {
            // Kept with bare line feeds, as a hand-edited file may be; the writer ends lines in CR LF,
            // so the file changes only when Packhound writes it at its end.
            QFile kept(store);
            ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
            kept.write("IRCJOIN\nZed|dcc\n^HIGHLIGHT^\nIRCTEXT\nZed|dcc\n#1 #1 5x [1.1M] a.zip\n");
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(PACKHOUND_PATH), {});
        ASSERT_TRUE(process.waitForStarted(10000));

        // Its service on the bus shows that the window is there; the signal is taken once it runs.
        const QString service = packhound::ddeBusName("PakHnd");
        QDeadlineTimer deadline(30000);
        while (!QDBusConnection::sessionBus().interface()->isServiceRegistered(service) && !deadline.hasExpired())
            QThread::msleep(20);
        ASSERT_FALSE(deadline.hasExpired()) << process.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);

        QFile kept(store);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("IRCJOIN\r\nZed|dcc\r\n^HIGHLIGHT^\r\nIRCTEXT\r\nZed|dcc\r\n"
                                             "#1 #1 5x [1.1M] a.zip\r\n"));
    }
}

} // namespace
