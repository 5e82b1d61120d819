// The event server over a real session bus: pokes come from the peer program or from gdbus.

#include "clientlink/ddelink.h"
#include "clientlink/dispatchingsink.h"
#include "clientlink/eventserver.h"
#include "dde/ddeconstants.h"
#include "dde/ddename.h"
#include "tests/clientlink/peerprocess.h"
#include "tests/clientlink/tapsink.h"
#include "tests/support/signalwaiter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QProcess>

#include <gtest/gtest.h>

using namespace packhound;
using namespace packhound::test;

namespace {

// Pokes and requests from a peer program or gdbus cross a real session bus to an EventServer in
// this process, which passes what it takes to a sink; the tests compare the caller's result with
// what the sink recorded. The fixture's members depend on their order: the service name names the
// sink, and the server holds a pointer to the sink, so the sink is built before it and destroyed
// after it. The last test builds the same chain by hand, with a dispatcher and a catalogue behind
// the sink.
class EventServerTest : public ::testing::Test {
protected:
    std::string service = uniqueService("events");
    TapSink sink{service};
    EventServer server{&sink};
    PeerProcess peer;

    // A fatal assertion here makes GoogleTest skip the test body, so no test pokes through a peer
    // that failed to start.
    void SetUp() override { ASSERT_TRUE(peer.isReady()); }
};

TEST_F(EventServerTest, EachPokeBecomesOneEventWithCutNamesAndTextUpToTheFirstNul) {
    sink.catalogue.addBot("#chan", "Zed|dcc");
    const std::string longName(300, 'n');
    struct Case {
        const char* what;
        std::string topic, item, data;
        ClientEvent seen;
    };
    // The explicit lengths keep the NULs in the data: 18 characters of pack text plus one NUL give
    // 19, while a plain literal would stop before the NUL.
    const std::vector<Case> cases = {
        {"text with its NUL",
         "IRCTEXT",
         "Zed|dcc",
         std::string("#1 5x [1.1M] a.zip\0", 19),
         {"IRCTEXT", "Zed|dcc", "#1 5x [1.1M] a.zip"}},
        {"text ends at the first NUL",
         "IRCTEXT",
         "Zed|dcc",
         std::string("abc\0def", 7),
         {"IRCTEXT", "Zed|dcc", "abc"}},
        {"data without NUL is all text", "IRCTEXT", "Zed|dcc", "abc", {"IRCTEXT", "Zed|dcc", "abc"}},
        {"no data, empty text", "IRCQUIT", "Passer-by", "", {"IRCQUIT", "Passer-by", ""}},
        {"names are cut to 255",
         longName,
         longName,
         "x",
         {std::string(255, 'n'), std::string(255, 'n'), "x"}},
        {"every byte of a name survives",
         "IRCTEXT",
         "\xe9t\xe9\x01\xff",
         "hi",
         {"IRCTEXT", "\xe9t\xe9\x01\xff", "hi"}},
        {"lower-case name is taken as it is",
         "irctext",
         "Zed|dcc",
         "#2 1x [2M] b.zip",
         {"irctext", "Zed|dcc", "#2 1x [2M] b.zip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the events are cleared between cases. The catalogue keeps what every case left in
        // it, so the one tree check after the loop covers them all.
        sink.events.clear();
        const auto result = peer.poke(service, c.topic, c.item, c.data);
        EXPECT_EQ(result.returned, 1);
        EXPECT_EQ(result.error, dde::Error::None);
        ASSERT_EQ(sink.events.size(), 1u);
        EXPECT_EQ(sink.events[0].name, c.seen.name);
        EXPECT_EQ(sink.events[0].nick, c.seen.nick);
        EXPECT_EQ(sink.events[0].text, c.seen.text);
    }
    // Only the upper-case "IRCTEXT" with pack text reached the bot's intake.
    EXPECT_EQ(formatTree(sink.catalogue), "Zed|dcc\n  1\t#1 5x [1.1M] a.zip\n");
}

// A poke far beyond any event is refused on arrival, and one near libdbus's limit is not even sent:
// one of about 63 MiB used to cost the receiver its bus connection for good.
TEST_F(EventServerTest, APokeBeyond64KiBIsNotProcessedAndTheLinkGoesOn) {
    sink.catalogue.addBot("#chan", "Zed|dcc");
    QDBusMessage call = QDBusMessage::createMethodCall(ddeBusName(service), dde::kObjectPath, dde::kInterface,
                                                       dde::kPokeMethod);
    call << QStringLiteral("IRCTEXT") << QStringLiteral("Zed|dcc") << dde::kFormatText
         << QByteArray(dde::kMaxPokeBytes + 1, 'x');
    // The server lives in this process, so the call must not block the thread; the wait lets the
    // poke be served and its reply come in.
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, 15000);
    ASSERT_TRUE(waitUntil([&] { return pending.isFinished(); }));
    QDBusPendingReply<uint> reply = pending;
    // A refused poke still gets an ordinary D-Bus reply that carries a code. Checking validity
    // first keeps a bus error from being read as a value.
    ASSERT_TRUE(reply.isValid()) << reply.error().message().toStdString();
    EXPECT_EQ(reply.value(), dde::kNotProcessed);

    const auto tooLarge = peer.poke(service, "IRCTEXT", "Zed|dcc", std::string(dde::kMaxPokeBytes + 1, 'y'));
    EXPECT_EQ(tooLarge.returned, 0);
    EXPECT_EQ(tooLarge.error, dde::Error::NotProcessed);
    EXPECT_TRUE(sink.events.empty());

    // The prefix is 13 bytes long, so 13 + (kMaxPokeBytes - 13) hits the limit exactly and shows
    // that the limit itself is still allowed.
    const auto largest =
        peer.poke(service, "IRCTEXT", "Zed|dcc", "#1 5x [1.1M] " + std::string(dde::kMaxPokeBytes - 13, 'a'));
    EXPECT_EQ(largest.returned, 1);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].text.size(), std::size_t(dde::kMaxPokeBytes));
}

