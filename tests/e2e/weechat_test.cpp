// Packhound driving WeeChat on a real IRC network: Debian's ngircd and an iroffer bot, WeeChat's
// headless client with Packhound's bridge script loaded, on this test's private session bus, and
// the main window on the offscreen platform.

#include "clientlink/ircclient.h"
#include "settings/settings.h"
#include "tests/e2e/networkfixture.h"

#include <QCryptographicHash>

using namespace packhound;
using namespace packhound::test;

namespace {

/// weechat-headless in a configuration folder of its own, connected to the local network as
/// "Seeker", with the bridge loaded from the source tree.
class WeeChatProcess {
public:
    WeeChatProcess(const QString& home, const QString& port, const QString& downloads) : m_home(home) {
        const QStringList commands = {
            QStringLiteral("/set xfer.file.download_path \"%1\"").arg(downloads),
            QStringLiteral("/server add local 127.0.0.1/%1").arg(port),
            QStringLiteral("/set irc.server.local.nicks Seeker,Seeker_,Seeker__"),
            QStringLiteral("/python load %1").arg(QStringLiteral(WEECHAT_BRIDGE_PATH)),
            QStringLiteral("/connect local"),
        };
        QDir().mkpath(home);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(QDir(home).filePath(QStringLiteral("console.log")));
        m_process.start(QStringLiteral("weechat-headless"),
                        {QStringLiteral("--dir"), home, QStringLiteral("--run-command"),
                         commands.join(QLatin1Char(';'))});
    }
    ~WeeChatProcess() {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
    WeeChatProcess(const WeeChatProcess&) = delete;
    WeeChatProcess& operator=(const WeeChatProcess&) = delete;

    bool isRunning() { return m_process.waitForStarted(10000) && m_process.state() == QProcess::Running; }

    /// WeeChat's own log, where the bridge writes what it does.
    std::string log() const {
        QFile file(QDir(m_home).filePath(QStringLiteral("weechat.log")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

private:
    QString m_home;
    QProcess m_process;
};

class WeeChatTest : public NetworkFixture {
protected:
    void SetUp() override {
        NetworkFixture::SetUp();
        PACKHOUND_REQUIRE_PROGRAMS("ngircd", "iroffer", "weechat-headless");
        if (!hasPythonPlugin() || !QFile::exists(QStringLiteral("/usr/lib/python3/dist-packages/jeepney"))) {
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << "weechat-python and python3-jeepney are needed: scripts/install-deps.sh installs them";
            GTEST_SKIP() << "weechat-python or python3-jeepney is not installed";
        }
    }

    /// WeeChat's Python plugin, in the multiarch folder of whatever machine this is.
    static bool hasPythonPlugin() {
        const QDir lib(QStringLiteral("/usr/lib"));
        for (const QString& arch : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (QFile::exists(lib.filePath(arch + QStringLiteral("/weechat/plugins/python.so"))))
                return true;
        return false;
    }

    /// Starts the network with the options, then WeeChat and the window.
    void start(const QStringList& networkOptions = {}) {
        // The user's download folder is there before the client starts, as WeeChat's own would be.
        QDir().mkpath(downloads);
        ASSERT_NO_FATAL_FAILURE(startNetwork(networkOptions));
        weechat = std::make_unique<WeeChatProcess>(dir.filePath(QStringLiteral("weechat")), port, downloads);
        ASSERT_TRUE(weechat->isRunning());
        window = startWindow();
        ASSERT_TRUE(tickUntil([&] { return window->client()->isConnected(); }, 30000)) << weechat->log();
    }

    void TearDown() override {
        window.reset();
        weechat.reset();
        NetworkFixture::TearDown();
    }

    /// The received file whose name ends in the offered one (WeeChat puts the nick in front).
    std::optional<QByteArray> received(const QString& offeredName) const {
        for (const QString& name : QDir(downloads).entryList(QDir::Files))
            if (name.endsWith(offeredName))
                return readFile(QDir(downloads).filePath(name));
        return std::nullopt;
    }

    bool logHas(const std::string& text) const { return window->log().text().find(text) != std::string::npos; }

    QString downloads = dir.filePath(QStringLiteral("downloads"));
    std::unique_ptr<WeeChatProcess> weechat;
};

TEST_F(WeeChatTest, TheSweepFillsTheTreeGetsBringPacksAndOtherCommandsAreRefused) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(tickUntil([&] { return treeText().find("Total Offered") != std::string::npos; }, 60000))
        << treeText() << weechat->log();
    EXPECT_EQ(treeText(), kFirstBotTree);
    std::printf("%s", treeText().c_str());

    const QString first = packFile(1);
    ASSERT_TRUE(pressGet(1)) << window->log().text() << weechat->log();
    const std::optional<QByteArray> file = received(first);
    ASSERT_TRUE(file.has_value()) << weechat->log();
    EXPECT_EQ(*file, offered(first));
    std::printf("%s  %s\n", QCryptographicHash::hash(*file, QCryptographicHash::Sha256).toHex().constData(),
                qPrintable(first));

    // With nagging on, the request goes through the script's nag alias, which the bridge has built in.
    window->settings().enableNags = 1;
    const QString second = packFile(2);
    ASSERT_TRUE(pressGet(2)) << window->log().text() << weechat->log();
    EXPECT_EQ(received(second), offered(second));

    // Someone else on the network offers a file nobody asked for: WeeChat leaves it to the user.
    QTcpServer sender;
    ASSERT_TRUE(sender.listen(QHostAddress::LocalHost));
    QTcpSocket mallory;
    QByteArray heard;
    ASSERT_TRUE(registerUser(mallory, "Mallory", heard)) << heard.toStdString();
    offerFile(mallory, "../../.bashrc", sender);
    ASSERT_TRUE(waitUntil([&] { return weechat->log().find("Mallory offers") != std::string::npos; }, 10000))
        << weechat->log();

    // A command that is not Packhound's is answered "not processed" and never reaches WeeChat.
    const QString marker = dir.filePath(QStringLiteral("exec-ran"));
    window->client()->command("/exec -sh touch " + marker.toStdString());
    window->client()->command("/msg Alpha|dcc hi\n/exec -sh touch " + marker.toStdString());
    window->client()->command("/msg NickServ SET PASSWORD hunter2");
    // Whatever WeeChat would run comes before the next answer from the same loop. The title only
    // shows as a line, where its escape sequences would steer the terminal.
    window->client()->command("/TITLEBAR \x1b]0;owned\x07with Packhound");
    ASSERT_TRUE(waitUntil([&] { return window->client()->isIdle(); }, 10000));
    EXPECT_NE(window->log().text().find("The IRC client refused \"/exec -sh touch " + marker.toStdString() + "\".\r\n"),
              std::string::npos)
        << window->log().text();
    EXPECT_NE(window->log().text().find("The IRC client refused \"/msg Alpha|dcc hi\n/exec -sh touch "),
              std::string::npos);
    EXPECT_NE(window->log().text().find("The IRC client refused \"/msg NickServ SET PASSWORD hunter2\".\r\n"),
              std::string::npos);
    EXPECT_TRUE(waitUntil(
        [&] { return weechat->log().find("title: \\x1b]0;owned\\x07with Packhound") != std::string::npos; }, 10000))
        << weechat->log();
    EXPECT_FALSE(QFile::exists(marker));
    // WeeChat has been through its loop since the offer: it would have connected by now.
    QCoreApplication::processEvents();
    EXPECT_FALSE(sender.hasPendingConnections());
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_NE(weechat->log().find("refused '/exec -sh touch"), std::string::npos) << weechat->log();
}

TEST_F(WeeChatTest, AFileTheClientCannotWriteEndsInFileFail) {
    // Even root cannot make a folder inside a regular file.
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    downloads = dir.filePath(QStringLiteral("blocked/downloads"));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(tickUntil([&] { return packRow(1).isValid(); }, 60000)) << treeText() << weechat->log();

    select(packRow(1));
    control<QPushButton>(*window, GetId)->click();
    const std::string failed = "Pack get from " + bot.toStdString() + " failed!";
    EXPECT_TRUE(tickUntil([&] { return logHas(failed); }, 30000)) << window->log().text() << weechat->log();
    EXPECT_FALSE(logHas("Pack get completed from"));
}

TEST_F(WeeChatTest, ABotThatRefusesByNoticeIsAskedAgainUntilTheNagRunsOut) {
    // One slot and no queue: while someone else holds the slot, iroffer answers every request
    // with a notice that ends "Try Again Later".
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--slots"), QStringLiteral("1"), QStringLiteral("--queue"),
                                   QStringLiteral("0")}));
    ASSERT_TRUE(tickUntil([&] { return packRow(2).isValid(); }, 60000)) << treeText() << weechat->log();

    QTcpSocket hog;
    QByteArray heard;
    ASSERT_TRUE(registerUser(hog, "Hog", heard)) << heard.data();
    hog.write("JOIN " + channel.toLatin1() + "\r\n");
    ASSERT_TRUE(waitUntil([&] { return (heard += hog.readAll()).contains(" 366 "); }, 10000)) << heard.data();
    // The bot offers the file and keeps the slot while it waits for a connection that never comes.
    hog.write("PRIVMSG " + bot.toLatin1() + " :xdcc send #1\r\n");
    ASSERT_TRUE(waitUntil([&] { return (heard += hog.readAll()).contains("DCC SEND"); }, 10000)) << heard.data();

    // The shortest nag Packhound sends: one retry, a minute after the refusal. The refusal ends
    // the nag at once; the one re-request still follows.
    window->settings().enableNags = 1;
    window->settings().nagRetries = 1;
    window->settings().nagDelayMinutes = 1;
    select(packRow(2));
    control<QPushButton>(*window, GetId)->click();
    const std::string ran_out = "Nags timed out for " + bot.toStdString();
    ASSERT_TRUE(tickUntil([&] { return logHas(ran_out); }, 30000)) << window->log().text() << weechat->log();
    const std::string renag = "asking " + bot.toStdString() + " again for #2";
    const auto renags = [&] {
        std::size_t count = 0;
        const std::string log = weechat->log();
        for (std::size_t at = log.find(renag); at != std::string::npos; at = log.find(renag, at + 1))
            ++count;
        return count;
    };
    ASSERT_TRUE(tickUntil([&] { return renags() >= 1; }, 90000)) << weechat->log();
    EXPECT_EQ(renags(), 1U) << weechat->log();
    EXPECT_FALSE(logHas("Pack get completed from"));
}

} // namespace
