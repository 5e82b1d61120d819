// packhound-cli as a user runs it: a real process, bytes on standard input, text on its outputs.

#include "tests/support/printers.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct CliRun {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

CliRun runCli(const QStringList& args, const QByteArray& input) {
    QProcess cli;
    cli.start(QStringLiteral(PACKHOUND_CLI), args);
    EXPECT_TRUE(cli.waitForStarted());
    cli.write(input);
    cli.closeWriteChannel();
    EXPECT_TRUE(cli.waitForFinished(10000));
    return {cli.exitCode(), cli.readAllStandardOutput(), cli.readAllStandardError()};
}

TEST(PackhoundCli, ClassifyPrintsResultAndNormalisedLinePerLine) {
    // LF ends a line and a CR right before it is dropped; any other byte belongs to the line,
    // and the last line needs no LF.
    const QByteArray input = "#1 12x [1.2M] some.file.zip\r\n"
                             "** 24 packs **\n"
                             "\x02\x03" "04hello\t  there\r\n"
                             "\n"
                             "caf\xe9 \x01 #5\r\r\n"
                             "Total Offered: 1 GB";
    const CliRun run = runCli({QStringLiteral("classify")}, input);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QByteArray("1\t#1 12x [1.2M] some.file.zip\n"
                                  "-2\t** 24 packs **\n"
                                  "-5\t04hellothere\n"
                                  "-5\t\n"
                                  "-5\tcaf #5\n"
                                  "-3\tTotal Offered: 1 GB\n"));
    EXPECT_TRUE(run.err.isEmpty());
}

TEST(PackhoundCli, IntakePrintsTheBotsTreeThenItsLog) {
    const QByteArray input = "** 3 packs ** 1 of 2 slots open\n"
                             "#1 5x [1.1M] a.zip\n"
                             "^- the first file\n"
                             "#2 3x [2.0M] b.zip\n"
                             "Total Offered: 3.1 MB Total Transferred: 10 MB\n"
                             "#0 x\n"
                             "thanks\n";
    const CliRun run = runCli({QStringLiteral("intake"), QStringLiteral("Zed|dcc")}, input);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QByteArray("Zed|dcc\n"
                                  "  -2\t** 3 packs ** 1 of 2 slots open\n"
                                  "  1\t#1 5x [1.1M] a.zip\n"
                                  "    -1\t^- the first file\n"
                                  "  2\t#2 3x [2.0M] b.zip\n"
                                  "  -3\tTotal Offered: 3.1 MB Total Transferred: 10 MB\n"
                                  "<Zed|dcc> #0 x\n"
                                  "<Zed|dcc> thanks\n"));
}

TEST(PackhoundCli, UsageErrorsExitTwoWithUsageOnStandardError) {
    const QList<QStringList> wrong = {
        {},
        {QStringLiteral("frobnicate")},
        {QStringLiteral("intake")},
        {QStringLiteral("intake"), QString()},
        {QStringLiteral("classify"), QStringLiteral("extra")},
    };
    for (const QStringList& args : wrong) {
        const CliRun run = runCli(args, {});
        EXPECT_EQ(run.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.startsWith("usage: packhound-cli")) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

} // namespace
