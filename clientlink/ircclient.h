#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace packhound {

/// The IRC client program as Packhound drives it: commands out, channels and users in, and
/// whether the client runs and is connected.
class IrcClient {
public:
    /// Leaves the client clean at exit; unloadScript 1 also unloads the client-side script.
    virtual bool shutdown(int unloadScript);
    virtual ~IrcClient() = default;
    /// Asks the client whether it runs and is connected; writes the script on first contact.
    virtual void poll() = 0;
    virtual bool isClientPresent() const { return m_present != 0; }
    virtual bool isConnected() const { return m_connected != 0; }
    virtual bool join(std::string_view channel) = 0;
    virtual bool part(std::string_view channel) = 0;
    /// The nicks on a channel, without their mode character.
    virtual std::vector<std::string> channelUsers(std::string_view channel) = 0;
    /// The channels the client is on.
    virtual std::vector<std::string> joinedChannels() = 0;
    /// Has the client execute one command line.
    virtual bool command(std::string_view line) = 0;
    virtual bool message(std::string_view target, std::string_view text) = 0;
    virtual bool ctcp(std::string_view target, std::string_view text) = 0;

    void setClientPresent(int value);
    void setConnected(int value);
    /// True once after present or connected changed.
    bool takeStatusChanged();

protected:
    IrcClient() = default;
    IrcClient(const IrcClient&) = delete;
    IrcClient& operator=(const IrcClient&) = delete;

private:
    int m_present = 0;
    int m_connected = 0;
    int m_statusChanged = 0;
};

} // namespace packhound
