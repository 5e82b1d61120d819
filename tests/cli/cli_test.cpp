// packhound-cli as a user runs it: a real process, bytes on standard input, text on its outputs.

#include "tests/support/printers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs the packhound-cli program as a child process and compares its exit code, standard output
// and standard error with what a user should get. The classify, parse and intake tests send bytes
// to standard input, the show and find tests write offer list files into a temporary folder, and
// the bridge tests give the program a home folder of their own and look at the links it makes
// there. The runs end in one of these structs, filled once the process has finished. Exit code 0
// stands for success, 1 for a file or folder the command could not use, and 2 for wrong arguments.
struct CliRun {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// Starts the program, sends the input, then collects both outputs after it has ended. The checks
// are EXPECT and not ASSERT because ASSERT returns without a value and so cannot be used in a
// function that returns one.
CliRun runCli(const QStringList& args, const QByteArray& input) {
    QProcess cli;
    cli.start(QStringLiteral(PACKHOUND_CLI), args);
    EXPECT_TRUE(cli.waitForStarted());
    cli.write(input);
    // Closing the channel is what the program sees as the end of its input. Without it, a command
    // that reads to the end would keep waiting until the time limit below.
    cli.closeWriteChannel();
    // The ten seconds also serve as a check: a command that hangs on its input or on a file fails
    // here and does not block the whole run.
    EXPECT_TRUE(cli.waitForFinished(10000));
    return {cli.exitCode(), cli.readAllStandardOutput(), cli.readAllStandardError()};
}

// The literal "\x02\x03" "04hello" is split in two because a hex escape takes in every hex digit
// that follows, so "\x0304" would be read as one number.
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
    // A pack line gets its pack number, the other lines a negative one. Control bytes and the byte
    // 0xE9 are gone from the text, and the empty line still has its own row, so output rows can be
    // matched to input lines by position. Of the two CRs at the end of the fifth line, one goes
    // with the LF and the other is dropped as a control byte.
    EXPECT_EQ(run.out, QByteArray("1\t#1 12x [1.2M] some.file.zip\n"
                                  "-2\t** 24 packs **\n"
                                  "-5\t04hellothere\n"
                                  "-5\t\n"
                                  "-5\tcaf #5\n"
                                  "-3\tTotal Offered: 1 GB\n"));
    EXPECT_TRUE(run.err.isEmpty());
}

