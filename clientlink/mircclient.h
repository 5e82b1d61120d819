#pragma once

#include "clientlink/ircclient.h"
#include "dde/ddecallthread.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace packhound {

class Settings;

/// The IRC client reached over DDE, on the service named by "DDE Server". Its transactions run
/// on a thread of their own, so the window never waits on the client.
///
/// A transaction that times out marks the client as not answering. Until a poll is answered
/// again, only polls go to it, one at a time; commands wait, in their order and at most
/// kMaxWaitingCommands of them, and go when it answers.
class MircClient final : public IrcClient {
public:
    MircClient(const Settings& settings, Log appendLog, ClientTimeouts timeouts = ClientTimeouts());
    /// Lets the commands handed on so far go out first, unless the client does not answer.
    ~MircClient() override;

    void shutdown(bool unloadScript) override;
    void poll() override;
    void join(std::string_view channel) override;
    void part(std::string_view channel) override;
    void listChannelUsers(std::function<void(ChannelUsers)> done) override;
    void command(std::string_view line) override;
    void message(std::string_view target, std::string_view text) override;
    void ctcp(std::string_view target, std::string_view text) override;
    bool isIdle() const override { return m_outstanding == 0; }
    void whenIdle(std::function<void()> then) override;

    /// False from a transaction that timed out until the client answers a poll again.
    bool isAnswering() const { return m_answering; }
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
    /// Commands kept while the client does not answer: far more than a stall of minutes gathers,
    /// and the oldest go first, each named in the log.
    static constexpr std::size_t kMaxWaitingCommands = 256;

private:
    struct Poll;
    struct ScriptInfo;
    struct Sent;
    std::string service() const;
    /// Runs the job on the link's thread and done on this one; counts it as outstanding until then.
    template <class Result>
    void call(std::function<Result(DdeInstance&)> job, std::function<void(Result)> done);
    void send(std::uint64_t order, std::string line);
    /// Keeps a command until the client answers again.
    void keep(std::uint64_t order, std::string line);
    void setAnswering(bool answering);
    void onPolled(const Poll& poll);
    /// Writes the client-side script into the client's directory and has the client load it.
    void writeClientScript(std::function<void()> then);
    void installScript(const ScriptInfo& info);
    void finished();

    const Settings& m_settings;
    Log m_appendLog;
    ClientTimeouts m_timeouts;
    float m_clientVersion = 0.0f;
    std::string m_scriptPath;

    bool m_answering = true;
    /// The same, as the link's thread sees it: jobs queued behind one that timed out do not wait
    /// out their own time-outs.
    std::shared_ptr<std::atomic<bool>> m_answeringOnLink = std::make_shared<std::atomic<bool>>(true);
    bool m_polling = false;
    /// A poll has been answered or has failed since the start.
    bool m_everPolled = false;
    /// The script writer timed out: the client gets its script at the next poll it answers.
    bool m_scriptPending = false;
    int m_outstanding = 0;
    std::vector<std::function<void()>> m_idleWaiters;
    std::uint64_t m_nextOrder = 0;
    std::map<std::uint64_t, std::string> m_waiting;
    /// Results come back through this object; gone with the adapter, they are dropped.
    QObject m_context;
    DdeCallThread m_calls;
};

} // namespace packhound
