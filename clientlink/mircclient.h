#pragma once

#include "clientlink/ircclient.h"

#include <functional>
#include <string>
#include <string_view>

namespace packhound {

class Prompter;
class Settings;

/// Transaction time-outs towards the client; tests shorten them, the program keeps these.
struct ClientTimeouts {
    int pokeMs = 5000;
    int requestMs = 10000;
};

/// The IRC client reached over the process's DDE link, on the service named by "DDE Server".
class MircClient final : public IrcClient {
public:
    using Log = std::function<void(std::string_view)>;

    MircClient(const Settings& settings, Log appendLog, Prompter& prompter, ClientTimeouts timeouts = ClientTimeouts());
    ~MircClient() override = default;

    bool shutdown(int unloadScript) override;
    void poll() override;
    bool join(std::string_view channel) override;
    bool part(std::string_view channel) override;
    std::vector<std::string> channelUsers(std::string_view channel) override;
    std::vector<std::string> joinedChannels() override;
    bool command(std::string_view line) override;
    bool message(std::string_view target, std::string_view text) override;
    bool ctcp(std::string_view target, std::string_view text) override;

    /// Writes the client-side script into the client's directory and has the client load it.
    void writeClientScript();

    float clientVersion() const { return m_clientVersion; }
    const std::string& scriptPath() const { return m_scriptPath; }

    // Answer capacities of the client's topics, terminator included.
    static constexpr std::size_t kConnectedCapacity = 256;
    static constexpr std::size_t kUsersCapacity = 16385;
    static constexpr std::size_t kChannelsCapacity = 1025;
    static constexpr std::size_t kScriptInfoCapacity = 260;
    /// The configuration file's path: a Linux path may be as long as PATH_MAX, and a path that is
    /// cut names another folder.
    static constexpr std::size_t kIniFileCapacity = 4096;

private:
    std::string service() const;
    /// The answer as text: up to its first NUL and at most capacity - 1 bytes; empty on failure.
    std::string request(std::string_view topic, std::string_view item, std::size_t capacity,
                        std::size_t* fullSize = nullptr);

    const Settings& m_settings;
    Log m_appendLog;
    Prompter& m_prompter;
    ClientTimeouts m_timeouts;
    float m_clientVersion = 0.0f;
    std::string m_scriptPath;
};

} // namespace packhound
