// Packhound behind the user's bouncer: Debian's ZNC connected to the local network (ngircd and an
// iroffer bot), the user's own IRC client attached to it (played by the test on a socket), and
// packhound-irc --attach beside it with the same login, driven by the main window on the
// offscreen platform. Run as an ordinary user (see run-as-user.sh): as root ZNC waits before it
// starts.

#include "tests/e2e/ircclientprocess.h"
#include "tests/e2e/networkfixture.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <cstdio>
#include <unistd.h>

using namespace packhound;
using namespace packhound::test;

namespace {

/// ZNC in the foreground on a data folder of its own, with one user who has one network: the
/// local one, with its channel. Nothing but the core: no module that would touch CTCP or DCC.
class ZncProcess {
public:
    ZncProcess() = default;
    ZncProcess(const ZncProcess&) = delete;
    ZncProcess& operator=(const ZncProcess&) = delete;
    ~ZncProcess() { stop(); }

    static constexpr const char* kUser = "seeker";
    static constexpr const char* kNetwork = "localnet";

    /// Starts ZNC on a free port of 127.0.0.1; false with the reason in `why`.
    bool start(const QString& dataDir, const QString& ircPort, const QString& channel, const QByteArray& password,
               QString* why) {
        // A port found free can be taken before ZNC binds it: a few tries.
        for (int tries = 0; tries < 3; ++tries) {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost)) {
                *why = probe.errorString();
                return false;
            }
            port = probe.serverPort();
            probe.close();
            if (!writeConfig(dataDir, ircPort, channel, password, why))
                return false;
            m_process.setProcessChannelMode(QProcess::MergedChannels);
            m_process.start(QStringLiteral("znc"), {QStringLiteral("--foreground"), QStringLiteral("--no-color"),
                                                    QStringLiteral("--datadir"), dataDir});
            // In the foreground ZNC says so once its listener is bound and its users are loaded.
            QDeadlineTimer deadline(20000);
            while (!m_output.contains("Staying open") && m_process.state() != QProcess::NotRunning &&
                   !deadline.hasExpired()) {
                m_process.waitForReadyRead(500);
                m_output += m_process.readAll();
            }
            if (m_output.contains("Staying open"))
                return true;
            stop();
            *why = QStringLiteral("ZNC did not start: ") + QString::fromLocal8Bit(m_output);
            m_output.clear();
        }
        return false;
    }

    void stop() { stopProcess(m_process); }

    quint16 port = 0;

private:
    bool writeConfig(const QString& dataDir, const QString& ircPort, const QString& channel,
                     const QByteArray& password, QString* why) {
        const QString configs = QDir(dataDir).filePath(QStringLiteral("configs"));
        QFile file(QDir(configs).filePath(QStringLiteral("znc.conf")));
        if (!QDir().mkpath(configs) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *why = file.fileName() + QStringLiteral(": ") + file.errorString();
            return false;
        }
        // ZNC keeps the SHA-256 of the password followed by the salt.
        const QByteArray salt = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const QByteArray hash = QCryptographicHash::hash(QByteArray(password + salt), QCryptographicHash::Sha256).toHex();
        file.write("Version = 1.8.2\n"
                   "ConnectDelay = 0\n"
                   "ServerThrottle = 0\n"
                   "<Listener irc>\n"
                   "\tHost = 127.0.0.1\n"
                   "\tPort = " + QByteArray::number(port) + "\n"
                   "\tIPv4 = true\n\tIPv6 = false\n\tSSL = false\n\tAllowIRC = true\n\tAllowWeb = false\n"
                   "</Listener>\n"
                   "<User " + QByteArray(kUser) + ">\n"
                   "\tNick = Seeker\n\tAltNick = Seeker_\n\tIdent = seeker\n\tRealName = Seeker\n"
                   "\t<Pass password>\n"
                   "\t\tMethod = sha256\n\t\tHash = " + hash + "\n\t\tSalt = " + salt + "\n"
                   "\t</Pass>\n"
                   "\t<Network " + QByteArray(kNetwork) + ">\n"
                   "\t\tServer = 127.0.0.1 " + ircPort.toLatin1() + "\n"
                   "\t\t<Chan " + channel.toLatin1() + ">\n\t\t</Chan>\n"
                   "\t</Network>\n"
                   "</User>\n");
        return file.flush();
    }

    QProcess m_process;
    QByteArray m_output;
};

