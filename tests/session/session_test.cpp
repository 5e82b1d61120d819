// The session on its own, without a window and without a client program.

#include "catalogue/bot.h"
#include "session/sweepcycle.h"
#include "tests/session/sessionfixture.h"
#include "tests/support/printers.h"

#include <string>
#include <utility>
#include <vector>

using namespace packhound;
using namespace packhound::test;

namespace {

using SessionTest = SessionFixture;

// The whole road without a widget: the client's status reaches the view, the join list is joined,
// the sweeps take the bot nicks, the walk asks them, and the client's events change the catalogue.
TEST_P(SessionTest, ATickedSessionJoinsSweepsAsksAndTakesTheClientsEvents) {
    start();

    tick();
    EXPECT_EQ(status, (std::vector<std::pair<bool, bool>>{{true, true}}));
    EXPECT_EQ(client->commands, std::vector<std::string>{"/join #more"});
    EXPECT_EQ(botNicks(), (std::vector<std::string>{"A|dcc", "B|dcc"}));
    std::vector<std::string> shown;
    for (const Bot* bot : session.catalogue().shown())
        shown.push_back(bot->nick);
    EXPECT_EQ(shown, (std::vector<std::string>{"A|dcc", "B|dcc"})) << "a sweep shows its bots in nick order";

    tick(SweepCycle::kSweepsAfterReset);
    EXPECT_TRUE(session.catalogue().isWalking());
    tick(2 * SweepCycle::kAskEveryTicks);
    EXPECT_EQ(count("/msg A|dcc xdcc list"), 1);
    EXPECT_EQ(count("/msg B|dcc xdcc list"), 1);
    EXPECT_EQ(asked, 2);

    const char line[] = "#1 5x [1.1M] a.zip";
    // The client's events through the dispatcher the service hands its pokes to.
    const auto poke = [this](std::string_view topic, std::string_view item, const char* data,
                             std::size_t length) {
        return session.events().dispatch(makeClientEvent(topic, item, data, length));
    };
    EXPECT_EQ(poke("IRCTEXT", "A|dcc", line, sizeof line), 1);
    ASSERT_EQ(session.catalogue().find("A|dcc")->packs().size(), 1u);
    EXPECT_EQ(poke("IRCQUIT", "B|dcc", nullptr, 0), 1);
    EXPECT_EQ(poke("IRCJOIN", "C|dcc", "#bots", 5), 1);
    EXPECT_EQ(botNicks(), (std::vector<std::string>{"A|dcc", "C|dcc"}));
    EXPECT_EQ(poke("FILEFAIL", "A|dcc", nullptr, 0), 1);
    EXPECT_EQ(poke("FILEDONE", "C|dcc", nullptr, 0), 1);
    EXPECT_EQ(arrived, std::vector<std::string>{"C|dcc"});

    client->connected = false;
    tick();
    EXPECT_EQ(status.back(), std::make_pair(true, false));
}

// A request goes out with the user's "Get Command" on a tick, and the bot's answers and the
// client's report of the file reach it through the same events as the catalogue's.
TEST_P(SessionTest, ARequestGoesOutOnATickAndFollowsTheClientsEvents) {
    settings.getCommand = QStringLiteral("/msg %bot% XDCC GET %pack%");
    start();
    tick();
    client->commands.clear();

    const std::int64_t id = session.requests().get("A|dcc", 4, "a.zip", std::nullopt);
    tick();
    EXPECT_EQ(client->commands, std::vector<std::string>{"/msg A|dcc XDCC GET 4"});
    const auto poke = [this](std::string_view topic, const std::string& data) {
        return session.events().dispatch(makeClientEvent(topic, "A|dcc", data.c_str(), data.size() + 1));
    };
    poke("IRCTEXT", "** All Slots Full, Added you to the main queue for pack 4 (\"a.zip\") in position 2. To "
                    "Remove yourself at a later time type \"/MSG A|dcc XDCC REMOVE 4\".");
    ASSERT_NE(session.requests().find(id), nullptr);
    EXPECT_EQ(session.requests().find(id)->state, RequestState::Queued);
    EXPECT_EQ(session.requests().find(id)->position, 2u);
    poke("FILEDONE", "");
    EXPECT_EQ(session.requests().find(id)->state, RequestState::Done);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().state, RequestState::Done);
    EXPECT_NE(std::find(host.log().begin(), host.log().end(), "\"a.zip\" arrived from A|dcc.\r\n"),
              host.log().end());
}

// A bot that serves only users on a channel it shares with them, without naming it, has the
// channel it was found on joined, once, and is asked again.
TEST_P(SessionTest, ABotThatServesOnlyItsOwnChannelHasTheChannelItWasFoundOnJoined) {
    start();
    tick();
    ASSERT_NE(session.catalogue().find("A|dcc"), nullptr);
    EXPECT_EQ(session.catalogue().find("A|dcc")->channel(), "#bots");
    const std::int64_t id = session.requests().get("A|dcc", 4, "a.zip", std::nullopt);
    tick();
    client->commands.clear();
    const std::string refusal = "** XDCC SEND denied, you must be on a known channel to request a pack";
    session.events().dispatch(makeClientEvent("IRCTEXT", "A|dcc", refusal.c_str(), refusal.size() + 1));
    EXPECT_EQ(client->commands, std::vector<std::string>{"/join #bots"});
    tick();
    EXPECT_EQ(count("/msg A|dcc xdcc send #4"), 1);
    ASSERT_NE(session.requests().find(id), nullptr);
    EXPECT_EQ(session.requests().find(id)->state, RequestState::Asked);
}

// Closing leaves the channels of the join list only when "Part On Quit" asks for it.
TEST_P(SessionTest, LeavingTheClientPartsTheJoinListWhenAsked) {
    for (const int partOnQuit : {0, 1}) {
        SCOPED_TRACE(partOnQuit);
        settings.partOnQuit = partOnQuit;
        settings.joinList = {QStringLiteral("#one"), QStringLiteral("#two")};
        if (client == nullptr)
            start();
        client->commands.clear();
        session.leaveClient();
        const std::vector<std::string> expected = partOnQuit == 1
                                                      ? std::vector<std::string>{"/part #one", "/part #two"}
                                                      : std::vector<std::string>();
        EXPECT_EQ(client->commands, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(BothAnswerModes, SessionTest, ::testing::Bool(), answerMode);

} // namespace
