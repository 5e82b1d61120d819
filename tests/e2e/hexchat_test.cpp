// Packhound driving HexChat, the IRC client as users run it: the real HexChat on a virtual X display
// with the Packhound bridge in its addons folder, connected to a real local network (ngircd and an
// iroffer bot), and the main window on the offscreen platform. Run as an ordinary user (see
// run-as-user.sh): as root HexChat waits on a dialog before it loads any plugin.

#include "dde/ddeconstants.h"
#include "settings/settings.h"
#include "tests/e2e/networkfixture.h"
#include "tests/support/virtualdisplay.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDirIterator>

#include <cstdio>

using namespace packhound;
using namespace packhound::test;

namespace {

/// Xvfb on a display of its own and HexChat on it; both end with the object.
class HexChatProcess {
public:
    HexChatProcess() = default;
    HexChatProcess(const HexChatProcess&) = delete;
    HexChatProcess& operator=(const HexChatProcess&) = delete;
    ~HexChatProcess() { stopProcess(m_hexchat); }

    /// Starts the display, then HexChat with its configuration in configDir, connecting to the
    /// server at once; false with the reason in `why`.
    bool start(const QString& configDir, const QString& port, QString* why) {
        if (!m_display.start(why))
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display.name());
        m_hexchat.setProcessEnvironment(environment);
        m_configDir = configDir;
        m_hexchat.setProcessChannelMode(QProcess::MergedChannels);
        m_hexchat.setStandardOutputFile(QDir(configDir).filePath(QStringLiteral("hexchat.out")));
        m_hexchat.start(QStringLiteral("hexchat"),
                        {QStringLiteral("-d"), configDir, QStringLiteral("--url=irc://127.0.0.1:") + port + QLatin1Char('/')});
        if (!m_hexchat.waitForStarted(10000)) {
            *why = QStringLiteral("hexchat did not start: ") + m_hexchat.errorString();
            return false;
        }
        return true;
    }

    /// Has the running HexChat execute one of its own commands, through its remote control.
    bool remote(const QString& command) {
        QProcess remote;
        remote.setProcessEnvironment(m_hexchat.processEnvironment());
        remote.setProcessChannelMode(QProcess::MergedChannels);
        remote.start(QStringLiteral("hexchat"),
                     {QStringLiteral("-d"), m_configDir, QStringLiteral("-e"), QStringLiteral("--command=") + command});
        const bool done = remote.waitForFinished(15000);
        stopProcess(remote);
        return done && remote.exitStatus() == QProcess::NormalExit && remote.exitCode() == 0;
    }

    bool isRunning() const { return m_hexchat.state() == QProcess::Running; }

private:
    VirtualDisplay m_display;
    QProcess m_hexchat;
    QString m_configDir;
};

class HexChatTest : public NetworkFixture {
protected:
    void SetUp() override {
        NetworkFixture::SetUp();
        PACKHOUND_REQUIRE_PROGRAMS("ngircd", "iroffer", "hexchat", "Xvfb");
        ASSERT_TRUE(QFile::exists(QStringLiteral(HEXCHAT_PYTHON_PLUGIN)))
            << "HexChat's Python plugin is needed: scripts/install-deps.sh installs hexchat-python3";
        ASSERT_NO_FATAL_FAILURE(startNetwork());
        ASSERT_NO_FATAL_FAILURE(configureHexChat());
        QString why;
        ASSERT_TRUE(hexchat->start(configDir(), port, &why)) << why.toStdString();
        window = startWindow();
    }
    void TearDown() override {
        window.reset();
        hexchat.reset();
        NetworkFixture::TearDown();
    }

    QString configDir() const { return dir.filePath(QStringLiteral("hexchat")); }
    QString downloads() const { return dir.filePath(QStringLiteral("downloads")); }

