// Calls from a program of another user id are refused and reach nothing. The session bus only lets
// its own user in, so the service here is published on a bus of the test's own that admits
// everyone, over a session with a fake IRC client, and packhound-cli runs once as "nobody" and
// once as this user.

#include "catalogue/bot.h"
#include "control/controlservice.h"
#include "query/offerindex.h"
#include "tests/control/clirun.h"
#include "tests/session/sessionfixture.h"
#include "tests/support/openbus.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

using namespace packhound;
using namespace packhound::test;

namespace {

using ControlOtherUserTest = SessionFixture;

TEST_P(ControlOtherUserTest, CallsFromAnotherUserIdAreRefusedAndReachNothing) {
    if (!canRunAsAnotherUser())
        GTEST_SKIP() << "starting a program as another user needs root and setpriv";
    OpenBus bus;
    ASSERT_TRUE(bus.start());
    const QString connectionName = QStringLiteral("open");
    {
        const QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), connectionName);
        ASSERT_TRUE(connection.isConnected());
        start();
        session.catalogue().addBot("#bots", "A|dcc");
        session.catalogue().onChannelText("A|dcc", "#1 5x [1.1M] a.zip");
        OfferIndex index;
        ControlService service(session, [&](const SearchQuery& query) {
            index.rebuild(session.catalogue());
            return index.search(query);
        });
        ASSERT_EQ(service.publish(connection), ControlService::Publication::Published);

        const QStringList get = {QStringLiteral("remote"), QStringLiteral("get"), QStringLiteral("A|dcc"),
                                 QStringLiteral("1")};
        const CliRun outsider = runCli(get, bus.environment(), asNobody());
        EXPECT_EQ(outsider.exitCode, 1);
        EXPECT_EQ(outsider.err, "packhound-cli: Packhound takes calls only from its own user\n");
        EXPECT_TRUE(outsider.out.isEmpty());
        EXPECT_TRUE(session.requests().requests().empty());

        const CliRun insider = runCli(get, bus.environment());
        EXPECT_EQ(insider.exitCode, 0) << insider.err.toStdString();
        EXPECT_EQ(insider.out, "1\n");
        EXPECT_EQ(session.requests().requests().size(), 1u);
    }
    QDBusConnection::disconnectFromBus(connectionName);
}

INSTANTIATE_TEST_SUITE_P(AnswersAtOnce, ControlOtherUserTest, ::testing::Values(false), answerMode);

} // namespace
