// Packhound on a server that throws flooding clients off: Debian's InspIRCd with the flood limits
// of the configuration it ships, five iroffer bots, packhound-irc as the user's client and the
// main window on the offscreen platform. The user joins several channels at once and presses Get
// on several packs quickly, with Auto Ask on. With its send queue the client stays on the server
// and every get completes; with the queue switched off the same use gets it thrown off, which
// shows that the test can fail.

#include "tests/e2e/ircclientprocess.h"
#include "tests/e2e/networkfixture.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

using namespace packhound;
using namespace packhound::test;

namespace {

class FloodTest : public NetworkFixture {
protected:
    /// Bots, and channels in the join list besides theirs.
    static constexpr int kBots = 5;
    static constexpr int kOtherChannels = 5;
    /// The packs of each bot the user gets.
    static constexpr int kPacksPerBot = 2;

    void SetUp() override {
        NetworkFixture::SetUp();
        PACKHOUND_REQUIRE_PROGRAMS("inspircd", "iroffer");
        ASSERT_NO_FATAL_FAILURE(startNetwork({QStringLiteral("--bots"), QString::number(kBots),
                                              QStringLiteral("--ircd"), QStringLiteral("inspircd")}));
        bots = network->values[QStringLiteral("BOTS")].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_EQ(bots.size(), kBots);
        QStringList joinList{channel};
        for (int i = 1; i <= kOtherChannels; ++i)
            joinList.append(QStringLiteral("#chat%1").arg(i));
        store(QStringLiteral("Join List"), joinList.join(QLatin1Char(' ')));
        // The window's clock runs far ahead of the server's here: listening would time out, and
        // the channels be left, in the middle of the gets.
        store(QStringLiteral("Timeout"), 0);
    }
    void TearDown() override {
        window.reset();
        client.reset();
        NetworkFixture::TearDown();
    }

    void startClient(const QStringList& options = {}) {
        client = std::make_unique<IrcClientProcess>(
            QStringList{QStringLiteral("--server"), QStringLiteral("127.0.0.1:") + port,
                        QStringLiteral("--nick"), QStringLiteral("Seeker"), QStringLiteral("--downloads"),
                        downloads(), QStringLiteral("--log"), clientLog()} +
            options);
        ASSERT_TRUE(client->isReady()) << client->errors().toStdString();
        window = startWindow();
    }

    QString downloads() const { return dir.filePath(QStringLiteral("downloads")); }
    QString clientLog() const { return dir.filePath(QStringLiteral("client.log")); }
    std::string clientLogText() const { return readFile(clientLog()).value_or(QByteArray()).toStdString(); }
    bool thrownOff() const { return clientLogText().find("Excess Flood") != std::string::npos; }

    /// The row of that bot's pack.
    QModelIndex packRowOf(const QString& nick, int number) const {
        window->model().publishNow();
        return test::packRow(*control<QTreeView>(*window, TreeId)->model(), number, nick);
    }

    /// What the user does: connected, the window joins the join list and asks every bot by itself;
    /// once all lists are in, Get is pressed on packs of every bot, one right after the other. Each
    /// step ends early when the client is thrown off. The files asked for are in `wanted`, with
    /// the bytes their bots offer.
    void useTheNetwork() {
        ASSERT_TRUE(tickUntil([&] { return window->client()->isConnected() || thrownOff(); }, 20000))
            << clientLogText();
        const auto listed = [&] {
            const std::string tree = treeText();
            std::size_t lists = 0;
            for (std::size_t at = tree.find("Total Offered"); at != std::string::npos;
                 at = tree.find("Total Offered", at + 1))
                ++lists;
            return lists == static_cast<std::size_t>(kBots);
        };
        ASSERT_TRUE(tickUntil([&] { return listed() || thrownOff(); }, 60000))
            << treeText() << clientLogText();
        if (thrownOff())
            return;
        for (const QString& nick : bots) {
            for (int number = 1; number <= kPacksPerBot; ++number) {
                const QModelIndex row = packRowOf(nick, number);
                ASSERT_TRUE(row.isValid()) << treeText();
                const QString file = test::textOf(row).section(QLatin1Char(' '), -1);
                wanted[file] =
                    readFile(QDir(network->values[QStringLiteral("FILES_DIR_") + nick]).filePath(file))
                        .value_or(QByteArray("(not readable)"));
                select(row);
                control<QPushButton>(*window, GetId)->click();
            }
        }
        const auto allReceived = [&] {
            return std::all_of(wanted.begin(), wanted.end(), [&](const auto& entry) {
                return readFile(QDir(downloads()).filePath(entry.first)) == entry.second;
            });
        };
        ASSERT_TRUE(tickUntil([&] { return allReceived() || thrownOff(); }, 60000)) << clientLogText();
    }

    /// The client log's lines that mention the text.
    std::string logLines(const std::string& text) const {
        std::istringstream log(clientLogText());
        std::string lines;
        for (std::string line; std::getline(log, line);) {
            if (line.find(text) != std::string::npos)
                lines += line + '\n';
        }
        return lines;
    }

    std::unique_ptr<IrcClientProcess> client;
    QStringList bots;
    std::map<QString, QByteArray> wanted;
};

TEST_F(FloodTest, WithItsSendQueueTheClientStaysOnTheServerAndEveryGetCompletes) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(useTheNetwork());
    EXPECT_FALSE(thrownOff()) << clientLogText();
    EXPECT_EQ(wanted.size(), static_cast<std::size_t>(kBots * kPacksPerBot));
    for (const auto& [file, bytes] : wanted)
        EXPECT_EQ(readFile(QDir(downloads()).filePath(file)), bytes) << file.toStdString();
    EXPECT_TRUE(window->client()->isConnected());
    EXPECT_EQ(logLines("Disconnected"), "") << "the client stayed registered throughout";
    // Lines did wait: without the queue this use floods the server, as the next test shows.
    const std::string queue = logLines("Send queue");
    EXPECT_NE(queue.find("lines wait their turn"), std::string::npos) << clientLogText();
    std::printf("%s", queue.c_str());
}

TEST_F(FloodTest, WithoutTheSendQueueTheSameUseIsThrownOff) {
    ASSERT_NO_FATAL_FAILURE(startClient({QStringLiteral("--send-queue"), QStringLiteral("off")}));
    ASSERT_NO_FATAL_FAILURE(useTheNetwork());
    EXPECT_TRUE(thrownOff()) << clientLogText();
    std::printf("%s", logLines("Excess Flood").c_str());
}

} // namespace
