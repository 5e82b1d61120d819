#pragma once

// An IRC client that a test plays by hand: it answers at once, from what the test set, and keeps
// the command lines it was given.

#include "clientlink/ircclient.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace packhound::test {

class FakeIrcClient final : public IrcClient {
public:
    /// What the next poll finds.
    bool present = true;
    bool connected = true;
    ChannelUsers channels;
    std::vector<std::string> commands;

    void poll() override {
        setClientPresent(present ? 1 : 0);
        setConnected(present && connected ? 1 : 0);
        notifyStatus();
    }
    bool join(std::string_view channel) override { return command("/join " + std::string(channel)); }
    bool part(std::string_view channel) override { return command("/part " + std::string(channel)); }
    void listChannelUsers(std::function<void(ChannelUsers)> done) override { done(present ? channels : ChannelUsers()); }
    bool command(std::string_view line) override {
        commands.emplace_back(line);
        return true;
    }
    bool message(std::string_view target, std::string_view text) override {
        return command("/msg " + std::string(target) + " " + std::string(text));
    }
    bool ctcp(std::string_view target, std::string_view text) override {
        return command("/ctcp " + std::string(target) + " " + std::string(text));
    }
    bool isIdle() const override { return true; }
    void whenIdle(std::function<void()> then) override { then(); }
};

} // namespace packhound::test
