// packhound-cli as a user runs it: a real process, bytes on standard input, text on its outputs.

#include "tests/support/printers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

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
        {QStringLiteral("show")},
        {QStringLiteral("show"), QStringLiteral("a.pax"), QStringLiteral("b.pax")},
        {QStringLiteral("show"), QStringLiteral("a.pax"), QStringLiteral("--nicks")},
        {QStringLiteral("show"), QStringLiteral("a.pax"), QStringLiteral("--bots")},
        {QStringLiteral("find"), QStringLiteral("a.pax")},
        {QStringLiteral("find"), QStringLiteral("x"), QStringLiteral("a.pax"), QStringLiteral("--verbose")},
    };
    for (const QStringList& args : wrong) {
        const CliRun run = runCli(args, {});
        EXPECT_EQ(run.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.startsWith("usage: packhound-cli")) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

// Offer list files for show and find, written into a directory of the test's own.
class OfferListCli : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Two bots as the window saves them: a highlighted one with a header, two packs and a
    // continuation line below the first, and one whose nick only the default list knows.
    QString sample() {
        return write(QStringLiteral("PakHnd.pax"), "IRCJOIN\r\nZed|dcc\r\n^HIGHLIGHT^\r\n"
                                                   "IRCTEXT\r\nZed|dcc\r\n#-2 ** 2 packs ** 1 of 2 slots open\r\n"
                                                   "IRCTEXT\r\nZed|dcc\r\n#1 #1 5x [1.1M] Movie.avi\r\n"
                                                   "IRCTEXT\r\nZed|dcc\r\n#-1 ^- the first movie\r\n"
                                                   "IRCTEXT\r\nZed|dcc\r\n#2 #2 3x [2.0M] b.zip\r\n"
                                                   "IRCJOIN\r\nAmy-MP3\r\nUNKNOWN\r\n"
                                                   "IRCTEXT\r\nAmy-MP3\r\n#3 #3 1x [4.0M] zed.mp3\r\n");
    }

    QTemporaryDir dir;
};

TEST_F(OfferListCli, ShowPrintsTheCatalogueTheFileGives) {
    const QString file = sample();
    CliRun run = runCli({QStringLiteral("show"), file}, {});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QByteArray("Zed|dcc\n"
                                  "  -2\t** 2 packs ** 1 of 2 slots open\n"
                                  "  1\t#1 5x [1.1M] Movie.avi\n"
                                  "    -1\t^- the first movie\n"
                                  "  2\t#2 3x [2.0M] b.zip\n"
                                  "Amy-MP3\n"
                                  "  3\t#3 1x [4.0M] zed.mp3\n"));
    EXPECT_TRUE(run.err.isEmpty());

    run = runCli({QStringLiteral("show"), QStringLiteral("--bots"), QStringLiteral("-mp3 xdcc"), file}, {});
    EXPECT_EQ(run.out, QByteArray("Amy-MP3\n  3\t#3 1x [4.0M] zed.mp3\n"));
    run = runCli({QStringLiteral("show"), file, QStringLiteral("--bots"), QString()}, {});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QByteArray()) << "an empty list takes no nick for a bot";
}

TEST_F(OfferListCli, ShowAndFindRefuseAFileThatHoldsNoOfferList) {
    const QString readme = write(QStringLiteral("README.md"), "# Packhound\n\nA desktop tool.\n");
    for (const QStringList& args : {QStringList{QStringLiteral("show"), readme},
                                    QStringList{QStringLiteral("find"), QStringLiteral("x"), readme}}) {
        const CliRun run = runCli(args, {});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err, "Unable to load offer list from \"" + readme.toLocal8Bit() +
                               "\". It is not an offer list file; nothing was changed.\n");
    }
}

TEST_F(OfferListCli, ShowAndFindReportAFileThatCannotBeRead) {
    const QString missing = dir.filePath(QStringLiteral("missing.pax"));
    for (const QStringList& args : {QStringList{QStringLiteral("show"), missing},
                                    QStringList{QStringLiteral("find"), QStringLiteral("x"), missing},
                                    QStringList{QStringLiteral("show"), dir.path()}}) {
        const CliRun run = runCli(args, {});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err, "Unable to load offer list from \"" + args.last().toLocal8Bit() +
                               "\". Make sure nothing is write protected and the disk isn't full, then try again.\n");
    }
}

// Each output line is one press of "Find Next >>", starting with nothing selected, until the
// walk comes round to its first find again.
TEST_F(OfferListCli, FindPrintsWhatEachPressSelects) {
    const QString file = sample();
    struct Case {
        QStringList args;
        QByteArray out;
    } cases[] = {
        {{QStringLiteral("ZED")}, "  3\t#3 1x [4.0M] zed.mp3\n"},
        {{QStringLiteral("ZED"), QStringLiteral("--nicks")}, "  3\t#3 1x [4.0M] zed.mp3\nZed|dcc\n"},
        {{QStringLiteral("movie")}, "  1\t#1 5x [1.1M] Movie.avi\n    -1\t^- the first movie\n"},
        {{QString()},
         "  -2\t** 2 packs ** 1 of 2 slots open\n  1\t#1 5x [1.1M] Movie.avi\n    -1\t^- the first movie\n"
         "  2\t#2 3x [2.0M] b.zip\n  3\t#3 1x [4.0M] zed.mp3\n"},
        {{QStringLiteral("nothing like it")}, ""},
        {{QStringLiteral("zed"), QStringLiteral("--bots"), QStringLiteral("|dcc")}, ""},
    };
    for (const Case& c : cases) {
        QStringList args{QStringLiteral("find"), c.args.first(), file};
        args += c.args.mid(1);
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const CliRun run = runCli(args, {});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, c.out);
    }
}

} // namespace