class BouncerTest : public NetworkFixture {
protected:
    void SetUp() override {
        NetworkFixture::SetUp();
        PACKHOUND_REQUIRE_PROGRAMS("ngircd", "iroffer", "znc");
        ASSERT_NE(geteuid(), 0u) << "as root ZNC waits before it starts: run the test through run-as-user.sh";
        ASSERT_NO_FATAL_FAILURE(startNetwork());
        const QByteArray password = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        login = QByteArray(ZncProcess::kUser) + '/' + ZncProcess::kNetwork + ':' + password;
        QFile file(passwordFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        file.write(login + '\n');
        file.close();
        QString why;
        ASSERT_TRUE(znc.start(dir.filePath(QStringLiteral("znc")), port, channel, password, &why)) << why.toStdString();

        // The user's own client is attached first, as it is before the user starts Packhound. Its
        // JOIN shows that ZNC is on the network and in the channel.
        QObject::connect(&ownClient, &QTcpSocket::readyRead, [this] { ownHeard += ownClient.readAll(); });
        ownClient.connectToHost(QHostAddress::LocalHost, znc.port);
        ASSERT_TRUE(ownClient.waitForConnected(5000)) << ownClient.errorString().toStdString();
        ownClient.write("PASS " + login + "\r\nNICK Seeker\r\nUSER seeker 0 * :Seeker\r\n");
        ASSERT_TRUE(waitUntil([&] { return ownHeard.contains(QByteArray(" JOIN :" + channel.toLatin1())); }, 30000))
            << ownHeard.toStdString();

        client = startClient(clientLog(), {QStringLiteral("--attach")});
        ASSERT_TRUE(client->isReady()) << client->errors().toStdString();
        window = startWindow();
    }
    void TearDown() override {
        window.reset();
        client.reset();
        ownClient.abort();
        znc.stop();
        NetworkFixture::TearDown();
    }

    std::unique_ptr<IrcClientProcess> startClient(const QString& log, const QStringList& options) {
        return std::make_unique<IrcClientProcess>(
            QStringList{QStringLiteral("--server"), QStringLiteral("127.0.0.1:%1").arg(znc.port),
                        QStringLiteral("--password-file"), passwordFile(), QStringLiteral("--downloads"),
                        downloads(), QStringLiteral("--log"), log} +
            options);
    }

    QString passwordFile() const { return dir.filePath(QStringLiteral("login")); }
    QString downloads() const { return dir.filePath(QStringLiteral("downloads")); }
    QString clientLog() const { return dir.filePath(QStringLiteral("client.log")); }
    std::string clientLogText(const QString& log = {}) const {
        return readFile(log.isEmpty() ? clientLog() : log).value_or(QByteArray()).toStdString();
    }

    /// Someone on the network asks the user's client for its version.
    void askVersion() { asker.write("PRIVMSG Seeker :\x01VERSION\x01\r\n"); }
    /// The CTCP answers to that question that reached the one who asked.
    qsizetype versionAnswers() const { return askerHeard.count("NOTICE Asker :\x01VERSION"); }

    ZncProcess znc;
    QByteArray login;
    QTcpSocket ownClient;
    QByteArray ownHeard;
    QTcpSocket asker;
    QByteArray askerHeard;
    std::unique_ptr<IrcClientProcess> client;
};

TEST_F(BouncerTest, APackArrivesThroughTheBouncerAndOnlyTheUsersOwnClientMayAnswerCtcp) {
    ASSERT_TRUE(tickUntil([&] { return window->client()->isConnected(); }, 30000)) << clientLogText();
    EXPECT_NE(clientLogText().find("as Seeker"), std::string::npos) << clientLogText();
    ASSERT_TRUE(tickUntil([&] { return treeText().find("Total Offered") != std::string::npos; }, 60000))
        << treeText() << clientLogText();
    EXPECT_EQ(treeText(), kFirstBotTree);

    // ZNC passes the bot's DCC offer on to both clients; the user's own client sees it too.
    const QString first = packFile(1);
    ASSERT_TRUE(pressGet(1)) << clientLogText();
    EXPECT_TRUE(ownHeard.contains(QByteArray("PRIVMSG Seeker :\x01" "DCC SEND " + first.toLatin1() + " 2130706433 ")))
        << ownHeard.toStdString();
    const std::optional<QByteArray> received = readFile(QDir(downloads()).filePath(first));
    ASSERT_TRUE(received.has_value()) << clientLogText();
    EXPECT_EQ(*received, offered(first));
    std::printf("%s  %s\n", QCryptographicHash::hash(*received, QCryptographicHash::Sha256).toHex().constData(),
                qPrintable(first));

    // Someone asks the user's client for its version. Both clients hear it and neither answers (the
    // test's own client never does); ZNC leaves the answer to its clients while one is attached.
    // An answer would show to everyone who asks that the user runs a second client.
    ASSERT_TRUE(registerUser(asker, "Asker", askerHeard)) << askerHeard.toStdString();
    QObject::connect(&asker, &QTcpSocket::readyRead, [this] { askerHeard += asker.readAll(); });
    askVersion();
    ASSERT_TRUE(waitUntil([&] { return ownHeard.contains("PRIVMSG Seeker :\x01VERSION\x01"); }, 10000))
        << ownHeard.toStdString();
    ASSERT_TRUE(waitUntil([&] { return clientLogText().find("CTCP VERSION from Asker") != std::string::npos; },
                          10000))
        << clientLogText();
    // Any answer from packhound-irc would go through ZNC ahead of this message of its own.
    window->client()->command("/msg Asker after your question");
    ASSERT_TRUE(waitUntil([&] { return askerHeard.contains("after your question"); }, 10000))
        << askerHeard.toStdString() << clientLogText();
    EXPECT_EQ(versionAnswers(), 0) << askerHeard.toStdString();
    // ZNC passed the request for proxied CTCPs on to the server, which does not know it.
    EXPECT_NE(clientLogText().find("does not know PROXY CTCP ON"), std::string::npos) << clientLogText();

    // Without --attach the same question gets an answer from packhound-irc: what the user's
    // client and everyone else would see as a second client.
    client.reset();
    const QString plainLog = dir.filePath(QStringLiteral("plain.log"));
    client = startClient(plainLog, {QStringLiteral("--service"), QStringLiteral("NotAttached")});
    ASSERT_TRUE(client->isReady()) << client->errors().toStdString();
    ASSERT_TRUE(waitUntil([&] { return clientLogText(plainLog).find("Connected to") != std::string::npos; }, 20000))
        << clientLogText(plainLog);
    askVersion();
    EXPECT_TRUE(waitUntil([&] { return versionAnswers() == 1; }, 10000)) << askerHeard.toStdString();
}

} // namespace