TEST(PackhoundCli, ParsePrintsKindThenFieldsPerLine) {
    // One output line for each input line, in order, blank and unread lines included; a CR before
    // the LF is not part of the line, the last line needs no LF, and no value holds a TAB. The
    // lines are what the local network's iroffer sends, and a Latin-1 name.
    const QByteArray input = "\x02**\x02 3 packs \x02**\x02  0 of 1 slot open, Queue: 1/1\r\n"
                             "\x02#1 \x02 0x [  7K] alpha\tdata.bin\r\n"
                             "\n"
                             "Total Offered: 0.0 MB  Total Transferred: 0.00 MB\n"
                             "#2 3x [1.2M] caf\xe9.txt\n"
                             "** Invalid Pack Number, Try Again";
    const CliRun run = runCli({QStringLiteral("parse")}, input);
    EXPECT_EQ(run.exitCode, 0);
    // Sizes come out in bytes: 7K is 7 × 1024 = 7168, and 1.2M is 1.2 × 1048576 = 1258291.2, cut
    // to 1258291. The TAB inside the first name becomes a space, since TAB separates the fields,
    // and the Latin-1 byte 0xE9 is written as the two UTF-8 bytes of the same letter. The blank
    // line and the "Total Offered" line both give "none", which keeps the output in step with the
    // input.
    EXPECT_EQ(run.out, QByteArray("status\tslots=0\tslots-total=1\tqueue=1\tqueue-total=1\n"
                                  "offer\tpack=1\tgets=0\tbytes=7168\tname=alpha data.bin\n"
                                  "none\n"
                                  "none\n"
                                  "offer\tpack=2\tgets=3\tbytes=1258291\tname=caf\xc3\xa9.txt\n"
                                  "refused\treason=no-such-pack\n"));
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
    // The argument is the nick that the input lines are taken to come from; it heads the tree and
    // marks the log lines.
    const CliRun run = runCli({QStringLiteral("intake"), QStringLiteral("Zed|dcc")}, input);
    EXPECT_EQ(run.exitCode, 0);
    // Each level of the tree is indented by two spaces, so the "^-" line stands at four, below the
    // pack it continues. "#0 x" and "thanks" find no place in the tree and follow it as log lines
    // with the nick in front; a number sign alone does not make a pack line, as pack 0 shows.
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
    // The list covers no command, an unknown one, a missing or empty nick, extra arguments, a
    // missing file or search text, "--bots" without its value, and options the command does not
    // take, such as "--nicks" for show.
    const QList<QStringList> wrong = {
        {},
        {QStringLiteral("frobnicate")},
        {QStringLiteral("intake")},
        {QStringLiteral("intake"), QString()},
        {QStringLiteral("classify"), QStringLiteral("extra")},
        {QStringLiteral("parse"), QStringLiteral("extra")},
        {QStringLiteral("show")},
        {QStringLiteral("show"), QStringLiteral("a.pax"), QStringLiteral("b.pax")},
        {QStringLiteral("show"), QStringLiteral("a.pax"), QStringLiteral("--nicks")},
        {QStringLiteral("show"), QStringLiteral("a.pax"), QStringLiteral("--bots")},
        {QStringLiteral("find"), QStringLiteral("a.pax")},
        {QStringLiteral("find"), QStringLiteral("x"), QStringLiteral("a.pax"), QStringLiteral("--verbose")},
    };
    for (const QStringList& args : wrong) {
        const CliRun run = runCli(args, {});
        // No test here creates a.pax, so the 2, as against the 1 given for a file that cannot be
        // read, tells that the arguments themselves were refused.
        EXPECT_EQ(run.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.startsWith("usage: packhound-cli")) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

// Offer list files for show and find, written into a directory of the test's own.
class OfferListCli : public ::testing::Test {
protected:
    // Returns the full path, ready to be passed as an argument. The file is closed when the
    // function returns, so the bytes are on disk before the program opens it.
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
        // A record is three lines, each ended by CR LF: a keyword, the nick and a value. In an
        // IRCTEXT value the number after the first "#" is the one show prints before the line, so
        // "#1 #1 5x" is number 1 followed by the line "#1 5x".
        return write(QStringLiteral("PakHnd.pax"), "IRCJOIN\r\nZed|dcc\r\n^HIGHLIGHT^\r\n"
                                                   "IRCTEXT\r\nZed|dcc\r\n#-2 ** 2 packs ** 1 of 2 slots open\r\n"
                                                   "IRCTEXT\r\nZed|dcc\r\n#1 #1 5x [1.1M] Movie.avi\r\n"
                                                   "IRCTEXT\r\nZed|dcc\r\n#-1 ^- the first movie\r\n"
                                                   "IRCTEXT\r\nZed|dcc\r\n#2 #2 3x [2.0M] b.zip\r\n"
                                                   "IRCJOIN\r\nAmy-MP3\r\nUNKNOWN\r\n"
                                                   "IRCTEXT\r\nAmy-MP3\r\n#3 #3 1x [4.0M] zed.mp3\r\n");
    }

    /// A named pipe that nobody writes to.
    QString fifo() {
        // Opening a pipe for reading normally waits until someone opens it for writing. A command
        // that opens the path without looking at what it is would hang, and runCli's time limit
        // would catch it.
        const QString path = dir.filePath(QStringLiteral("pipe.pax"));
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(OfferListCli, ShowPrintsTheCatalogueTheFileGives) {
    const QString file = sample();
    CliRun run = runCli({QStringLiteral("show"), file}, {});
    EXPECT_EQ(run.exitCode, 0);
    // The bots keep the order of the file, and the highlight mark leaves no trace in the output.
    EXPECT_EQ(run.out, QByteArray("Zed|dcc\n"
                                  "  -2\t** 2 packs ** 1 of 2 slots open\n"
                                  "  1\t#1 5x [1.1M] Movie.avi\n"
                                  "    -1\t^- the first movie\n"
                                  "  2\t#2 3x [2.0M] b.zip\n"
                                  "Amy-MP3\n"
                                  "  3\t#3 1x [4.0M] zed.mp3\n"));
    EXPECT_TRUE(run.err.isEmpty());

    // The list holds two entries split by a space. "-mp3" matches Amy-MP3 whatever its case;
    // Zed|dcc contains neither "-mp3" nor "xdcc" and is left out. The value is taken as such
    // although it starts with a dash, and the option may stand before the file.
    run = runCli({QStringLiteral("show"), QStringLiteral("--bots"), QStringLiteral("-mp3 xdcc"), file}, {});
    EXPECT_EQ(run.out, QByteArray("Amy-MP3\n  3\t#3 1x [4.0M] zed.mp3\n"));
    // An empty value is a valid list, unlike "--bots" with nothing after it, which is a usage
    // error.
    run = runCli({QStringLiteral("show"), file, QStringLiteral("--bots"), QString()}, {});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QByteArray()) << "an empty list takes no nick for a bot";
}

// Names beyond ASCII come out as the bytes that were saved, UTF-8 or not; "--lines" caps each bot
// as "Lines per bot" does, never below 52.
TEST_F(OfferListCli, ShowPrintsKeptBytesAndLoadsAsManyLinesAsAllowed) {
    // The three names cover two-byte UTF-8, three-byte UTF-8 and a lone Latin-1 byte that is not
    // valid UTF-8. The loop below adds packs 4 to 60, enough to go past the limits tried later.
    QByteArray bytes = "IRCJOIN\r\nZed|dcc\r\nUNKNOWN\r\n"
                       "IRCTEXT\r\nZed|dcc\r\n#1 #1 1x [1M] \xd0\xa0\xd0\xb5\xd0\xbc.mkv\r\n"
                       "IRCTEXT\r\nZed|dcc\r\n#2 #2 1x [1M] \xe9\x80\xb2\xe6\x92\x83.mkv\r\n"
                       "IRCTEXT\r\nZed|dcc\r\n#3 #3 1x [1M] Caf\xe9.avi\r\n";
    for (int pack = 4; pack <= 60; ++pack)
        bytes += "IRCTEXT\r\nZed|dcc\r\n#" + QByteArray::number(pack) + " #" + QByteArray::number(pack) +
                 " 1x [1M] f.zip\r\n";
    const QString file = write(QStringLiteral("names.pax"), bytes);
    CliRun run = runCli({QStringLiteral("show"), file}, {});
    EXPECT_EQ(run.exitCode, 0);
    // The 0xE9 byte comes back as it was saved, whereas parse turns it into UTF-8.
    EXPECT_TRUE(run.out.startsWith("Zed|dcc\n"
                                   "  1\t#1 1x [1M] \xd0\xa0\xd0\xb5\xd0\xbc.mkv\n"
                                   "  2\t#2 1x [1M] \xe9\x80\xb2\xe6\x92\x83.mkv\n"
                                   "  3\t#3 1x [1M] Caf\xe9.avi\n"))
        << run.out.left(200).toStdString();
    EXPECT_EQ(run.out.count('\n'), 61) << "the default keeps all 60";

    struct Case {
        const char* lines;
        int shown; // lines of output: the bot and its packs
        int exitCode;
    } cases[] = {{"52", 53, 0}, {"10", 53, 0}, {"55", 56, 0}, {"many", 0, 2}};
    // The nick's own line is counted as well: a limit of 52 gives 53 lines and 55 gives 56. A
    // limit of 10 is raised to 52 and so gives 53 too, while "many" is no number and ends as a
    // usage error with no output.
    for (const Case& c : cases) {
        run = runCli({QStringLiteral("show"), file, QStringLiteral("--lines"), QString::fromLatin1(c.lines)},
                     {});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.lines;
        EXPECT_EQ(run.out.count('\n'), c.shown) << c.lines;
    }
    // The search text is in small letters and the saved name starts with a capital, so case is
    // folded for Cyrillic as well as for ASCII.
    run = runCli({QStringLiteral("find"), QStringLiteral("\u0440\u0435\u043c"), file}, {});
    EXPECT_EQ(run.out, QByteArray("  1\t#1 1x [1M] \xd0\xa0\xd0\xb5\xd0\xbc.mkv\n")) << "found case-blind";
}

TEST_F(OfferListCli, ShowAndFindRefuseAFileThatHoldsNoOfferList) {
    const QString readme = write(QStringLiteral("README.md"), "# Packhound\n\nA desktop tool.\n");
    // One record, then gigabytes of zeros that take no room on the disk and would take seconds to read.
    const QString huge = write(QStringLiteral("huge.pax"), "IRCJOIN\r\nAmy|dcc\r\nUNKNOWN\r\n");
    // The shift is done in 64 bits because 4 << 30 is 4294967296, more than a 32-bit int can hold.
    ASSERT_TRUE(QFile::resize(huge, qint64{4} << 30));
    for (const QString& file : {readme, huge}) {
        for (const QStringList& args : {QStringList{QStringLiteral("show"), file},
                                        QStringList{QStringLiteral("find"), QStringLiteral("x"), file}}) {
            SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
            const CliRun run = runCli(args, {});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.out.isEmpty());
            // The message is compared whole. For the huge file it also shows that a good first
            // record is not enough: the zeros after it make the command refuse the file, and no
            // part of it is printed.
            EXPECT_EQ(run.err, "Unable to load offer list from \"" + file.toLocal8Bit() +
                                   "\". It is not an offer list file; nothing was changed.\n");
        }
    }
}

TEST_F(OfferListCli, ShowAndFindReportAFileThatCannotBeRead) {
    const QString missing = dir.filePath(QStringLiteral("missing.pax"));
    // Besides a missing file, these are paths that exist but are not regular files: a folder, a
    // device whose data has no end, and a pipe that would keep a reader waiting. Reading either of
    // the last two to the end would not return.
    for (const QStringList& args : {QStringList{QStringLiteral("show"), missing},
                                    QStringList{QStringLiteral("find"), QStringLiteral("x"), missing},
                                    QStringList{QStringLiteral("show"), dir.path()},
                                    QStringList{QStringLiteral("show"), QStringLiteral("/dev/urandom")},
                                    QStringList{QStringLiteral("show"), fifo()}}) {
        const CliRun run = runCli(args, {});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty());
        // The path is the last argument in each case, so it can be taken from there. The wording
        // differs from the message for a file that was read but holds no offer list.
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
    // "ZED" finds zed.mp3 but passes over the bot Zed|dcc unless "--nicks" is given. The nick then
    // comes second although it is the first row, as the walk reaches it when it comes round. Empty
    // text matches each line under the bots, but not the nicks. In the last case "--bots" leaves
    // out Amy-MP3, and none of Zed|dcc's own lines contain "zed". Finding nothing still exits with
    // 0.
    for (const Case& c : cases) {
        // The text and the file come first and the case's options after them, so each case needs
        // to name just the text and its options.
        QStringList args{QStringLiteral("find"), c.args.first(), file};
        args += c.args.mid(1);
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const CliRun run = runCli(args, {});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, c.out);
    }
}

