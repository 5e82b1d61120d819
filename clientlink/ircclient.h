#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace packhound {

/// The IRC client program as Packhound drives it: commands out, channels and users in, and
/// whether the client runs and is connected.
///
/// Nothing here waits on the client. Commands are handed on and go in the order given; questions
/// are answered through callbacks on the caller's event loop. A client that stops answering
/// costs Packhound nothing but the answers.
class IrcClient {
public:
    /// Each channel the client is on, with its nicks, without their mode character.
    using ChannelUsers = std::vector<std::pair<std::string, std::vector<std::string>>>;

    /// Leaves the client clean at exit; with unloadScript it also unloads the client-side script.
    virtual bool shutdown(bool unloadScript);
    virtual ~IrcClient() = default;
    /// Asks the client whether it runs and is connected, unless the last question is still
    /// unanswered; writes the script on first contact. A change comes to the status listener.
    virtual void poll() = 0;
    virtual bool isClientPresent() const { return m_present != 0; }
    virtual bool isConnected() const { return m_connected != 0; }
    virtual bool join(std::string_view channel) = 0;
    virtual bool part(std::string_view channel) = 0;
    /// Lists the users of every channel the client is on; done gets nothing when the client
    /// does not answer.
    virtual void listChannelUsers(std::function<void(ChannelUsers)> done) = 0;
    /// Has the client execute one command line.
    virtual bool command(std::string_view line) = 0;
    virtual bool message(std::string_view target, std::string_view text) = 0;
    virtual bool ctcp(std::string_view target, std::string_view text) = 0;

    /// Whether every command and question handed on so far has been answered (or has failed).
    virtual bool isIdle() const = 0;
    /// Runs then once isIdle() holds: at once if it holds now.
    virtual void whenIdle(std::function<void()> then) = 0;

    void setClientPresent(int value);
    void setConnected(int value);
    /// True once after present or connected changed.
    bool takeStatusChanged();
    /// Called whenever present or connected changed; without one, takeStatusChanged() tells.
    void setStatusListener(std::function<void()> listener) { m_statusListener = std::move(listener); }

protected:
    IrcClient() = default;
    IrcClient(const IrcClient&) = delete;
    IrcClient& operator=(const IrcClient&) = delete;
    /// Tells the listener of a change since the last call.
    void notifyStatus();

private:
    int m_present = 0;
    int m_connected = 0;
    int m_statusChanged = 0;
    std::function<void()> m_statusListener;
};

} // namespace packhound
