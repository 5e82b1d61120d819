// A DDE instance whose bus connection stalls for good gets a new one, with its names published
// again, without anything on its thread waiting for it.

#include "dde/ddeconstants.h"
#include "dde/ddeinstance.h"
#include "dde/ddename.h"
#include "dde/ddetransaction.h"
#include "tests/support/signalwaiter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

using namespace packhound;
using packhound::test::waitUntil;

namespace {

QDBusMessage pokeCall(const QByteArray& data) {
    QDBusMessage call = QDBusMessage::createMethodCall(ddeBusName("Stalled"), dde::kObjectPath, dde::kInterface,
                                                       dde::kPokeMethod);
    call << QStringLiteral("IRCTEXT") << QStringLiteral("Zed|dcc") << dde::kFormatText << data;
    return call;
}

// libdbus stops reading a connection while a received message larger than it holds (63 MiB) is
// pending: every later call to it timed out for good. A sender on the bus can do that to anyone.
TEST(DdeReconnectTest, AConnectionStalledByAGiantMessageIsOpenedAgainWithItsNames) {
    int pokes = 0;
    DdeInstance server(
        [&](const DdeTransaction& t) {
            if (t.type == DdeTransactionType::Poke)
                ++pokes;
            return DdeResult{dde::kFlagAck, std::nullopt};
        },
        DdeInstance::Options{});
    ASSERT_TRUE(server.publish("Stalled"));
    QDBusConnection sender = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("giant"));
    ASSERT_TRUE(sender.isConnected());

    QDBusPendingReply<uint> small = sender.asyncCall(pokeCall("before"), 15000);
    ASSERT_TRUE(waitUntil([&] { return small.isFinished(); }));
    ASSERT_EQ(small.value(), dde::kFlagAck);

    sender.asyncCall(pokeCall(QByteArray(64 * 1024 * 1024, 'x')), 120000);
    // Until the instance has a new connection, pokes go unanswered; then one is acknowledged.
    QDeadlineTimer deadline(100000);
    bool acknowledged = false;
    while (!acknowledged && !deadline.hasExpired()) {
        QDBusPendingReply<uint> next = sender.asyncCall(pokeCall("after"), 2000);
        waitUntil([&] { return next.isFinished(); }, 5000);
        acknowledged = next.isValid() && next.value() == dde::kFlagAck;
    }
    EXPECT_TRUE(acknowledged) << "the instance never answered again";
    EXPECT_GE(pokes, 2);
    QDBusConnection::disconnectFromBus(QStringLiteral("giant"));
}

} // namespace
