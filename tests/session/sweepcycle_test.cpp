// The sweep and listen cycle against a fake client, both as one that answers at once and as one
// that answers later: bots found by a sweep are asked only once the client has named them.

#include "catalogue/bot.h"
#include "session/sweepcycle.h"
#include "tests/session/sessionfixture.h"
#include "tests/support/printers.h"

#include <string>
#include <vector>

using namespace packhound;
using namespace packhound::test;

namespace {

class SweepCycleTest : public SessionFixture {
protected:
    /// Ticks until every bot of #bots has been asked once by the walk that the sweeps started.
    void walkOnce() {
        tick(SweepCycle::kSweepsAfterReset + 3 * SweepCycle::kAskEveryTicks);
        ASSERT_EQ(count("/msg A|dcc xdcc list"), 1);
        ASSERT_EQ(count("/msg B|dcc xdcc list"), 1);
        ASSERT_FALSE(session.catalogue().isWalking());
    }
    /// Ticks up to the next step of the walk and one more.
    void tickToNextAsk() { tick(SweepCycle::kAskEveryTicks + 1); }
};

// "S&weep" on an emptied catalogue: the walk must start on the bots the sweep's answer brings,
// not on the empty collection as it was when the question went out.
TEST_P(SweepCycleTest, SweepOnAnEmptiedCatalogueAsksTheBotsItFinds) {
    start();
    walkOnce();

    session.catalogue().clear();
    session.cycle().sweepNow();
    settle();
    EXPECT_EQ(botNicks(), (std::vector<std::string>{"A|dcc", "B|dcc"}));
    EXPECT_TRUE(session.catalogue().isWalking());
    EXPECT_TRUE(busy);

    tickToNextAsk();
    tickToNextAsk();
    EXPECT_EQ(count("/msg A|dcc xdcc list"), 2);
    EXPECT_EQ(count("/msg B|dcc xdcc list"), 2);
}

// Bots that first turn up in the last of the automatic sweeps are in the walk that sweep starts.
TEST_P(SweepCycleTest, BotsFirstSeenInTheLastAutomaticSweepAreAsked) {
    const FakeIrcClient::ChannelUsers bots = {{"#bots", {"A|dcc", "B|dcc"}}};
    start();
    client->channels.clear();
    tick(SweepCycle::kSweepsAfterReset); // the tick that connects, then all but the last sweep
    ASSERT_TRUE(botNicks().empty());
    ASSERT_EQ(session.cycle().sweepCount(), SweepCycle::kSweepsAfterReset - 1);

    client->channels = bots;
    tick();
    EXPECT_EQ(botNicks(), (std::vector<std::string>{"A|dcc", "B|dcc"}));
    EXPECT_TRUE(session.catalogue().isWalking());
    tick(2 * SweepCycle::kAskEveryTicks);
    EXPECT_EQ(count("/msg A|dcc xdcc list"), 1);
    EXPECT_EQ(count("/msg B|dcc xdcc list"), 1);
}

// A press of "S&weep" while a walk is under way sweeps but leaves the walk where it stands.
TEST_P(SweepCycleTest, SweepDuringAWalkDoesNotRestartIt) {
    start();
    tick(SweepCycle::kSweepsAfterReset + 1);
    ASSERT_TRUE(session.catalogue().isWalking());
    tick(SweepCycle::kAskEveryTicks); // the walk has asked A|dcc
    ASSERT_EQ(count("/msg A|dcc xdcc list"), 1);

    client->channels.front().second.push_back("C|dcc");
    session.cycle().sweepNow();
    settle();
    tick(3 * SweepCycle::kAskEveryTicks);
    EXPECT_EQ(count("/msg A|dcc xdcc list"), 1) << "the walk went on from B|dcc";
    EXPECT_EQ(count("/msg B|dcc xdcc list"), 1);
}

INSTANTIATE_TEST_SUITE_P(BothAnswerModes, SweepCycleTest, ::testing::Bool(), answerMode);

} // namespace
