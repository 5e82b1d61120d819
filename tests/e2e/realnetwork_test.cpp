// Packhound on a real IRC network: Debian's ngircd as the server, an iroffer bot with a few small
// files, packhound-irc connected as the user's IRC client, and the main window on the
// offscreen platform. Nothing here is played by the test but the user's clicks.

#include "tests/e2e/ircclientprocess.h"
#include "tests/e2e/networkfixture.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>

using namespace packhound;
using namespace packhound::test;

namespace {

class RealNetworkTest : public NetworkFixture {
protected:
    void SetUp() override {
        NetworkFixture::SetUp();
        PACKHOUND_REQUIRE_PROGRAMS("ngircd", "iroffer");
        ASSERT_NO_FATAL_FAILURE(startNetwork(networkOptions()));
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

    virtual QStringList networkOptions() const { return {}; }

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

// A bot with one slot and no queue: while someone else holds the slot, iroffer refuses every
// request with a notice that ends "Try Again Later", and the nag, started by Get, asks again.
class OneSlotNetworkTest : public RealNetworkTest {
protected:
    QStringList networkOptions() const override {
        return {QStringLiteral("--slots"), QStringLiteral("1"), QStringLiteral("--queue"), QStringLiteral("0")};
    }

    /// Someone else asks for the first pack and gets the offer, which holds the bot's one slot
    /// until it is taken or the bot gives up on it some minutes later.
    void holdTheSlot() {
        ASSERT_TRUE(tickUntil([&] { return packRow(2).isValid(); }, 60000)) << treeText() << clientLogText();
        ASSERT_TRUE(registerUser(hog, "Hog", heard)) << heard.toStdString();
        hog.write("PRIVMSG " + bot.toLatin1() + " :xdcc send #1\r\n");
        ASSERT_TRUE(waitUntil([&] { return (heard += hog.readAll()).contains("DCC SEND"); }, 15000))
            << heard.toStdString();
    }

    /// The holder connects to the offer, takes the whole file and acknowledges it, which frees the
    /// slot; true once the bot says the transfer completed.
    bool freeTheSlot() {
        static const QRegularExpression send(QStringLiteral("DCC SEND \\S+ \\d+ (\\d+) (\\d+)"));
        const QRegularExpressionMatch offer = send.match(QString::fromLatin1(heard));
        if (!offer.hasMatch())
            return false;
        const qint64 size = offer.captured(2).toLongLong();
        QTcpSocket transfer;
        transfer.connectToHost(QHostAddress::LocalHost, offer.captured(1).toUShort());
        QByteArray received;
        if (!transfer.waitForConnected(5000) ||
            !waitUntil([&] { return (received += transfer.readAll()).size() >= size; }, 15000))
            return false;
        char ack[4];
        qToBigEndian(static_cast<quint32>(size), ack);
        transfer.write(ack, sizeof ack);
        transfer.waitForBytesWritten(5000);
        return waitUntil([&] { return (heard += hog.readAll()).contains("Transfer Completed"); }, 30000);
    }

    /// Turns nagging on with these retries and delay, and presses Get on the pack.
    void nagFor(int number, int retries, int delayMinutes) {
        window->settings().enableNags = 1;
        window->settings().nagRetries = retries;
        window->settings().nagDelayMinutes = delayMinutes;
        select(packRow(number));
        control<QPushButton>(*window, GetId)->click();
    }

    /// How often a line holds the text: in the client's log, or in the bot's own.
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    std::string botLogText() const {
        const QString path = dir.filePath(QStringLiteral("network/bots/%1/iroffer.log").arg(bot));
        return readFile(path).value_or(QByteArray()).toStdString();
    }
    int requests(int number) const {
        return count(clientLogText(), "* -> " + bot.toStdString() + ": xdcc send #" + std::to_string(number));
    }
    int refusals(int number) const {
        return count(botLogText(), "XDCC SEND #" + std::to_string(number) + " Denied");
    }
    /// The refusals that reached Packhound, each as one event.
    int refusalsForwarded() const {
        const QString event = QStringLiteral("> IRCTEXT ") + bot + QLatin1Char(' ');
        const QStringList lines = QString::fromLatin1(clientLogText()).split(QLatin1Char('\n'));
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith(event) && line.contains(QLatin1StringView("Try Again"));
        }));
    }
    bool logHas(const std::string& text) const { return window->log().text().find(text) != std::string::npos; }

    QTcpSocket hog;
    QByteArray heard;
};

TEST_F(OneSlotNetworkTest, ANagRefusedByNoticeAsksAgainAfterItsDelayAndIsServed) {
    ASSERT_NO_FATAL_FAILURE(holdTheSlot());
    // One minute, the shortest delay there is: the slot is freed meanwhile, so the nag's first
    // request is refused and the one after the delay is served.
    nagFor(2, 2, 1);
    ASSERT_TRUE(waitUntil([&] { return refusalsForwarded() >= 1; }, 30000)) << clientLogText() << botLogText();
    EXPECT_NE(clientLogText().find("/pknag " + bot.toStdString() + " #2 2 60"), std::string::npos)
        << clientLogText();
    ASSERT_TRUE(freeTheSlot()) << heard.toStdString();

    const std::string done = "Pack get completed from " + bot.toStdString();
    ASSERT_TRUE(waitUntil([&] { return logHas(done); }, 100000)) << clientLogText() << botLogText();
    const std::optional<QByteArray> received = readFile(QDir(downloads()).filePath(packFile(2)));
    ASSERT_TRUE(received.has_value()) << clientLogText();
    EXPECT_EQ(*received, offered(packFile(2)));
    EXPECT_EQ(requests(2), 2) << clientLogText();
    EXPECT_EQ(refusals(2), 1) << botLogText();
    EXPECT_EQ(refusalsForwarded(), 1) << clientLogText();
    EXPECT_FALSE(logHas("Nags timed out for")) << window->log().text();
}

TEST_F(OneSlotNetworkTest, ANagOfABotWhoseSlotNeverFreesEndsInNagTtl) {
    ASSERT_NO_FATAL_FAILURE(holdTheSlot());
    // The shortest delay Packhound sends, a minute: the second refusal ends the nag.
    nagFor(2, 2, 1);
    ASSERT_TRUE(tickUntil([&] { return logHas("Nags timed out for " + bot.toStdString()); }, 150000))
        << window->log().text() << clientLogText() << botLogText();
    // The script answers the last refusal once more, as it always has, a delay later.
    ASSERT_TRUE(waitUntil([&] { return refusals(2) >= 3; }, 90000)) << botLogText();
    ASSERT_TRUE(waitUntil([&] { return refusalsForwarded() >= 3; }, 30000)) << clientLogText();
    EXPECT_EQ(requests(2), 3) << clientLogText();
    EXPECT_EQ(refusals(2), 3) << botLogText();
    EXPECT_EQ(refusalsForwarded(), 3) << clientLogText();
    EXPECT_EQ(count(window->log().text(), "Nags timed out for"), 1) << window->log().text();
    EXPECT_FALSE(logHas("Pack get completed from")) << window->log().text();
    EXPECT_FALSE(QFile::exists(QDir(downloads()).filePath(packFile(2))));
}

} // namespace
