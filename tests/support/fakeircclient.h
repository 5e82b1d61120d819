#pragma once

// An IRC client that a test plays by hand: it answers from what the test set, and keeps the
// command lines it was given. It answers at once, or, when asynchronous, on a later turn of the
// event loop as the real client does over the bus, so that code which takes an answer for given
// before it came shows up in a test.

#include "clientlink/ircclient.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace packhound::test {

class FakeIrcClient final : public IrcClient {
public:
    explicit FakeIrcClient(bool answersLater = false) : asynchronous(answersLater) {}

    /// Answers questions on a later turn of the event loop instead of at once.
    bool asynchronous = false;
    /// What the next poll finds.
    bool present = true;
    bool connected = true;
    ChannelUsers channels;
    std::vector<std::string> commands;

    void poll() override {
        // The answer is what the client was when asked, even when it arrives later.
        answer([this, isPresent = present, isConnected = present && connected] {
            setClientPresent(isPresent);
            setConnected(isConnected);
            notifyStatus();
        });
    }
    void join(std::string_view channel) override { command("/join " + std::string(channel)); }
    void part(std::string_view channel) override { command("/part " + std::string(channel)); }
    void listChannelUsers(std::function<void(ChannelUsers)> done) override {
        answer([done = std::move(done), users = present ? channels : ChannelUsers()] { done(users); });
    }
    void command(std::string_view line) override { commands.emplace_back(line); }
    void message(std::string_view target, std::string_view text) override {
        command("/msg " + std::string(target) + " " + std::string(text));
    }
    void ctcp(std::string_view target, std::string_view text) override {
        command("/ctcp " + std::string(target) + " " + std::string(text));
    }
    bool isIdle() const override { return m_pending == 0; }
    void whenIdle(std::function<void()> then) override {
        if (isIdle())
            then();
        else
            m_whenIdle.push_back(std::move(then));
    }

private:
    void answer(std::function<void()> reply) {
        if (!asynchronous) {
            reply();
            return;
        }
        ++m_pending;
        QTimer::singleShot(0, &m_context, [this, reply = std::move(reply)] {
            reply();
            if (--m_pending == 0) {
                std::vector<std::function<void()>> waiting;
                waiting.swap(m_whenIdle);
                for (const auto& then : waiting)
                    then();
            }
        });
    }

    int m_pending = 0;
    std::vector<std::function<void()>> m_whenIdle;
    // Answers still on their way when the client goes are dropped with it.
    QObject m_context;
};

} // namespace packhound::test
