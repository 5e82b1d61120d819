#pragma once

// packhound-cli run as a process while this process's event loop runs, so that a Packhound in the
// test answers it.

#include "tests/support/signalwaiter.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

namespace packhound::test {

struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

/// Runs packhound-cli with the arguments in the environment, behind the wrapper command if any.
inline CliRun runCli(const QStringList& args,
                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                     const QStringList& wrapper = {}) {
    QProcess cli;
    cli.setProcessEnvironment(environment);
    const QString program = QStringLiteral(PACKHOUND_CLI);
    if (wrapper.isEmpty())
        cli.start(program, args);
    else
        cli.start(wrapper.first(), wrapper.mid(1) + QStringList{program} + args);
    EXPECT_TRUE(cli.waitForStarted());
    cli.closeWriteChannel();
    EXPECT_TRUE(waitUntil([&] { return cli.state() == QProcess::NotRunning; }, 60000));
    return {cli.exitCode(), cli.readAllStandardOutput(), cli.readAllStandardError()};
}

/// `packhound-cli remote` with the arguments.
inline CliRun runRemote(QStringList args) {
    args.prepend(QStringLiteral("remote"));
    return runCli(args);
}

} // namespace packhound::test
