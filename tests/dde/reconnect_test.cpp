// A DDE instance's bus connection keeps reading after a giant message.

#include "dde/ddeconstants.h"
#include "dde/ddeinstance.h"
#include "dde/ddename.h"
#include "dde/ddetransaction.h"
#include "tests/support/signalwaiter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QString>

#include <atomic>
#include <gtest/gtest.h>

using namespace packhound;
using packhound::test::waitUntil;

namespace {

QDBusMessage pokeCall(const QByteArray& data) {
    QDBusMessage call = QDBusMessage::createMethodCall(ddeBusName("Stalled"), dde::kObjectPath,
                                                       dde::kInterface, dde::kPokeMethod);
    call << QStringLiteral("IRCTEXT") << QStringLiteral("Zed|dcc") << dde::kFormatText << data;
    return call;
}

// Counts Qt's warning that a socket notifier was switched from a thread not its own: the sign that
// libdbus asked to resume reading from a thread where Qt cannot do it.
class NotifierWarnings {
public:
    NotifierWarnings() : m_previous(qInstallMessageHandler(&NotifierWarnings::handle)) {
        s_previous = m_previous;
    }
    ~NotifierWarnings() { qInstallMessageHandler(m_previous); }
    NotifierWarnings(const NotifierWarnings&) = delete;
    NotifierWarnings& operator=(const NotifierWarnings&) = delete;
    int count() const { return s_count.load(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.contains(QLatin1StringView("QSocketNotifier")))
            ++s_count;
        if (s_previous != nullptr)
            s_previous(type, context, message);
    }
    QtMessageHandler m_previous;
    static inline std::atomic<int> s_count{0};
    static inline QtMessageHandler s_previous = nullptr;
};

DdeInstance::Callback acknowledging(int& pokes) {
    return [&pokes](const DdeTransaction& t) {
        if (t.type == DdeTransactionType::Poke)
            ++pokes;
        return DdeResult{dde::kFlagAck, std::nullopt};
    };
}

// libdbus stops reading a connection while it holds a received message above 63 MiB, and resumes
// from the thread that lets the message go. Let go on a thread other than the connection's, the
// switch was lost: in about half the trials the next poke waited until the watchdog replaced the
// connection, 10 s and more.
TEST(DdeReconnectTest, AfterARefusedGiantPokeTheNextIsAnsweredAtOnce) {
    const NotifierWarnings warnings;
    const int warningsBefore = warnings.count();
    int pokes = 0;
    DdeInstance server(acknowledging(pokes), DdeInstance::Options{});
    ASSERT_TRUE(server.publish("Stalled"));
    QDBusConnection sender =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("giant"));
    ASSERT_TRUE(sender.isConnected());

    constexpr int kTrials = 5;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE(trial);
        // The largest array a message may carry.
        QDBusPendingReply<uint> giant = sender.asyncCall(pokeCall(QByteArray(64 * 1024 * 1024, 'x')), 120000);
        ASSERT_TRUE(waitUntil([&] { return giant.isFinished(); }, 120000));
        ASSERT_TRUE(giant.isValid()) << qPrintable(giant.error().message());
        ASSERT_EQ(giant.value(), dde::kNotProcessed);

        // Far below the stall, far above a normal answer.
        QDBusPendingReply<uint> next = sender.asyncCall(pokeCall("after"), 2000);
        ASSERT_TRUE(waitUntil([&] { return next.isFinished(); }));
        ASSERT_TRUE(next.isValid()) << qPrintable(next.error().message());
        EXPECT_EQ(next.value(), dde::kFlagAck);
    }
    EXPECT_EQ(pokes, kTrials) << "a giant poke reached the callback";
    EXPECT_EQ(warnings.count(), warningsBefore);
    QDBusConnection::disconnectFromBus(QStringLiteral("giant"));
}

} // namespace
