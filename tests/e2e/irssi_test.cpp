// Packhound driving irssi, the IRC client a user already runs, through the bridge script that irssi
// loads: Debian's ngircd as the server, an iroffer bot with a few small files, irssi in a tmux
// session of its own (it needs a terminal), and the main window on the offscreen platform, all on
// the test's private session bus.

#include "dde/ddeconstants.h"
#include "dde/ddename.h"
#include "tests/e2e/networkfixture.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingReply>

#include <cstdio>

using namespace packhound;
using namespace packhound::test;

namespace {

constexpr int kCommandTimeoutMs = 15000;

/// Runs a program to its end, within a bounded time; its exit code, or -1.
int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(kCommandTimeoutMs);
    if (output != nullptr)
        *output = process.readAll();
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

/// irssi in a detached tmux session on a socket of the test's, with a home folder of its own that
/// autoruns the bridge; the tmux server, and irssi with it, go when this goes.
class IrssiSession {
public:
    IrssiSession(const QString& dir, const QString& port, const QString& downloads)
        : m_home(dir + QStringLiteral("/irssi")), m_socket(dir + QStringLiteral("/tmux.sock")) {
        QDir().mkpath(m_home + QStringLiteral("/scripts/autorun"));
        QFile::link(QStringLiteral(IRSSI_BRIDGE_PATH),
                    m_home + QStringLiteral("/scripts/autorun/packhound.pl"));
        // irssi spaces its commands 2.2 s apart to spare real servers; the test ticks faster than
        // Packhound's two seconds, so irssi has to keep up.
        write(QStringLiteral("config"), QStringLiteral(R"(settings = {
  core = { real_name = "Packhound test"; user_name = "seeker"; nick = "Seeker"; };
  "irc/dcc" = { dcc_download_path = "%1"; dcc_autoget = "no"; };
  "irc/core" = { cmd_queue_speed = "10msec"; cmds_max_at_once = "20"; };
};
)")
                                            .arg(downloads));
        // Everything irssi shows, the bridge's lines too, also goes to a file the test reads.
        write(QStringLiteral("startup"), QStringLiteral("/log open %1 ALL\n").arg(logPath()));
        const QString bus = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        m_started = run(QStringLiteral("tmux"),
                        {QStringLiteral("-S"), m_socket, QStringLiteral("-f"), QStringLiteral("/dev/null"),
                         QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-x"),
                         QStringLiteral("200"), QStringLiteral("-y"), QStringLiteral("50"),
                         QStringLiteral("env"), QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + bus,
                         QStringLiteral("LANG=C.UTF-8"), QStringLiteral("irssi"),
                         QStringLiteral("--home=") + m_home, QStringLiteral("--connect=127.0.0.1"),
                         QStringLiteral("--port=") + port, QStringLiteral("--nick=Seeker")}) == 0;
    }
    ~IrssiSession() {
        run(QStringLiteral("tmux"), {QStringLiteral("-S"), m_socket, QStringLiteral("kill-server")});
    }
    IrssiSession(const IrssiSession&) = delete;
    IrssiSession& operator=(const IrssiSession&) = delete;

    bool started() const { return m_started; }

    /// Types a line into irssi, as its user would.
    bool type(const QString& line) const {
        return run(QStringLiteral("tmux"),
                   {QStringLiteral("-S"), m_socket, QStringLiteral("send-keys"), QStringLiteral("-t"),
                    QStringLiteral("0"), QStringLiteral("-l"), line}) == 0 &&
               run(QStringLiteral("tmux"),
                   {QStringLiteral("-S"), m_socket, QStringLiteral("send-keys"), QStringLiteral("-t"),
                    QStringLiteral("0"), QStringLiteral("Enter")}) == 0;
    }

    QString logPath() const { return m_home + QStringLiteral("/session.log"); }

    std::string log() const {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(no irssi log)");
    }