// bridge install against a home folder of the test's own, with a bridges folder that has all three.
class BridgeInstall : public ::testing::Test {
protected:
    // Builds the home folder and the bridges before each test, since a test may delete or replace
    // some of them.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(home());
        for (const QString& file : {QStringLiteral("weechat/packhound.py"), QStringLiteral("hexchat/packhound.py"),
                                    QStringLiteral("irssi/packhound.pl"), QStringLiteral("python/packhound_bridge.py")})
            write(bridges() + QLatin1Char('/') + file, "# " + file.toLatin1() + '\n');
    }

    QString home() const { return dir.filePath(QStringLiteral("home")); }
    QString bridges() const { return dir.filePath(QStringLiteral("share/packhound/bridges")); }

    // The folders are made first because opening a file for writing does not create them. ASSERT
    // works here since the function returns nothing, but a failure leaves this function and not
    // the test that called it.
    static void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    /// Runs the command with HOME and the given variables only, the rest of the XDG ones unset.
    CliRun install(const QString& client, const QMap<QString, QString>& vars = {}, bool from = true) {
        // The environment starts out empty and is not copied from the test's own, so an
        // XDG_DATA_HOME or WEECHAT_HOME set on the developer's machine cannot send the links into
        // a real home.
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        for (auto it = vars.begin(); it != vars.end(); ++it)
            env.insert(it.key(), it.value());
        QStringList args{QStringLiteral("bridge"), QStringLiteral("install"), client};
        // With from set to false the program has to find the bridges folder by itself.
        if (from)
            args << QStringLiteral("--from") << bridges();
        // runCli is not used here because the environment must be set before the process starts.
        QProcess cli;
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(PACKHOUND_CLI), args);
        EXPECT_TRUE(cli.waitForFinished(10000));
        return {cli.exitCode(), cli.readAllStandardOutput(), cli.readAllStandardError()};
    }

    /// Where a link leads, as the client would open it.
    static QString resolved(const QString& link) { return QFileInfo(link).canonicalFilePath(); }

    QTemporaryDir dir;
};