TEST_F(EventServerTest, PokesBeforeTheSinkAcceptsAreAnsweredBusyAndReachNothing) {
    sink.accepting = false;
    const auto refused = peer.poke(service, "IRCTEXT", "Zed|dcc", "hello");
    EXPECT_EQ(refused.returned, 0);
    EXPECT_EQ(refused.error, dde::Error::Busy);
    EXPECT_TRUE(sink.events.empty());

    sink.accepting = true;
    const auto taken = peer.poke(service, "IRCTEXT", "Zed|dcc", "hello");
    EXPECT_EQ(taken.returned, 1);
    EXPECT_EQ(taken.error, dde::Error::None);
    // One event, not two: the poke refused as busy was not kept for later delivery.
    EXPECT_EQ(sink.events.size(), 1u);
}

TEST_F(EventServerTest, ConnectIsAcceptedOnAnyTopicAndRequestsGetNoData) {
    // The topics include an empty one and two bytes that are not valid UTF-8.
    for (const char* topic : {"IRCTEXT", "anything at all", "", "\xff\xfe"}) {
        SCOPED_TRACE(topic);
        const auto answer = peer.request(service, topic, "item", 256);
        EXPECT_EQ(answer.size, 0u);
        // Not processed, rather than no conversation: the connect was accepted.
        EXPECT_EQ(answer.error, dde::Error::NotProcessed);
        EXPECT_EQ(answer.buffer, std::string(256, '\0'));
    }
    // One connect for each of the four topics.
    EXPECT_EQ(sink.connects, 4);
}

TEST(EventServerShellTest, TheReadmeGdbusPokeIsAcknowledgedAndReachesTheBot) {
    HeadlessHost host;
    Catalogue catalogue(host);
    catalogue.addBot("#chan", "Zed|dcc");
    ClientEventDispatcher events;
    events.subscribe(catalogue);
    // The sink is named in mixed case, while gdbus below addresses the bus name in lower case.
    DispatchingSink sink(events, "PakHnd");
    sink.setAccepting(true);
    EventServer server(&sink);

    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
                {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                 QStringLiteral("io.packhound.dde.pakhnd"), QStringLiteral("--object-path"),
                 QStringLiteral("/dde"), QStringLiteral("--method"),
                 QStringLiteral("io.packhound.dde.Server.Poke"), QStringLiteral("IRCTEXT"),
                 QStringLiteral("Zed|dcc"), QStringLiteral("1"), QStringLiteral("b'#1 5x [1.1M] a.zip'")});
    // gdbus waits for a reply from this very process, so events must keep being handled until it
    // exits.
    ASSERT_TRUE(waitUntil([&] { return gdbus.state() == QProcess::NotRunning; }, 15000));
    // gdbus prints the reply as a tuple; 32768 is the acknowledgement.
    EXPECT_EQ(gdbus.readAllStandardOutput().trimmed(), "(uint32 32768,)");
    EXPECT_EQ(formatTree(catalogue), "Zed|dcc\n  1\t#1 5x [1.1M] a.zip\n");
}

} // namespace