    /// What the terminal shows now, for a failure message.
    std::string screen() const {
        QByteArray text;
        run(QStringLiteral("tmux"),
            {QStringLiteral("-S"), m_socket, QStringLiteral("capture-pane"), QStringLiteral("-p")}, &text);
        return text.toStdString();
    }

private:
    void write(const QString& name, const QString& text) const {
        QFile file(m_home + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }

    QString m_home;
    QString m_socket;
    bool m_started = false;
};

/// How many lines of the text hold the needle, and not the other text when there is one.
int linesWith(const std::string& text, const std::string& needle, const std::string& without = {}) {
    int count = 0;
    for (const QString& line : QString::fromStdString(text).split(QLatin1Char('\n'))) {
        if (line.contains(QString::fromStdString(needle)) &&
            (without.empty() || !line.contains(QString::fromStdString(without))))
            ++count;
    }
    return count;
}

/// How many notices from the nick, as irssi shows them ("-nick(address)- text"), hold the needle.
int noticesWith(const std::string& text, const std::string& nick, const std::string& needle) {
    const QString from = QStringLiteral("-%1(").arg(QString::fromStdString(nick));
    int count = 0;
    for (const QString& line : QString::fromStdString(text).split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(from);
        if (at >= 0 && line.indexOf(QString::fromStdString(needle), at) > at)
            ++count;
    }
    return count;
}

class IrssiTest : public NetworkFixture {
protected:
    void SetUp() override {
        NetworkFixture::SetUp();
        PACKHOUND_REQUIRE_PROGRAMS("ngircd", "iroffer", "irssi", "tmux");
        if (run(QStringLiteral("perl"), {QStringLiteral("-MNet::DBus"), QStringLiteral("-e1")}) != 0) {
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << "perl's Net::DBus is needed: scripts/install-deps.sh installs libnet-dbus-perl";
            GTEST_SKIP()
                << "perl's Net::DBus is not installed (scripts/install-deps.sh installs libnet-dbus-perl)";
        }
        // One slot and no queue: a bot that is sending refuses everyone else with "try again".
        ASSERT_NO_FATAL_FAILURE(startNetwork({QStringLiteral("--slots"), QStringLiteral("1"),
                                              QStringLiteral("--queue"), QStringLiteral("0")}));
        QDir().mkpath(downloads());
        irssi = std::make_unique<IrssiSession>(dir.path(), port, downloads());
        ASSERT_TRUE(irssi->started());
        // The bridge publishes the client's service, "mIRC" unless set otherwise.
        ASSERT_TRUE(waitUntil(
            [] {
                return QDBusConnection::sessionBus()
                    .interface()
                    ->isServiceRegistered(ddeBusName("mIRC"))
                    .value();
            },
            20000))
            << irssi->screen();
        window = startWindow();
    }
    void TearDown() override {
        window.reset();
        irssi.reset();
        NetworkFixture::TearDown();
    }

    QString downloads() const { return dir.filePath(QStringLiteral("downloads")); }
    std::string diagnosis() const {
        return "\n--- irssi\n" + irssi->log() + "\n--- Packhound\n" + window->log().text();
    }

    /// Pokes a command line at the bridge as Packhound does, the closing NUL included; its flags.
    static std::optional<uint> poke(const QByteArray& line) {
        QDBusMessage call = QDBusMessage::createMethodCall(ddeBusName("mIRC"), dde::kObjectPath,
                                                           dde::kInterface, dde::kPokeMethod);
        call << QStringLiteral("COMMAND") << QStringLiteral("item") << uint(dde::kFormatText)
             << QByteArray(line + '\0');
        QDBusPendingReply<uint> reply = QDBusConnection::sessionBus().asyncCall(call, 10000);
        // The window's event loop must run meanwhile: the bridge may be poking Packhound.
        waitUntil([&] { return reply.isFinished(); }, 15000);
        if (!reply.isFinished() || reply.isError())
            return std::nullopt;
        return reply.value();
    }

    bool logHas(const std::string& text, std::size_t from = 0) const {
        return window->log().text().find(text, from) != std::string::npos;
    }