// Each case starts with a new home, installs one client's bridge and then follows the links that
// were made.
TEST_F(BridgeInstall, LinksTheBridgeWhereEachClientLooksForScripts) {
    // Paths are under the test's folder; "@" in a variable stands for that folder.
    struct Case {
        const char* what;
        const char* client;
        std::vector<std::pair<const char*, std::string>> vars;
        const char* existing; // a folder under HOME that is there beforehand, or ""
        std::string script;
        std::string autoload; // empty: the client loads its whole script folder
        std::string loadNow;
    };
    const std::string py = "/python load packhound.py";
    // For WeeChat the cases fix an order: WEECHAT_HOME wins over an existing ~/.weechat, that wins
    // over XDG_DATA_HOME, and the XDG default comes last. When WEECHAT_HOME lists four folders
    // split by colons, the scripts go into the second. HexChat follows XDG_CONFIG_HOME and ignores
    // XDG_DATA_HOME, and irssi stays in ~/.irssi even when XDG_CONFIG_HOME is set.
    const std::vector<Case> cases = {
        {"WeeChat, XDG defaults", "weechat", {}, "", "home/.local/share/weechat/python/packhound.py",
         "home/.local/share/weechat/python/autoload/packhound.py", py},
        {"WeeChat, XDG_DATA_HOME", "weechat", {{"XDG_DATA_HOME", "@/data"}}, "", "data/weechat/python/packhound.py",
         "data/weechat/python/autoload/packhound.py", py},
        {"WeeChat, a relative XDG_DATA_HOME is ignored", "weechat", {{"XDG_DATA_HOME", "data"}}, "",
         "home/.local/share/weechat/python/packhound.py", "home/.local/share/weechat/python/autoload/packhound.py", py},
        {"WeeChat, an old ~/.weechat", "weechat", {{"XDG_DATA_HOME", "@/data"}}, ".weechat",
         "home/.weechat/python/packhound.py", "home/.weechat/python/autoload/packhound.py", py},
        {"WeeChat, WEECHAT_HOME", "weechat", {{"WEECHAT_HOME", "@/wh"}}, ".weechat", "wh/python/packhound.py",
         "wh/python/autoload/packhound.py", py},
        {"WeeChat, WEECHAT_HOME of four folders", "weechat", {{"WEECHAT_HOME", "~/c:@/d:~/k:~/r"}}, "",
         "d/python/packhound.py", "d/python/autoload/packhound.py", py},
        {"HexChat, XDG defaults", "hexchat", {{"XDG_DATA_HOME", "@/data"}}, "", "home/.config/hexchat/addons/packhound.py",
         "", "/load @/home/.config/hexchat/addons/packhound.py"},
        {"HexChat, XDG_CONFIG_HOME", "hexchat", {{"XDG_CONFIG_HOME", "@/cfg"}}, "", "cfg/hexchat/addons/packhound.py", "",
         "/load @/cfg/hexchat/addons/packhound.py"},
        {"irssi keeps to ~/.irssi", "irssi", {{"XDG_CONFIG_HOME", "@/cfg"}}, "", "home/.irssi/scripts/packhound.pl",
         "home/.irssi/scripts/autorun/packhound.pl", "/script load packhound.pl"},
    };
    // Puts the test folder's path in for each "@". A "~" is left as it is, because expanding it is
    // the program's task.
    const auto inTest = [&](std::string text) {
        for (std::size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, dir.path().toStdString());
        return QString::fromStdString(text);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Home is emptied between cases; otherwise the .weechat folder of one case would decide
        // where the next one installs.
        QDir(home()).removeRecursively();
        // With no existing folder the path is home and a slash, so this makes home alone.
        QDir().mkpath(home() + QLatin1Char('/') + QString::fromLatin1(c.existing));
        QMap<QString, QString> vars;
        for (const auto& [name, value] : c.vars)
            vars.insert(QString::fromLatin1(name), inTest(value));
        const QString client = QString::fromLatin1(c.client);
        const CliRun run = install(client, vars);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The source is resolved in the same way as the links, so the comparison holds even if the
        // temporary folder is itself reached through a link.
        const QString source = QFileInfo(bridges() + QLatin1Char('/') + client +
                                         (client == QLatin1StringView("irssi") ? QStringLiteral("/packhound.pl")
                                                                                : QStringLiteral("/packhound.py")))
                                   .canonicalFilePath();
        const QString script = dir.filePath(QString::fromStdString(c.script));
        // A link that leads nowhere resolves to an empty path and so cannot equal the source.
        EXPECT_EQ(resolved(script), source);
        if (!c.autoload.empty()) {
            const QString autoload = dir.filePath(QString::fromStdString(c.autoload));
            EXPECT_EQ(resolved(autoload), source);
            // Relative, so that the client's folder can move with its home.
            EXPECT_EQ(std::filesystem::read_symlink(autoload.toStdString()).string(),
                      "../" + QFileInfo(script).fileName().toStdString());
        }
        // The output has to name the command that loads the script in a client that is already
        // running; for HexChat it holds the full path.
        EXPECT_TRUE(run.out.contains(inTest(c.loadNow).toLocal8Bit())) << run.out.toStdString();
    }
}

