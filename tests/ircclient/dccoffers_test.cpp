// Which DCC offers this client takes: only from a bot asked for a pack, one transfer to a file,
// and accepts only for a resume that was asked. Senders are loopback sockets of the test's.

#include "ircclient/dccoffers.h"
#include "tests/ircclient/textlines.h"
#include "tests/support/signalwaiter.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace packhound::irc;
using namespace packhound::irc::test;
using packhound::test::waitUntil;

namespace {

// Shows offers what the user sent and what bots sent, and records its log lines, its requests and
// its outcomes as text. The object under test is declared last, so the folder and the lists its
// callbacks write to exist before it and outlive it.
class DccOffersTest : public ::testing::Test {
protected:
    DccOffersTest() {
        // Takes connections and sends nothing: a transfer to it stays under way.
        silent.listen(QHostAddress::LocalHost, 0);
        // This server stops listening when the constructor ends. Its port then has no listener, so
        // a transfer that is taken fails quickly instead of hanging.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        closedPort = closed.serverPort();
    }
    QString offer(const char* name, quint16 port) const {
        return QStringLiteral("SEND %1 2130706433 %2 1000").arg(QString::fromLatin1(name)).arg(port);
    }
    bool logged(const std::string& part) const {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.find(part) != l.npos; });
    }

    QTemporaryDir dir;
    QTcpServer silent;
    quint16 closedPort = 0;
    std::vector<std::string> log;
    std::vector<std::string> asked;
    std::vector<std::string> finished;
    DccOffers offers{
        dir.path(), [this](const QString& line) { log.push_back(str(line)); },
        [this](const QString& nick, const QString& request) { asked.push_back(str(nick + QLatin1Char(' ') + request)); },
        [this](const QString& nick, bool ok, const QString& what) {
            finished.push_back(str(nick) + (ok ? " got " : " failed ") + str(what));
        }};
};

TEST_F(DccOffersTest, OnlyABotAskedForAPackMaySendAndOnlyOneFileAPack) {
    offers.received(QStringLiteral("Pack|dcc"), offer("early.bin", closedPort));
    EXPECT_TRUE(logged("ignored: no pack was asked of Pack|dcc"));
    offers.sent(QStringLiteral("#packs"), QStringLiteral("xdcc send #1"));
    offers.sent(QStringLiteral("Pack|dcc"), QStringLiteral("hello there"));
    offers.received(QStringLiteral("Pack|dcc"), offer("early.bin", closedPort));
    EXPECT_TRUE(finished.empty()) << "a message to a channel or without xdcc asks no bot";

    // Nicks and commands match whatever their case, and get asks for a pack just as send does.
    offers.sent(QStringLiteral("PACK|DCC"), QStringLiteral("XDCC Get #7"));
    offers.received(QStringLiteral("pack|dcc"), offer("../file.bin", closedPort));
    ASSERT_TRUE(waitUntil([&] { return !finished.empty(); }));
    // The outcome names the file without its directory and the nick as the offer spelled it.
    EXPECT_EQ(finished, std::vector<std::string>{"pack|dcc failed file.bin"});
    // Without this the refusal logged at the start would satisfy the next check.
    log.clear();
    // The one request was used up by the first offer, although that transfer failed.
    offers.received(QStringLiteral("Pack|dcc"), offer("again.bin", closedPort));
    EXPECT_TRUE(logged("no pack was asked")) << join(log);
    // No request is open here either, yet the answer is about the format: an offer is parsed
    // before the requests are looked up.
    offers.received(QStringLiteral("Pack|dcc"), QStringLiteral("CHAT chat 2130706433 5000"));
    EXPECT_TRUE(logged("refused: not a file offer")) << join(log);
}

TEST_F(DccOffersTest, AFileStillArrivingIsNotOfferedTwiceAndAcceptsGoWhereAsked) {
    // Two packs are asked so that the second offer still has a request to its name. What stops it
    // is then the file already arriving, not a missing request.
    offers.sent(QStringLiteral("Bot"), QStringLiteral("xdcc send #1"));
    offers.sent(QStringLiteral("Bot"), QStringLiteral("xdcc send #2"));
    offers.received(QStringLiteral("Bot"), offer("file.bin", silent.serverPort()));
    // The first transfer must be running before the same file is offered again; the silent server
    // keeps it from ending.
    ASSERT_TRUE(waitUntil([&] { return logged("connected to"); })) << join(log);
    offers.received(QStringLiteral("Bot"), offer("file.bin", silent.serverPort()));
    EXPECT_TRUE(logged("the same file from Bot is still arriving")) << join(log);

    const struct {
        const char* accept;
        const char* logged;
    } accepts[] = {
        {"ACCEPT file.bin 5000 100", "no resume was asked of Bot on port 5000"},
        {"ACCEPT file.bin 0 100 7", "ignored: passive resumes are not taken"},
    };
    for (const auto& a : accepts) {
        offers.received(QStringLiteral("Bot"), QString::fromLatin1(a.accept));
        EXPECT_TRUE(logged(a.logged)) << a.accept << '\n' << join(log);
    }
    // The folder held no partial, so no resume was asked, and neither stray accept ended the
    // running transfer.
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(finished.empty());
}

} // namespace