    std::unique_ptr<IrssiSession> irssi;
};

TEST_F(IrssiTest, PackhoundCataloguesTheBotGetsFilesNagsAndIsRefusedWhatItMayNotRun) {
    const std::string nick = bot.toStdString();

    // The sweep: the join list is joined, the bot found by the Bot List and asked for its list.
    ASSERT_TRUE(tickUntil([&] { return window->client()->isConnected(); }, 20000)) << diagnosis();
    ASSERT_TRUE(tickUntil([&] { return window->catalogue().find(nick) != nullptr; }, 30000)) << diagnosis();
    ASSERT_TRUE(tickUntil([&] { return treeText().find("Total Offered") != std::string::npos; }, 60000))
        << treeText() << diagnosis();
    // The network runs its bot with one slot, which its status line tells.
    std::string expected = kFirstBotTree;
    const std::string twoSlots = "2 of 2 slots open";
    expected.replace(expected.find(twoSlots), twoSlots.size(), "1 of 1 slot open");
    EXPECT_EQ(treeText(), expected);
    std::printf("%s", treeText().c_str());

    // A Get: the bridge takes the bot's offer into irssi's download folder.
    const QString first = packFile(1);
    ASSERT_TRUE(pressGet(1)) << diagnosis();
    const std::optional<QByteArray> received = readFile(QDir(downloads()).filePath(first));
    ASSERT_TRUE(received.has_value()) << diagnosis();
    EXPECT_EQ(*received, offered(first));
    std::printf("%s  %s\n",
                QCryptographicHash::hash(*received, QCryptographicHash::Sha256).toHex().constData(),
                qPrintable(first));

    // Commands outside the list are answered "not processed" and never reach irssi, whatever they
    // hide behind a line break.
    const QString pwned = dir.filePath(QStringLiteral("pwned"));
    const QList<QByteArray> refused = {QByteArray("/exec touch ") + pwned.toLocal8Bit(),
                                       QByteArray("/echo pwned-marker"),
                                       QByteArray("/msg ") + bot.toLatin1() + " hello\r\n/echo pwned-marker",
                                       QByteArray("/quit"),
                                       QByteArray("/join -window #elsewhere"),
                                       QByteArray("/LOAD -rs /etc/passwd"),
                                       QByteArray("/msg ChanServ DROP #packs"),
                                       QByteArray("/ctcp ") + bot.toLatin1() +
                                           " DCC SEND x 2130706433 22 100",
                                       QByteArray("/pknag ") + bot.toLatin1() + " #2 0 0"};
    for (const QByteArray& line : refused) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(poke(line), std::optional<uint>(dde::kNotProcessed));
    }
    // irssi runs commands in the order they come: once a later one shows, the refused ones would have.
    EXPECT_EQ(poke("/TITLEBAR refusals checked"), std::optional<uint>(dde::kFlagAck));
    ASSERT_TRUE(waitUntil([&] { return irssi->log().find("refusals checked") != std::string::npos; }, 10000))
        << irssi->log();
    EXPECT_EQ(linesWith(irssi->log(), "refused \""), refused.size()) << irssi->log();
    EXPECT_EQ(linesWith(irssi->log(), "pwned-marker", "refused \""), 0) << irssi->log();
    EXPECT_FALSE(QFile::exists(pwned));
    window->client()->poll();
    EXPECT_TRUE(window->client()->isConnected()) << diagnosis();

    // A download folder irssi cannot create: a file stands where its parent should be.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString impossible = blocked + QStringLiteral("/downloads");
    ASSERT_TRUE(irssi->type(QStringLiteral("/set dcc_download_path ") + impossible));
    ASSERT_TRUE(
        waitUntil([&] { return irssi->log().find(impossible.toStdString()) != std::string::npos; }, 10000))
        << irssi->log();
    const std::size_t beforeFail = window->log().text().size();
    select(packRow(3));
    control<QPushButton>(*window, GetId)->click();
    ASSERT_TRUE(tickUntil([&] { return logHas("Pack get from " + nick + " failed!", beforeFail); }, 30000))
        << diagnosis();
    EXPECT_FALSE(logHas("Pack get completed from " + nick, beforeFail)) << diagnosis();

    // Someone else takes the bot's one slot, so it refuses us by notice with "try again"; the nag
    // asks again a minute later, and tells Packhound at once that its one retry has run out.
    QTcpSocket hog;
    QByteArray heard;
    ASSERT_TRUE(registerUser(hog, "Hog", heard)) << heard.toStdString();
    hog.write("PRIVMSG " + bot.toLatin1() + " :xdcc send #1\r\n");
    // It gets the slot, or the failed get above still holds it; either way the bot is full.
    ASSERT_TRUE(waitUntil(
        [&] { return (heard += hog.readAll()).contains("DCC SEND") || heard.contains("Try Again"); }, 30000))
        << heard.toStdString();
    const std::size_t beforeNag = window->log().text().size();
    const int requestsBefore = linesWith(irssi->log(), "xdcc send #2");
    const int refusalsBefore = noticesWith(irssi->log(), nick, "Try Again");
    // The shortest nag Packhound sends: one retry, a minute after the refusal.
    window->client()->command("/pknag " + nick + " #2 1 60");
    ASSERT_TRUE(tickUntil([&] { return logHas("Nags timed out for " + nick, beforeNag); }, 45000))
        << diagnosis();
    // The last refusal is answered one last time, as the script does.
    ASSERT_TRUE(
        waitUntil([&] { return linesWith(irssi->log(), "xdcc send #2") - requestsBefore >= 2; }, 90000))
        << irssi->log();
    EXPECT_GE(noticesWith(irssi->log(), nick, "Try Again") - refusalsBefore, 1) << irssi->log();
    EXPECT_FALSE(QFile::exists(QDir(downloads()).filePath(packFile(2))));

    // The hog offers a file nobody asked for: irssi is not made to fetch it, and asks its user.
    QTcpServer sender;
    ASSERT_TRUE(sender.listen(QHostAddress::LocalHost));
    offerFile(hog, "../../.bashrc", sender);
    ASSERT_TRUE(waitUntil([&] { return irssi->log().find("left to you") != std::string::npos; }, 10000))
        << irssi->log();
    EXPECT_FALSE(sender.hasPendingConnections());
    EXPECT_EQ(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), QStringList{first});
}

} // namespace