TEST_F(BridgeInstall, ReplacesOnlyItsOwnLinks) {
    const QString script = home() + QStringLiteral("/.irssi/scripts/packhound.pl");

    // Twice is the same as once.
    EXPECT_EQ(install(QStringLiteral("irssi")).exitCode, 0);
    // The second run finds its own link in place, reports that and still succeeds.
    const CliRun again = install(QStringLiteral("irssi"));
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains("already links")) << again.out.toStdString();

    // A link left by an earlier Packhound elsewhere is moved to this one.
    QFile::remove(script);
    // gone.pl is not created, so this link is broken. The program has to notice the link itself,
    // which a plain test for an existing file would miss.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.pl")), script));
    EXPECT_EQ(install(QStringLiteral("irssi")).exitCode, 0);
    EXPECT_EQ(resolved(script), QFileInfo(bridges() + QStringLiteral("/irssi/packhound.pl")).canonicalFilePath());

    // A file of the user's own stays as it is.
    QFile::remove(script);
    // The link is removed before this write, which would otherwise follow it and overwrite the
    // bridge script it leads to.
    write(script, "mine\n");
    const CliRun blocked = install(QStringLiteral("irssi"));
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_TRUE(blocked.err.contains("is not Packhound's link")) << blocked.err.toStdString();
    // The contents are read back because the exit code alone would not show whether the file had
    // been replaced on the way.
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("mine\n"));
}

