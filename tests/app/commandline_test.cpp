// The installed program's command line, run as a real process: it answers --help and --version
// and says what is missing without a display, all before Qt would need one.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