    /// A configuration as a user's HexChat has it after its first start, on the local server's
    /// nick, with the bridge linked into its addons folder as `packhound-cli bridge install` does.
    void configureHexChat() {
        ASSERT_TRUE(QDir().mkpath(QDir(configDir()).filePath(QStringLiteral("addons"))));
        ASSERT_TRUE(QDir().mkpath(downloads()));
        QFile conf(QDir(configDir()).filePath(QStringLiteral("hexchat.conf")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        // No network list, join dialog or tray icon: nothing that waits for a click.
        conf.write("gui_slist_skip = 1\ngui_join_dialog = 0\ngui_quit_dialog = 0\ngui_tray = 0\n"
                   "irc_nick1 = Seeker\nirc_nick2 = Seeker_\nirc_nick3 = Seeker__\n"
                   "irc_user_name = seeker\nirc_real_name = Seeker\nirc_logging = 1\n"
                   "dcc_dir = " + downloads().toUtf8() + "\n");
        conf.close();
        ASSERT_TRUE(QFile::link(QStringLiteral(HEXCHAT_BRIDGE),
                                QDir(configDir()).filePath(QStringLiteral("addons/packhound.py"))));
    }

    /// What HexChat printed, for a failure's message.
    std::string hexchatOutput() const {
        return readFile(QDir(configDir()).filePath(QStringLiteral("hexchat.out"))).value_or(QByteArray()).toStdString();
    }
    std::string logText() const { return window->log().text(); }

    /// Everything HexChat logged of its conversations, all files together.
    std::string hexchatLogs() const {
        std::string text;
        QDirIterator files(QDir(configDir()).filePath(QStringLiteral("logs")), {QStringLiteral("*.log")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            text += readFile(files.next()).value_or(QByteArray()).toStdString();
        return text;
    }

    /// Waits until the log holds the text after what it held at `from`.
    bool logShows(const std::string& text, std::size_t from, int timeoutMs) {
        return tickUntil([&] { return logText().find(text, from) != std::string::npos; }, timeoutMs);
    }

    /// Brings the catalogue to the bot's whole list, as the user sees it after starting Packhound.
    void waitForTheList() {
        ASSERT_TRUE(tickUntil([&] { return window->client()->isConnected(); }, 30000)) << hexchatOutput();
        ASSERT_TRUE(tickUntil([&] { return window->catalogue().find(bot.toStdString()) != nullptr; }, 30000))
            << logText() << hexchatOutput();
        ASSERT_TRUE(tickUntil([&] { return treeText().find("Total Offered") != std::string::npos; }, 60000))
            << treeText() << logText() << hexchatOutput();
    }

    /// Selects the pack and presses Get; true once the log says `outcome` about the bot.
    bool get(int number, const std::string& outcome) {
        const QModelIndex row = packRow(number);
        if (!row.isValid())
            return false;
        const std::size_t before = logText().size();
        select(row);
        control<QPushButton>(*window, GetId)->click();
        return logShows(outcome, before, 30000);
    }

    /// A command line poked to the client as Packhound pokes one; the flags it answered.
    static std::optional<uint> poke(const QByteArray& line) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("io.packhound.dde.mirc"), QStringLiteral("/dde"), QStringLiteral("io.packhound.dde.Server"),
            QStringLiteral("Poke"));
        call << QStringLiteral("COMMAND") << QStringLiteral("item") << uint(1) << QByteArray(line).append('\0');
        const QDBusReply<uint> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
        if (!reply.isValid())
            return std::nullopt;
        return reply.value();
    }

    static std::size_t count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    std::unique_ptr<HexChatProcess> hexchat = std::make_unique<HexChatProcess>();
};

TEST_F(HexChatTest, TheListFillsTheTreeGetsEndInTheFileOrInFailureAndOnlyAskedOffersAreTaken) {
    ASSERT_NO_FATAL_FAILURE(waitForTheList());
    EXPECT_EQ(treeText(), kFirstBotTree);
    std::printf("%s", treeText().c_str());

    const std::string completed = "Pack get completed from " + bot.toStdString();
    const QString first = packFile(1);
    ASSERT_TRUE(get(1, completed)) << logText() << hexchatOutput();
    const std::optional<QByteArray> received = readFile(QDir(downloads()).filePath(first));
    ASSERT_TRUE(received.has_value()) << hexchatOutput();
    EXPECT_EQ(*received, offered(first));
    std::printf("%s  %s\n", QCryptographicHash::hash(*received, QCryptographicHash::Sha256).toHex().constData(),
                qPrintable(first));

    // A download folder HexChat cannot write to: the transfer fails, and so does the get.
    ASSERT_TRUE(QFile::setPermissions(downloads(), QFile::ReadOwner | QFile::ExeOwner));
    const std::size_t before = logText().size();
    EXPECT_TRUE(get(2, "Pack get from " + bot.toStdString() + " failed!")) << logText() << hexchatOutput();
    EXPECT_EQ(logText().find(completed, before), std::string::npos) << logText();
    QFile::setPermissions(downloads(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Someone nobody asked offers a file: HexChat shows the offer and the bridge leaves it there.
    // The bridge decides inside the offer's event, before HexChat writes it to its log.
    QTcpServer sender;
    ASSERT_TRUE(sender.listen(QHostAddress::LocalHost));
    QTcpSocket mallory;
    QByteArray heard;
    ASSERT_TRUE(registerUser(mallory, "Mallory", heard)) << heard.toStdString();
    offerFile(mallory, "mallory.txt", sender);
    ASSERT_TRUE(waitUntil([&] { return hexchatLogs().find("Mallory has offered") != std::string::npos; }, 10000))
        << hexchatLogs();
    EXPECT_FALSE(sender.waitForNewConnection(1000));
    EXPECT_EQ(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), QStringList{first});
}

TEST_F(HexChatTest, ANagAsksAgainUntilItsTriesRunOutAndTheBridgeRunsOnlyItsCommandsAndReloads) {
    ASSERT_NO_FATAL_FAILURE(waitForTheList());

    // iroffer refuses a pack it does not have by notice: "** Invalid Pack Number, Try Again". With
    // one try the bot is asked twice: the request, and once more a minute after its refusal, which
    // ended the nag. HexChat's own logs show what went and came.
    const std::string request = "xdcc send #99";
    const std::string refusal = "Invalid Pack Number, Try Again";
    const std::size_t before = logText().size();
    window->client()->command("/pknag " + bot.toStdString() + " #99 1 60");
    ASSERT_TRUE(logShows("Nags timed out for " + bot.toStdString(), before, 30000)) << logText() << hexchatLogs();
    EXPECT_TRUE(tickUntil([&] { return count(hexchatLogs(), request) == 2 && count(hexchatLogs(), refusal) == 2; },
                          90000))
        << hexchatLogs();
    EXPECT_EQ(count(logText().substr(before), "Nags timed out"), 1u) << logText();

    // Commands outside the list, lines that would carry a second command, lines to the network's
    // services and CTCPs other than XDCC are not run.
    const QString marker = dir.filePath(QStringLiteral("ran"));
    const QByteArray touch = "/exec touch " + marker.toUtf8();
    const QByteArray hello = "/msg " + bot.toUtf8() + " hi";
    for (const QByteArray& line :
         QList<QByteArray>{touch, "/EXEC" + touch.mid(5), "/set dcc_dir /tmp", hello + '\n' + touch,
                           hello + '\r' + touch, "/msg NickServ SET PASSWORD hunter2",
                           "/ctcp " + bot.toUtf8() + " DCC SEND x 2130706433 22 100"}) {
        EXPECT_EQ(poke(line), std::optional<uint>(0)) << line.toStdString();
    }
    // A command on the list is still taken afterwards.
    EXPECT_EQ(poke(QByteArray("/msg " + bot.toUtf8() + " xdcc list")), std::optional<uint>(dde::kFlagAck));
    EXPECT_FALSE(QFile::exists(marker));

    // Unloading the bridge withdraws HexChat from Packhound, and loading it again brings it back,
    // in the same HexChat.
    ASSERT_TRUE(hexchat->remote(QStringLiteral("unload packhound.py")));
    EXPECT_TRUE(tickUntil([&] { return !window->client()->isClientPresent(); }, 20000));
    ASSERT_TRUE(hexchat->remote(QStringLiteral("load packhound.py")));
    EXPECT_TRUE(tickUntil([&] { return window->client()->isClientPresent(); }, 20000));
    EXPECT_TRUE(hexchat->isRunning()) << hexchatOutput();
    EXPECT_EQ(poke(QByteArray("/msg " + bot.toUtf8() + " xdcc list")), std::optional<uint>(dde::kFlagAck));
}

} // namespace