TEST_F(BridgeInstall, ReportsWhatItCannotDo) {
    // The client is known but its script is gone from the bridges folder, which gives exit code 1
    // and a message of its own. An unknown or empty client name, tried below, is a usage error
    // with exit code 2.
    QFile::remove(bridges() + QStringLiteral("/hexchat/packhound.py"));
    const CliRun missing = install(QStringLiteral("hexchat"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("there is no HexChat bridge")) << missing.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/.config/hexchat/addons/packhound.py")));

    for (const QString& client : {QStringLiteral("mirc"), QString()}) {
        const CliRun unknown = install(client);
        EXPECT_EQ(unknown.exitCode, 2);
        EXPECT_TRUE(unknown.err.startsWith("usage: packhound-cli")) << unknown.err.toStdString();
    }
}

TEST_F(BridgeInstall, FromTheBuildFolderItFindsTheSourceTreesBridges) {
    // Without "--from" the fixture's bridges folder is not named to the program, so it has to find
    // one starting from where it runs.
    const CliRun run = install(QStringLiteral("weechat"), {}, false);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The link is resolved first because the shared Python file lies next to the real script's
    // folder, not next to the link in the home folder.
    const QString script = resolved(home() + QStringLiteral("/.local/share/weechat/python/packhound.py"));
    EXPECT_TRUE(script.endsWith(QStringLiteral("/bridges/weechat/packhound.py"))) << script.toStdString();
    // The shared code the script looks for beside it.
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(script).dir().filePath(QStringLiteral("../python/packhound_bridge.py"))));
}

} // namespace
