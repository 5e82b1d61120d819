// Packhound on a real IRC network: Debian's ngircd as the server, an iroffer bot with a few small
// files, packhound-irc connected as the user's IRC client, and the main window on the
// offscreen platform. Nothing here is played by the test but the user's clicks.

#include "tests/e2e/ircclientprocess.h"
#include "tests/e2e/networkfixture.h"

#include <QCryptographicHash>

using namespace packhound;
using namespace packhound::test;

namespace {

class RealNetworkTest : public NetworkFixture {
protected:
    void SetUp() override {
        NetworkFixture::SetUp();
        PACKHOUND_REQUIRE_PROGRAMS("ngircd", "iroffer");
        ASSERT_NO_FATAL_FAILURE(startNetwork());
        client = std::make_unique<IrcClientProcess>(
            QStringList{QStringLiteral("--server"), QStringLiteral("127.0.0.1:") + port,
                                QStringLiteral("--nick"), QStringLiteral("Seeker"), QStringLiteral("--downloads"),
                                downloads(), QStringLiteral("--log"), clientLog()});
        ASSERT_TRUE(client->isReady()) << client->errors().toStdString();
        window = startWindow();
    }
    void TearDown() override {
        window.reset();
        client.reset();
        NetworkFixture::TearDown();
    }

    QString downloads() const { return dir.filePath(QStringLiteral("downloads")); }
    QString clientLog() const { return dir.filePath(QStringLiteral("client.log")); }
    std::string clientLogText() const { return readFile(clientLog()).value_or(QByteArray()).toStdString(); }

    /// Selects the pack and presses Get; the received file's bytes, or none when no file came.
    std::optional<QByteArray> get(int number) {
        const QString name = packFile(number);
        if (!pressGet(number))
            return std::nullopt;
        return readFile(QDir(downloads()).filePath(name));
    }

    std::unique_ptr<IrcClientProcess> client;
};

TEST_F(RealNetworkTest, TheSweepFindsTheBotItsListFillsTheTreeAndPacksArriveAsFiles) {
    ASSERT_TRUE(tickUntil([&] { return window->client()->isConnected(); }, 20000)) << clientLogText();
    // The join list is joined, the sweep finds the bot by the Bot List, and the walk asks it.
    ASSERT_TRUE(tickUntil([&] { return window->catalogue().find(bot.toStdString()) != nullptr; }, 30000))
        << clientLogText();
    ASSERT_TRUE(tickUntil([&] { return treeText().find("Total Offered") != std::string::npos; }, 60000))
        << treeText() << clientLogText();
    EXPECT_EQ(treeText(), kFirstBotTree);
    std::printf("%s", treeText().c_str());

    const QString first = packFile(1);
    const std::optional<QByteArray> received = get(1);
    ASSERT_TRUE(received.has_value()) << clientLogText();
    EXPECT_EQ(*received, offered(first));
    std::printf("%s  %s\n", QCryptographicHash::hash(*received, QCryptographicHash::Sha256).toHex().constData(),
                qPrintable(first));

    // With nagging on, the request goes through the script's nag alias.
    window->settings().enableNags = 1;
    const QString second = packFile(2);
    const std::optional<QByteArray> nagged = get(2);
    ASSERT_TRUE(nagged.has_value()) << clientLogText();
    EXPECT_EQ(*nagged, offered(second));
    EXPECT_NE(clientLogText().find("/pknag " + bot.toStdString() + " #2"), std::string::npos) << clientLogText();

    // Someone else on the network offers a file nobody asked for: the client does not even connect.
    QTcpServer sender;
    ASSERT_TRUE(sender.listen(QHostAddress::LocalHost));
    QTcpSocket mallory;
    QByteArray heard;
    ASSERT_TRUE(registerUser(mallory, "Mallory", heard)) << heard.toStdString();
    offerFile(mallory, "../../.bashrc", sender);
    ASSERT_TRUE(waitUntil([&] { return clientLogText().find("from Mallory ignored") != std::string::npos; }, 10000))
        << clientLogText();
    EXPECT_FALSE(sender.hasPendingConnections());
    EXPECT_EQ(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), (QStringList{first, second}));
}

} // namespace
