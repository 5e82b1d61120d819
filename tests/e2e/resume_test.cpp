// A get that breaks half-way resumes: packhound-irc is killed while an iroffer bot, slowed down,
// sends it a big file, is started again, and Get is pressed again. The bot is asked to resume, and
// the file ends with the bot's bytes. Real ngircd, iroffer, packhound-irc and the main window on
// the offscreen platform; the test only clicks, kills and restarts.

#include "tests/e2e/ircclientprocess.h"
#include "tests/e2e/networkfixture.h"

#include <QCryptographicHash>
#include <QFileInfo>

using namespace packhound;
using namespace packhound::test;

namespace {

/// The bot's last pack is a file of this many kilobytes, sent at this many a second: a get lasts
/// about a minute, and the test breaks it as soon as the first bytes are on disk.
constexpr int kBigFileKb = 1024;
constexpr int kMaxSpeedKb = 16;
constexpr int kBigPack = 4;

class ResumeTest : public NetworkFixture {
protected:
    void SetUp() override {
        NetworkFixture::SetUp();
        PACKHOUND_REQUIRE_PROGRAMS("ngircd", "iroffer");
        ASSERT_NO_FATAL_FAILURE(startNetwork({QStringLiteral("--big-file"), QString::number(kBigFileKb),
                                              QStringLiteral("--max-speed"), QString::number(kMaxSpeedKb)}));
        ASSERT_NO_FATAL_FAILURE(startClient());
        window = startWindow();
    }
    void TearDown() override {
        window.reset();
        client.reset();
        NetworkFixture::TearDown();
    }

    void startClient() {
        client = std::make_unique<IrcClientProcess>(
            QStringList{QStringLiteral("--server"), QStringLiteral("127.0.0.1:") + port,
                        QStringLiteral("--nick"), QStringLiteral("Seeker"), QStringLiteral("--downloads"),
                        downloads(), QStringLiteral("--log"), clientLog()});
        ASSERT_TRUE(client->isReady()) << client->errors().toStdString();
    }

    QString downloads() const { return dir.filePath(QStringLiteral("downloads")); }
    QString clientLog() const { return dir.filePath(QStringLiteral("client.log")); }
    std::string clientLogText() const { return readFile(clientLog()).value_or(QByteArray()).toStdString(); }

    /// Selects the pack and presses Get, without waiting for the file.
    void clickGet(int number) {
        select(packRow(number));
        auto* get = control<QPushButton>(*window, GetId);
        ASSERT_TRUE(get->isEnabled());
        get->click();
    }

    /// Has the bot send the pack at full speed from now on, through its admin command.
    bool liftSpeedLimit(int pack) {
        QTcpSocket admin;
        QByteArray heard;
        if (!registerUser(admin, "Keeper", heard))
            return false;
        admin.write("PRIVMSG " + bot.toUtf8() + " :admin " +
                    network->values[QStringLiteral("ADMIN_PASSWORD")].toUtf8() + " CHMAXS " +
                    QByteArray::number(pack) + " 0\r\n");
        return waitUntil([&] { return (heard += admin.readAll()).contains("CHMAXS: [Pack"); }, 10000);
    }

    std::unique_ptr<IrcClientProcess> client;
};

TEST_F(ResumeTest, AGetBrokenByAKilledClientResumesAfterARestartAndEndsWithTheBotsBytes) {
    ASSERT_TRUE(tickUntil([&] { return window->client()->isConnected(); }, 20000)) << clientLogText();
    ASSERT_TRUE(tickUntil([&] { return treeText().find("Total Offered") != std::string::npos; }, 60000))
        << treeText() << clientLogText();
    const QString name = packFile(kBigPack);
    const QByteArray bytes = offered(name);
    ASSERT_EQ(bytes.size(), kBigFileKb * 1024);
    const QString final = QDir(downloads()).filePath(name);
    const QString partial = QDir(downloads())
                                .filePath(QLatin1Char('.') + name + QLatin1Char('.') + bot.toCaseFolded() +
                                          QStringLiteral(".part"));

    ASSERT_NO_FATAL_FAILURE(clickGet(kBigPack));
    ASSERT_TRUE(tickUntil([&] { return QFileInfo(partial).size() > 0; }, 60000)) << clientLogText();
    client->kill();
    const QByteArray before = readFile(partial).value_or(QByteArray());
    ASSERT_GT(before.size(), 0);
    ASSERT_LT(before.size(), bytes.size()) << "the get ended before it could be broken";
    EXPECT_EQ(before, bytes.left(before.size()));
    EXPECT_FALSE(QFile::exists(final)) << "named before it was complete";

    ASSERT_TRUE(liftSpeedLimit(kBigPack));
    ASSERT_TRUE(tickUntil([&] { return !window->client()->isClientPresent(); }, 20000));
    ASSERT_NO_FATAL_FAILURE(startClient());
    // The window may still hold the old client's "connected"; the new one's log is the truth.
    ASSERT_TRUE(tickUntil([&] { return clientLogText().find("* Connected to") != std::string::npos; }, 20000))
        << clientLogText();
    ASSERT_TRUE(tickUntil([&] { return window->client()->isConnected(); }, 20000)) << clientLogText();
    ASSERT_TRUE(pressGet(kBigPack, 60000)) << clientLogText();

    // The request names the file, the port of the new offer and the size on disk.
    const std::string log = clientLogText();
    const std::size_t request = log.find("DCC RESUME " + name.toStdString() + ' ');
    ASSERT_NE(request, std::string::npos) << log;
    const std::string line = log.substr(request, log.find('\n', request) - request);
    EXPECT_TRUE(line.ends_with(' ' + std::to_string(before.size()))) << line;
    EXPECT_NE(log.find("resuming at"), std::string::npos) << log;
    const std::optional<QByteArray> received = readFile(final);
    ASSERT_TRUE(received.has_value()) << log;
    EXPECT_TRUE(*received == bytes) << "the resumed file differs from the bot's";
    EXPECT_EQ(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    std::printf("resumed at %lld of %lld bytes\n%s  %s\n", static_cast<long long>(before.size()),
                static_cast<long long>(received->size()),
                QCryptographicHash::hash(*received, QCryptographicHash::Sha256).toHex().constData(),
                qPrintable(name));
}

} // namespace
