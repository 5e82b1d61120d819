// The session on its own, without a window and without a client program: a fake IRC client
// answers at once, the catalogue has no view, and the test's clock moves two seconds
// a tick.

#include "catalogue/bot.h"
#include "catalogue/catalogue.h"
#include "catalogue/headlesshost.h"
#include "session/session.h"
#include "session/sweepcycle.h"
#include "settings/settings.h"
#include "tests/support/fakeircclient.h"
#include "tests/support/printers.h"
#include "tests/support/scriptedprompter.h"

#include <QTemporaryDir>

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace packhound;
using namespace packhound::test;

namespace {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings.load();
        settings.joinList = {QStringLiteral("#more")};
        settings.autoJoin = 1;
        settings.autoAsk = 1;
        settings.timeoutMinutes = 0;
    }

    void start() {
        SessionView view{{[this](bool working) { busy = working; },
                          [this](bool present, bool connected) { status.emplace_back(present, connected); }},
                         [this] { ++asked; },
                         [this](std::string_view nick) { arrived.emplace_back(nick); }};
        session.start(settings, host, prompter, std::move(view), ClientTimeouts(),
                      [this](const Settings&, MircClient::Log, Prompter&, ClientTimeouts) {
                          auto fake = std::make_unique<FakeIrcClient>();
                          client = fake.get();
                          client->channels = {{"#bots", {"Op", "B|dcc", "A|dcc", "someone"}}};
                          return fake;
                      });
    }
    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            clock += 2;
            session.tick();
        }
    }
    std::vector<std::string> botNicks() const {
        std::vector<std::string> nicks;
        for (const auto& [nick, bot] : session.catalogue().bots())
            nicks.push_back(nick);
        return nicks;
    }
    int count(const std::string& line) const {
        return static_cast<int>(std::count(client->commands.begin(), client->commands.end(), line));
    }

    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("Packhound.conf"))};
    std::int64_t clock = 1000;
    HeadlessHost host{[this] { return clock; }};
    ScriptedPrompter prompter;
    Session session;
    FakeIrcClient* client = nullptr;
    bool busy = false;
    std::vector<std::pair<bool, bool>> status;
    int asked = 0;
    std::vector<std::string> arrived;
};

// The whole road without a widget: the client's status reaches the view, the join list is joined,
// the sweeps take the bot nicks, the walk asks them, and the client's events change the catalogue.
TEST_F(SessionTest, ATickedSessionJoinsSweepsAsksAndTakesTheClientsEvents) {
    EXPECT_FALSE(session.isAccepting()) << "pokes wait for the start";
    start();
    EXPECT_TRUE(session.isAccepting());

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
    EXPECT_EQ(session.onPoke("IRCTEXT", "A|dcc", line, sizeof line), 1);
    ASSERT_EQ(session.catalogue().find("A|dcc")->packs.size(), 1u);
    EXPECT_EQ(session.onPoke("IRCQUIT", "B|dcc", nullptr, 0), 1);
    EXPECT_EQ(session.onPoke("IRCJOIN", "C|dcc", "#bots", 5), 1);
    EXPECT_EQ(botNicks(), (std::vector<std::string>{"A|dcc", "C|dcc"}));
    EXPECT_EQ(session.onPoke("FILEFAIL", "A|dcc", nullptr, 0), 1);
    EXPECT_EQ(session.onPoke("FILEDONE", "C|dcc", nullptr, 0), 1);
    EXPECT_EQ(arrived, std::vector<std::string>{"C|dcc"});

    client->connected = false;
    tick();
    EXPECT_EQ(status.back(), std::make_pair(true, false));
}

// Closing leaves the channels of the join list only when "Part On Quit" asks for it.
TEST_F(SessionTest, LeavingTheClientPartsTheJoinListWhenAsked) {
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

} // namespace
