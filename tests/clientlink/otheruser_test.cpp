// Calls from a program of another user id are refused. The session bus itself only lets its own
// user in, so this runs a bus of its own that admits everyone, and a peer under the unprivileged
// user "nobody" (which needs root to start).

#include "dde/ddeconstants.h"
#include "tests/clientlink/peerprocess.h"
#include "tests/support/openbus.h"

#include <gtest/gtest.h>

using namespace packhound;
using namespace packhound::test;

namespace {

TEST(OtherUserTest, TransactionsFromAnotherUserIdAreRefusedAndReachNothing) {
    if (!canRunAsAnotherUser())
        GTEST_SKIP() << "starting a program as another user needs root and setpriv";

    OpenBus bus;
    ASSERT_TRUE(bus.start());
    const QProcessEnvironment environment = bus.environment();
    const std::string service = "guarded";
    {
        // The peers go before the bus does.
        PeerProcess server({QStringLiteral("--service"), QString::fromStdString(service)}, environment);
        ASSERT_TRUE(server.isReady());
        PeerProcess outsider({}, environment, asNobody());
        ASSERT_TRUE(outsider.isReady());
        PeerProcess insider({}, environment);
        ASSERT_TRUE(insider.isReady());

        const auto refused = outsider.poke(service, "COMMAND", "item", "/quit");
        EXPECT_EQ(refused.returned, 0);
        EXPECT_EQ(refused.error, dde::Error::NoConversation);
        const auto unanswered = outsider.request(service, "CONNECTED", "item", 16);
        EXPECT_EQ(unanswered.size, 0u);
        EXPECT_EQ(unanswered.error, dde::Error::NoConversation);

        const auto taken = insider.poke(service, "COMMAND", "item", "/join #x");
        EXPECT_EQ(taken.returned, 1);
        EXPECT_EQ(taken.error, dde::Error::None);
        EXPECT_EQ(server.received(), 1);
        EXPECT_EQ(server.pokes(), (QList<PeerPoke>{{"COMMAND", "item", "/join #x"}}));
    }
}

} // namespace
