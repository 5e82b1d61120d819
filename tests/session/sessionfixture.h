#pragma once

// A session without a window and without a client program: a fake IRC client plays the client,
// the catalogue has no view, and the test's clock moves two seconds a tick. The parameter says
// whether the fake answers at once or, as a real client does, on a later turn of the event loop.

#include "catalogue/catalogue.h"
#include "catalogue/headlesshost.h"
#include "session/session.h"
#include "settings/settings.h"
#include "tests/support/fakeircclient.h"
#include "tests/support/signalwaiter.h"

#include <QTemporaryDir>

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace packhound::test {

class SessionFixture : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings.load();
        settings.joinList = {QStringLiteral("#more")};
        settings.autoJoin = 1;
        settings.autoAsk = 1;
        settings.timeoutMinutes = 0;
    }

    bool answersLater() const { return GetParam(); }

    void start() {
        SessionView view{{[this](bool working) { busy = working; },
                          [this](bool present, bool connected) { status.emplace_back(present, connected); }},
                         [this] { ++asked; },
                         [this](std::string_view nick) { arrived.emplace_back(nick); },
                         [this](const ClientProblem& problem) { problems.push_back(problem); },
                         [this](const Request& request) { requests.push_back(request); }};
        session.start(
            settings, host, std::move(view), [this] { return clock; }, ClientTimeouts(),
            [this](const Settings&, IrcClient::Log, ClientTimeouts) {
                auto fake = std::make_unique<FakeIrcClient>(answersLater());
                client = fake.get();
                client->channels = {{"#bots", {"Op", "B|dcc", "A|dcc", "someone"}}};
                return fake;
            });
    }
    /// Ticks count times, two seconds apart; each tick ends once the client has answered it.
    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            clock += 2;
            session.tick();
            settle();
        }
    }
    /// Runs the event loop until the client has answered all it was asked.
    void settle() {
        ASSERT_TRUE(waitUntil([&] { return client->isIdle() && !session.cycle().isRunning(); }));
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
    HeadlessHost host;
    Session session;
    FakeIrcClient* client = nullptr;
    bool busy = false;
    std::vector<std::pair<bool, bool>> status;
    int asked = 0;
    std::vector<std::string> arrived;
    std::vector<ClientProblem> problems;
    std::vector<Request> requests;
};

/// Names the two ways the fake answers in the test's name.
inline std::string answerMode(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "AnswersLater" : "AnswersAtOnce";
}

} // namespace packhound::test
