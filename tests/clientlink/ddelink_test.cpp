// Client transactions of the process's DDE link against the peer program over a real session bus,
// and what happens when two programs call each other at the same moment.

#include "clientlink/ddelink.h"
#include "clientlink/eventserver.h"
#include "dde/ddeconstants.h"
#include "dde/ddename.h"
#include "tests/clientlink/peerprocess.h"
#include "tests/clientlink/tapsink.h"
#include "tests/support/signalwaiter.h"

#include <QProcess>

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

using namespace packhound;
using namespace packhound::test;

namespace {

class DdeLinkTest : public ::testing::Test {
protected:
    std::string service = uniqueService("link");
    TapSink sink{service};
    std::unique_ptr<EventServer> server = std::make_unique<EventServer>(&sink);
    DdeLink& link = server->link();
};

TEST_F(DdeLinkTest, AServiceWithoutOwnerOrOurOwnServiceGivesNoConversation) {
    for (const std::string& target : {uniqueService("nobody"), service, std::string()}) {
        SCOPED_TRACE(target);
        const DdeExchange poked = link.poke(target, "COMMAND", "item", std::string("/join #x\0", 9));
        EXPECT_FALSE(poked.ok());
        EXPECT_EQ(poked.error, dde::Error::NoConversation);
        const DdeExchange asked = link.request(target, "CONNECTED", "item");
        EXPECT_EQ(asked.answer, std::nullopt);
        EXPECT_EQ(asked.error, dde::Error::NoConversation);
    }
    EXPECT_TRUE(sink.events.empty());
}

// The link lives and dies with its event server: while it stands, transactions go both ways; once
// it is gone, so is its service.
TEST_F(DdeLinkTest, AStoppedEventServerTakesItsServiceWithIt) {
    const std::string line("/join #chan\0", 12);
    const std::string peerService = uniqueService("ddepeer");
    PeerProcess named({QStringLiteral("--service"), QString::fromStdString(peerService)});
    ASSERT_TRUE(named.isReady());

    EXPECT_TRUE(link.poke(peerService, "COMMAND", "item", line).ok());
    EXPECT_NE(link.instance(), 0u);
    EXPECT_EQ(named.poke(service, "IRCTEXT", "Zed|dcc", std::string("hello\0", 6)).returned, 1);

    server.reset();
    const auto after = named.poke(service, "IRCTEXT", "Zed|dcc", std::string("again\0", 6));
    EXPECT_EQ(after.returned, 0);
    EXPECT_EQ(after.error, dde::Error::NoConversation);
    EXPECT_EQ(sink.events.size(), 1u);

    EXPECT_EQ(named.received(), 1);
    EXPECT_EQ(named.pokes(), (QList<PeerPoke>{{"COMMAND", "item", line}}));
}

TEST_F(DdeLinkTest, ARequestGivesTheWholeAnswerOrTheErrorCode) {
    const std::string peerService = uniqueService("ddepeer");
    PeerProcess peer({QStringLiteral("--service"), QString::fromStdString(peerService)});
    ASSERT_TRUE(peer.isReady());
    struct Case {
        std::string item;
        std::optional<QByteArray> answer;
        std::uint32_t error;
    };
    // The peer answers the item's name with a NUL, and no data for "none".
    const std::vector<Case> cases = {
        {"connected", QByteArray("connected\0", 10), dde::Error::None},
        {"none", std::nullopt, dde::Error::NotProcessed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const DdeExchange asked = link.request(peerService, "CONNECTED", c.item);
        EXPECT_EQ(asked.answer, c.answer);
        EXPECT_EQ(asked.error, c.error);
        EXPECT_EQ(asked.ok(), c.error == dde::Error::None);
    }
}

TEST_F(DdeLinkTest, APeerThatDoesNotAnswerInTimeGivesTheTimeOutCodes) {
    const std::string peerService = uniqueService("ddepeer");
    PeerProcess peer({QStringLiteral("--service"), QString::fromStdString(peerService),
                      QStringLiteral("--handler-ms"), QStringLiteral("1000")});
    ASSERT_TRUE(peer.isReady());

    const DdeExchange slow = link.poke(peerService, "COMMAND", "item", "slow", 300);
    EXPECT_EQ(slow.error, dde::Error::PokeAckTimeout);
    EXPECT_TRUE(slow.timedOut);
    // Once the peer is through with the poke, it takes the conversation at once and stalls again
    // on the request itself.
    ASSERT_EQ(peer.received(), 1);
    const DdeExchange stalled = link.request(peerService, "CONNECTED", "item", 300);
    EXPECT_EQ(stalled.answer, std::nullopt);
    EXPECT_EQ(stalled.error, dde::Error::DataAckTimeout);
    EXPECT_TRUE(stalled.timedOut);
    EXPECT_TRUE(link.poke(peerService, "COMMAND", "item", "patient").ok());
}

// Both programs poke each other as fast as they can, each serving the bus between two of its own
// pokes and taking a while over every poke it serves. Waiting on each other must never end in a
// time-out: a poke that meets the other side inside its own transaction is answered busy. Every
// acknowledged poke was handled exactly once, every busy one not at all, and no handler ran inside
// another.
TEST_F(DdeLinkTest, TwoProgramsPokingEachOtherAtTheSameMomentNeverWaitOnEachOther) {
    const std::string peerService = uniqueService("ddepeer");
    PeerProcess peer({QStringLiteral("--service"), QString::fromStdString(peerService),
                      QStringLiteral("--handler-ms"), QStringLiteral("5")});
    ASSERT_TRUE(peer.isReady());
    sink.whilePoked = [] { QThread::msleep(5); };
    constexpr int kPokes = 60;
    // Far beyond what a poke takes even on a loaded machine under the sanitizers, so only waiting
    // on each other reaches it; the first time-out ends the test, so a deadlock costs one wait.
    constexpr int kTimeoutMs = 10000;

    peer.send("burst " + toHex(service) + ' ' + QByteArray::number(kPokes) + ' ' +
              QByteArray::number(kTimeoutMs));
    int acked = 0, busy = 0;
    for (int i = 0; i < kPokes; ++i) {
        const std::uint32_t error =
            link.poke(peerService, "IRCTEXT", "mutual", std::string("line\0", 5), kTimeoutMs).error;
        if (error == dde::Error::None)
            ++acked;
        else if (error == dde::Error::Busy)
            ++busy;
        else
            FAIL() << "poke " << i << " failed with " << error;
        QCoreApplication::processEvents();
    }
    const auto theirs = peer.waitForLine("burst", 60000);
    ASSERT_TRUE(theirs.has_value());
    const int theirAcked = theirs->value(1).toInt();
    EXPECT_EQ(theirAcked + theirs->value(2).toInt(), kPokes);
    EXPECT_EQ(theirs->value(3).toInt(), 0) << "the peer's pokes failed other than busy";

    EXPECT_EQ(peer.received(), acked);
    EXPECT_EQ(static_cast<int>(sink.events.size()), theirAcked);
    EXPECT_EQ(sink.maxDepth, theirAcked > 0 ? 1 : 0);
    peer.send("stats");
    const auto stats = peer.waitForLine("stats");
    ASSERT_TRUE(stats.has_value());
    EXPECT_LE(stats->value(2).toInt(), 1) << "a handler of the peer was re-entered";
    RecordProperty("busy", busy + theirs->value(2).toInt());
}

// A handler that runs an event loop of its own (a message box, a wait) lets further calls reach
// the process; they are answered busy instead of entering the handler a second time.
TEST_F(DdeLinkTest, AHandlerThatSpinsTheEventLoopIsNotEnteredAgain) {
    const auto gdbusPoke = [this](const QString& text) {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral("gdbus"),
                       {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                        ddeBusName(service), QStringLiteral("--object-path"), QStringLiteral("/dde"),
                        QStringLiteral("--method"), QStringLiteral("io.packhound.dde.Server.Poke"),
                        QStringLiteral("IRCTEXT"), QStringLiteral("XBot"), QStringLiteral("1"),
                        QStringLiteral("b'") + text + QLatin1Char('\'')});
        return process;
    };
    std::unique_ptr<QProcess> second;
    sink.whilePoked = [&] {
        if (second)
            return;
        second = gdbusPoke(QStringLiteral("second"));
        waitUntil([&] { return second->state() == QProcess::NotRunning; }, 15000);
    };
    auto first = gdbusPoke(QStringLiteral("first"));
    ASSERT_TRUE(waitUntil([&] { return first->state() == QProcess::NotRunning; }, 15000));

    EXPECT_EQ(first->readAllStandardOutput().trimmed(), "(uint32 32768,)");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->readAllStandardOutput().trimmed(), "(uint32 16384,)");
    EXPECT_EQ(sink.maxDepth, 1);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].text, "first");
}

} // namespace
