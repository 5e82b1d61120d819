#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace packhound {

/// Transaction time-outs towards the client; tests shorten them, the program keeps these.
struct ClientTimeouts {
    int pokeMs = 5000;
    int requestMs = 10000;
};

/// Something about the client that the user should hear of at once, beyond the log. The adapter
/// only reports it; whoever shows the program decides how to say it.
struct ClientProblem {
    enum class Kind {
        /// The client-side script could not be written to `path`; the commands still go.
        ScriptNotWritten,
        /// The client is too old for the script's nagging.
        NoNagging,
    };
    Kind kind;
    std::string path;
};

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
    /// Appends text to the activity log; lines end with CR LF.
    using Log = std::function<void(std::string_view)>;

    /// Leaves the client clean at exit; with unloadScript it also unloads the client-side script.
    virtual void shutdown(bool unloadScript);
    virtual ~IrcClient() = default;
    /// Asks the client whether it runs and is connected, unless the last question is still
    /// unanswered; writes the script on first contact. A change comes to the status listener.
    virtual void poll() = 0;
    bool isClientPresent() const { return m_present; }
    bool isConnected() const { return m_connected; }
    virtual void join(std::string_view channel) = 0;
    virtual void part(std::string_view channel) = 0;
    /// Lists the users of every channel the client is on; done gets nothing when the client
    /// does not answer.
    virtual void listChannelUsers(std::function<void(ChannelUsers)> done) = 0;
    /// Has the client execute one command line.
    virtual void command(std::string_view line) = 0;
    virtual void message(std::string_view target, std::string_view text) = 0;
    virtual void ctcp(std::string_view target, std::string_view text) = 0;

    /// Whether every command and question handed on so far has been answered (or has failed).
    virtual bool isIdle() const = 0;
    /// Runs then once isIdle() holds: at once if it holds now.
    virtual void whenIdle(std::function<void()> then) = 0;

    /// True once after present or connected changed.
    bool takeStatusChanged();
    /// Called whenever present or connected changed; without one, takeStatusChanged() tells.
    void setStatusListener(std::function<void()> listener) { m_statusListener = std::move(listener); }
    /// Hears of problems the user should be told of; without one they are only logged.
    void setProblemListener(std::function<void(const ClientProblem&)> listener) {
        m_problemListener = std::move(listener);
    }

protected:
    IrcClient() = default;
    IrcClient(const IrcClient&) = delete;
    IrcClient& operator=(const IrcClient&) = delete;
    void setClientPresent(bool present);
    void setConnected(bool connected);
    /// Tells the listener of a change since the last call.
    void notifyStatus();
    void reportProblem(const ClientProblem& problem) const {
        if (m_problemListener)
            m_problemListener(problem);
    }

private:
    bool m_present = false;
    bool m_connected = false;
    bool m_statusChanged = false;
    std::function<void()> m_statusListener;
    std::function<void(const ClientProblem&)> m_problemListener;
};

} // namespace packhound
